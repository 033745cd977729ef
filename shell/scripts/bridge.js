// The page side of the shell's command bridge. It defines one frozen, non-configurable
// global, @BRIDGE_GLOBAL@, whose invoke(cmd, args) sends a command to the native side and
// returns a promise that resolves with the answer's value or rejects with its error text.
// The names between at signs are filled in at build time (shell/CMakeLists.txt).
// Wire format (see shell/core/command_bridge.hpp):
//   page -> native: {"id":<int>,"cmd":"<name>","args":{...}}
//   native -> page: {"id":<int>,"ok":<value>} or {"id":<int>,"error":"<text>"}
// Transports: WebView2 (chrome.webview.postMessage, replies as "message" events) and
// WebKitGTK (the "@MESSAGE_HANDLER@" script message handler, whose promise carries the
// reply).
// Everything the bridge uses is captured here, before any script of the page runs.
(function () {
  "use strict";
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var PromiseCtor = Promise;
  var pending = new Map();
  var mapGet = Map.prototype.get;
  var mapSet = Map.prototype.set;
  var mapDelete = Map.prototype.delete;
  var nextId = 1;
  var send = null;

  function settle(text) {
    var reply;
    try {
      reply = parse(text);
    } catch (e) {
      return false;
    }
    if (reply === null || typeof reply !== "object" || typeof reply.id !== "number") return false;
    var entry = mapGet.call(pending, reply.id);
    if (!entry) return false;
    mapDelete.call(pending, reply.id);
    if (typeof reply.error === "string") entry.reject(reply.error);
    else entry.resolve(reply.ok);
    return true;
  }

  var webview = window.chrome && window.chrome.webview;
  var webkit = window.webkit && window.webkit.messageHandlers &&
      window.webkit.messageHandlers["@MESSAGE_HANDLER@"];
  if (webview && typeof webview.postMessage === "function") {
    var post = webview.postMessage;
    webview.addEventListener("message", function (event) {
      if (typeof event.data === "string") settle(event.data);
    });
    send = function (id, text) {
      post.call(webview, text);
    };
  } else if (webkit && typeof webkit.postMessage === "function") {
    var postWebkit = webkit.postMessage;
    send = function (id, text) {
      postWebkit.call(webkit, text).then(function (replyText) {
        if (!settle(replyText)) fail(id, "Invalid reply from the command bridge");
      }, function (error) {
        fail(id, String(error && error.message !== undefined ? error.message : error));
      });
    };
  }

  function fail(id, text) {
    var entry = mapGet.call(pending, id);
    if (!entry) return;
    mapDelete.call(pending, id);
    entry.reject(text);
  }

  function invoke(cmd, args) {
    return new PromiseCtor(function (resolve, reject) {
      if (send === null) {
        reject("The command bridge is not available");
        return;
      }
      var id = nextId++;
      var text;
      try {
        text = stringify({ id: id, cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (e) {
        reject("The command's arguments cannot be sent: " + e);
        return;
      }
      mapSet.call(pending, id, { resolve: resolve, reject: reject });
      send(id, text);
    });
  }

  Object.defineProperty(window, "@BRIDGE_GLOBAL@", {
    value: Object.freeze({ invoke: invoke }),
    writable: false,
    enumerable: false,
    configurable: false
  });
})();
