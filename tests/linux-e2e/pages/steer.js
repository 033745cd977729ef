// Shared by the test pages: report results to the fixture and run the actions the test
// queues for this host, one at a time.
function report(name, value) {
  return fetch("/__report?" + new URLSearchParams({ k: name, v: String(value) }));
}
async function attempt(command, args) {
  const bridge = window.__QVSHELL_INTERNALS__;
  if (!bridge) return "no-bridge";
  try {
    return "resolved:" + JSON.stringify(await bridge.invoke(command, args));
  } catch (error) {
    return "rejected:" + error;
  }
}
// Actions get their own index; a page loaded with ?from=<index> starts there. Every
// steered page knows "restart": to the start page the test names, afresh (fixture.py).
async function steer(pageActions) {
  const actions = {
    ...pageActions,
    "restart": () => { location.href = "https://app.quarvel.test/__restart"; },
  };
  for (let next = Number(new URLSearchParams(location.search).get("from") || 0); ;) {
    let name = "";
    try {
      name = await (await fetch("/__next?n=" + next)).text();
    } catch (error) {
      // A top-level navigation that went on and was then stopped also stops the
      // document's loads in progress; ask again for the same action, a moment later: a
      // document that has been navigated away from fails every fetch at once and, asking
      // again at once, grew the web process by some 5 MB a second.
      await new Promise((resolve) => setTimeout(resolve, 100));
      continue;
    }
    if (!name) continue;
    next++;
    try {
      if (actions[name]) await actions[name](next);
    } catch (error) {
      // As above: the action's own requests may have been stopped.
    }
  }
}
