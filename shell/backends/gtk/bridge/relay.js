// The command bridge's relay, run in the shell's isolated script world of the top-level
// document only: the one place from which the "@MESSAGE_HANDLER@" message handler can be
// reached. It forwards the texts that the document's transport (transport.js) hands it
// and returns the native side's answers the same way.
(function () {
  var handler = window.webkit.messageHandlers["@MESSAGE_HANDLER@"];
  function answer(id, ok, text) {
    var detail = JSON.stringify([id, ok, text]);
    document.dispatchEvent(new CustomEvent("@RELAY_REPLY_EVENT@", { detail: detail }));
  }
  document.addEventListener("@RELAY_REQUEST_EVENT@", function (event) {
    var request;
    try {
      request = JSON.parse(event.detail);
    } catch (e) {
      return;
    }
    if (!Array.isArray(request) || typeof request[0] !== "number" ||
        typeof request[1] !== "string") {
      return;
    }
    var id = request[0];
    handler.postMessage(request[1]).then(function (reply) {
      answer(id, true, String(reply));
    }, function (error) {
      answer(id, false, String(error && error.message !== undefined ? error.message : error));
    });
  });
})();
