// Runs in the shell's isolated script world of every document of every frame, where no
// page can see or reach it, and tells the native side what only the engine knows here:
// into which document the user's input goes (the top-level one or a frame), and which
// navigations of the top-level document a document of its own origin starts. The
// Navigation API fires "navigate" at the top-level document only for those: never for
// one that a frame of another origin starts (https://html.spec.whatwg.org/#navigate).
(function () {
  var handler = window.webkit.messageHandlers["@WATCH_HANDLER@"];
  var top = window === window.top;
  var input = top ? "@WATCH_INPUT_TOP@" : "@WATCH_INPUT_FRAME@";
  ["pointerdown", "mousedown", "touchstart", "keydown"].forEach(function (type) {
    window.addEventListener(type, function (event) {
      if (event.isTrusted) handler.postMessage(input);
    }, { capture: true });
  });
  if (top && window.navigation) {
    window.navigation.addEventListener("navigate", function (event) {
      if (event.isTrusted) handler.postMessage("@WATCH_NAVIGATE@" + event.destination.url);
    });
  }
})();
