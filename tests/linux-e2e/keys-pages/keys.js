// The key tests' pages: log every key the page receives, keep them all (preventDefault)
// when told to, report to the fixture and run the actions the test queues. The next
// action's number lives in sessionStorage, so a page reloaded or returned to through
// history goes on where the window left off.
function report(name, value) {
  return fetch("/__report?" + new URLSearchParams({ k: name, v: String(value) }));
}

const keys = [];
addEventListener("keydown", (event) => {
  const modifiers = ["ctrl", "alt", "shift"].filter((m) => event[m + "Key"]);
  keys.push([...modifiers, event.key].join("+"));
  if (sessionStorage.getItem("keep") === "yes") event.preventDefault();
}, true);

const actions = {
  "keys": () => report("keys", keys.join(" ")),
  "keep": () => { sessionStorage.setItem("keep", "yes"); report("keep", "yes"); },
  "leave": () => { sessionStorage.removeItem("keep"); report("keep", "no"); },
  "selection": () => {
    const selection = getSelection();
    const node = selection.anchorNode;
    const element = node && (node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement);
    const holder = element && element.closest("[id]");
    report("selection", (holder ? holder.id : "none") + ":" + selection.toString());
  },
  "zoom": () => report("zoom", devicePixelRatio + ":" + innerWidth),
  "goto-two": () => { location.href = "https://foreign.quarvel.test/two.html"; },
};

(async () => {
  report("loaded", document.title);
  for (;;) {
    const next = Number(sessionStorage.getItem("next") || "0");
    let name = "";
    try {
      name = await (await fetch("/__next?n=" + next)).text();
    } catch (error) {
      continue;  // a navigation stopped the request: ask again
    }
    if (!name) continue;
    sessionStorage.setItem("next", String(next + 1));
    try {
      if (actions[name]) await actions[name]();
    } catch (error) {
      // as above
    }
  }
})();
