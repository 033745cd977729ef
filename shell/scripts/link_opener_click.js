// The link-opening facility's click listener: a new-window click (target "_blank",
// Ctrl or Shift) on an http, https, mailto or tel link is cancelled and sent to the
// facility's open-address command. Whether the command is allowed is the bridge's
// matter; the answer is not waited for.
(function () {
  var bridge = window["@BRIDGE_GLOBAL@"];
  var NodeCtor = window.Node;
  var URLCtor = window.URL;
  var then = Promise.prototype.then;
  function ignore() {}
  window.addEventListener("click", function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var path = e.composedPath();
    var a = null;
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node instanceof NodeCtor && String(node.nodeName).toUpperCase() === "A") {
        a = node;
        break;
      }
    }
    if (!a || !a.href) return;
    var target = null;
    if (a.hasAttribute("target")) {
      target = a.getAttribute("target");
    } else {
      var base = a.ownerDocument.querySelector("base[target]");
      if (base) target = base.getAttribute("target");
    }
    if (target !== "_blank" && !e.ctrlKey && !e.shiftKey) return;
    // Not guarded: an address that does not parse ends the listener here.
    var url = new URLCtor(a.href);
    var p = url.protocol;
    if (p === "http:" || p === "https:" || p === "mailto:" || p === "tel:") {
      e.preventDefault();
      then.call(bridge.invoke("opener.open_address", { url: url.href }), ignore, ignore);
    }
  });
})();
