(function () {
  if (location.hostname !== "@WEB_APP_HOST@") return;
  window.__QV_DESKTOP__ = true;
  function out(href) {
    var u;
    try {
      u = new URL(String(href), location.href);
    } catch (e) {
      return;
    }
    if (u.protocol === "blob:" || u.protocol === "data:") return;
    location.assign("@HANDOFF_PATH@?u=" + encodeURIComponent(u.href));
  }
  window.open = function (url) {
    if (url) out(url);
    return null;
  };
  document.addEventListener("click", function (e) {
    if (e.defaultPrevented || e.button !== 0) return;
    var t = e.target;
    var a = t && t.closest ? t.closest("a[href]") : null;
    if (!a || a.hasAttribute("download")) return;
    var u;
    try {
      u = new URL(a.href);
    } catch (x) {
      return;
    }
    if (u.protocol === "blob:" || u.protocol === "data:") return;
    if (a.target === "_blank" || u.origin !== location.origin) {
      e.preventDefault();
      out(u.href);
    }
  }, true);
})();
