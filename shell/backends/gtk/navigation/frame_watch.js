// Runs in the shell's isolated script world of every document of every frame, where no
// page can see or reach it, and tells the native side what only the engine knows here:
// into which document the user's input goes, when the focus moves in a frame, which
// navigations a frame's document starts, and which navigations of the top-level document
// a document of its own origin starts, and where a frame's document sits: how deep, and
// whether it is of the top-level document's origin and under a frame of another.
//
// The Navigation API fires "navigate" at a document only for navigations of its own frame
// that a document of its origin starts, never for one that a frame of another origin
// starts (https://html.spec.whatwg.org/#navigate); WebKitGTK fires it for http(s)
// destinations only, not for mailto: or tel:. What a frame starts to those is known only
// when the user activates a link in it: the engine's trusted click on the link.
//
// The engine's messages name no frame, so each document names itself by a token made
// here; no page can read it or post to the handler. A message is an array: what it
// reports (a name of qv_shell_names), then the document's token or an address, then what
// else that report has, so that the window reads what it reports and from which document
// before it takes a long address out of it.
//
// A page decides how often these events come, and how long the addresses are: a document
// says only what the window can use. Navigations of a frame only while the user's last
// input may be in it (since a trusted input in it, until its window loses the focus, as
// it does when the input lands in another document) and none longer than the window
// keeps; the same input and focus moves once.
(function () {
  var handler = window.webkit.messageHandlers["@WATCH_HANDLER@"];
  var post = function (message) {
    handler.postMessage(message);
  };
  // The longest token and address the window keeps (frame_watch.hpp). A string of more
  // UTF-16 code units has at least as many UTF-8 bytes.
  var longest = @WATCH_REPORT_MAX_BYTES@;
  var top = window === window.top;
  var bytes = new Uint8Array(16);
  window.crypto.getRandomValues(bytes);
  var token = "";
  for (var i = 0; i < bytes.length; i++) token += (bytes[i] + 256).toString(16).slice(1);
  // A frame's place: "s" of the top-level document's origin with every frame between of
  // that origin too, "n" of that origin under a frame of another, "x" of another origin;
  // then its depth. Location.ancestorOrigins lists the ancestors' origins, the top-level
  // document's last.
  var place = "";
  if (!top) {
    var ancestors = window.location.ancestorOrigins;
    var mine = window.origin;
    var topOrigin = ancestors[ancestors.length - 1];
    var foreignBetween = false;
    for (var a = 0; a < ancestors.length; a++) {
      if (ancestors[a] !== mine) foreignBetween = true;
    }
    place = (mine !== topOrigin || mine === "null" ? "x" : foreignBetween ? "n" : "s") +
        ancestors.length;
    if (place[0] === "n") {
      post(["@WATCH_NESTED@", token]);
      window.addEventListener("pagehide", function (event) {
        if (event.isTrusted) post(["@WATCH_NESTED_GONE@", token]);
      });
    }
  }
  var input = top ? ["@WATCH_INPUT_TOP@", token] : ["@WATCH_INPUT_FRAME@", token, place];
  // The frame has had the user's input since its window last lost the focus.
  var inputHere = false;
  // One press or key gives several events (pointerdown and mousedown, touchstart and
  // pointerdown), all stamped with its time: reported once.
  var inputAt = -1;
  // The input that gives a document the user's act
  // (https://html.spec.whatwg.org/#activation-triggering-input-event): not Escape, nor a
  // modifier key alone.
  var modifiers = ["Alt", "AltGraph", "CapsLock", "Control", "Fn", "FnLock", "Hyper", "Meta",
                   "NumLock", "ScrollLock", "Shift", "Super", "Symbol", "SymbolLock"];
  ["pointerdown", "mousedown", "touchstart", "keydown"].forEach(function (type) {
    window.addEventListener(type, function (event) {
      if (!event.isTrusted) return;
      if (type === "keydown" && (event.key === "Escape" || modifiers.indexOf(event.key) >= 0)) {
        return;
      }
      inputHere = true;
      if (event.timeStamp === inputAt) return;
      inputAt = event.timeStamp;
      post(input);
    }, { capture: true });
  });
  if (top) {
    if (window.navigation) {
      window.navigation.addEventListener("navigate", function (event) {
        if (!event.isTrusted) return;
        var address = event.destination.url;
        if (address.length <= longest) post(["@WATCH_NAVIGATE@", address]);
      });
    }
    return;
  }
  // The focus moving into or out of this frame, reported before the page's own focus
  // and blur listeners run (they run in the same user gesture as the input that moved
  // the focus, which went to another document). Once for each run of script: a page that
  // moves the focus in a loop is reported once. A microtask clears the flag, as it runs
  // before the events of any later input, whose focus moves the window must learn of.
  var focusReported = false;
  ["focus", "blur"].forEach(function (type) {
    window.addEventListener(type, function (event) {
      if (!event.isTrusted) return;
      if (type === "blur" && event.target === window) inputHere = false;
      if (focusReported) return;
      focusReported = true;
      window.queueMicrotask(function () {
        focusReported = false;
      });
      post(["@WATCH_FRAME_FOCUS@", token]);
    }, { capture: true });
  });
  var started = function (address) {
    if (inputHere && token.length + address.length <= longest) {
      post(["@WATCH_FRAME_NAVIGATE@", token, address]);
    }
  };
  // Before the page's own listeners: a page that changes the link's address in them
  // navigates to an address reported by nobody.
  window.addEventListener("click", function (event) {
    if (!event.isTrusted) return;
    var path = event.composedPath();
    for (var j = 0; j < path.length; j++) {
      var link = path[j];
      if ((link instanceof HTMLAnchorElement || link instanceof HTMLAreaElement) &&
          link.hasAttribute("href")) {
        started(link.href);
        return;
      }
    }
  }, { capture: true });
  if (window.navigation) {
    window.navigation.addEventListener("navigate", function (event) {
      if (event.isTrusted) started(event.destination.url);
    });
  }
})();
