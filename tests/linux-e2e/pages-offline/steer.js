// The offline test pages' steering: report results to the fixture, and ask for the
// test's next action every quarter second. No request stays open in between, so that
// the page is idle when the test clicks (WebKit holds window.print() back while a
// document still loads anything).
function report(name, value) {
  return fetch("/__report?" + new URLSearchParams({ k: name, v: String(value) }));
}
async function steer(actions) {
  for (let next = 0; ;) {
    let name = "";
    try {
      name = await (await fetch("/__next?n=" + next)).text();
    } catch (error) {
      // stopped by a navigation: ask again
    }
    if (!name) {
      await new Promise((resolve) => setTimeout(resolve, 250));
      continue;
    }
    next++;
    try {
      if (actions[name]) await actions[name]();
    } catch (error) {
      // as above
    }
  }
}
