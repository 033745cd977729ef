// The command bridge's transport in WebKitGTK, page side. The "@MESSAGE_HANDLER@" script
// message handler is registered in an isolated script world, and only the top-level
// document runs a relay in that world (relay.js), so no frame can post to the handler.
// This script gives the top-level document's own scripts (the bridge script among them)
// a stand-in for window.webkit.messageHandlers["@MESSAGE_HANDLER@"] that reaches the
// relay through DOM events. Everything it uses is captured before any script of the page
// runs.
(function () {
  var doc = document;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var listen = EventTarget.prototype.addEventListener;
  var EventCtor = CustomEvent;
  var PromiseCtor = Promise;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var isArray = Array.isArray;
  var pending = new Map();
  var mapGet = Map.prototype.get;
  var mapSet = Map.prototype.set;
  var mapDelete = Map.prototype.delete;
  var nextId = 1;

  listen.call(doc, "@RELAY_REPLY_EVENT@", function (event) {
    var answer;
    try {
      answer = parse(event.detail);
    } catch (e) {
      return;
    }
    if (!isArray(answer) || answer.length !== 3) return;
    var entry = mapGet.call(pending, answer[0]);
    if (!entry) return;
    mapDelete.call(pending, answer[0]);
    if (answer[1] === true) entry.resolve(String(answer[2]));
    else entry.reject(String(answer[2]));
  });

  function postMessage(text) {
    return new PromiseCtor(function (resolve, reject) {
      var id = nextId++;
      mapSet.call(pending, id, { resolve: resolve, reject: reject });
      var detail = stringify([id, String(text)]);
      dispatch.call(doc, new EventCtor("@RELAY_REQUEST_EVENT@", { detail: detail }));
    });
  }

  var handlers = Object.freeze({
    "@MESSAGE_HANDLER@": Object.freeze({ postMessage: postMessage })
  });
  Object.defineProperty(window, "webkit", {
    value: Object.freeze({ messageHandlers: handlers }),
    writable: false,
    enumerable: false,
    configurable: false
  });
})();
