// What the end-to-end tests read of the shell's isolated script worlds, which no page can
// see: in the test build of the backend, once a top-level document has loaded, a line
// "qv-e2e script world <bridge|watch>: bridge handler <type>, watch handler <type>" for
// each world (the JavaScript typeof of each message handler there). The bridge's world
// must reach the bridge's handler alone, and the frame watch's, which every frame has,
// the watch's alone. Nothing at all in the shipped backend.
#pragma once

#include <webkit2/webkit2.h>

#ifdef QV_GTK_E2E_PROBES
#include <string>

#include "qv_shell_names.hpp"
#include "support/e2e_probe.hpp"
#include "support/gobject_ptr.hpp"
#endif

namespace qv::shell::gtk {

inline void probe_script_worlds([[maybe_unused]] WebKitWebView* view) {
#ifdef QV_GTK_E2E_PROBES
    struct World {
        const char* role;
        const char* name;
    };
    static constexpr World worlds[] = {{"bridge", names::bridge_world},
                                       {"watch", names::watch_world}};
    const std::string script =
        std::string(
            "(() => { const handlers = window.webkit ? window.webkit.messageHandlers : "
            "{}; return 'bridge handler ' + typeof handlers['") +
        names::message_handler + "'] + ', watch handler ' + typeof handlers['" +
        names::watch_handler + "']; })()";
    for (const World& world : worlds) {
        webkit_web_view_evaluate_javascript(
            view, script.c_str(), -1, world.name, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer role) {
                GObjectPtr<JSCValue> value = adopt(webkit_web_view_evaluate_javascript_finish(
                    WEBKIT_WEB_VIEW(source), result, nullptr));
                GCharPtr text(value ? jsc_value_to_string(value.get()) : nullptr);
                e2e_probe(std::string("script world ") + static_cast<const char*>(role),
                          text ? text.get() : "not evaluated");
            },
            const_cast<char*>(world.role));
    }
#endif
}

}  // namespace qv::shell::gtk
