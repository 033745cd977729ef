// A WebKit web-process extension of the shell: holds back the request of a top-level
// navigation that the shell has cancelled, before anything is sent (held_navigations.hpp).
//
// Why it exists: WebKitGTK (API 4.1) asks the UI process about every navigation of every
// frame through one policy signal that does not say which frame is navigating. For a
// navigation it cancels without knowing, the shell lets the engine go on and tells this
// extension to hold the request back; here, in the web process, the top-level frame is
// known: its provisional address is the page's address once its load has started, which
// it has by the time the request would be sent. A frame's navigation to the same address
// goes on untouched.
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <memory>
#include <string>

#include "navigation/held_navigations.hpp"
#include "web_process/frame_print.hpp"

namespace {

namespace held = qv::shell::gtk::held;

constexpr const char* held_key = "qvshell-held";

struct Nothing {};
using Held = held::Table<Nothing>;

Held& held_of(WebKitWebPage* page) {
    return *static_cast<Held*>(g_object_get_data(G_OBJECT(page), held_key));
}

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request,
                         WebKitURIResponse* redirected_response, gpointer) {
    // Redirects are judged by the UI process itself.
    if (redirected_response != nullptr) return FALSE;
    const char* uri = webkit_uri_request_get_uri(request);
    const char* page_uri = webkit_web_page_get_uri(page);
    if (uri == nullptr || page_uri == nullptr || std::strcmp(uri, page_uri) != 0) return FALSE;
    if (!held_of(page).take(uri, g_get_monotonic_time())) return FALSE;
    const std::string replacement = std::string(held::held_scheme) + uri;
    webkit_uri_request_set_uri(request, replacement.c_str());
    return FALSE;
}

gboolean on_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    const char* name = webkit_user_message_get_name(message);
    const bool release = std::strcmp(name, held::release_message) == 0;
    if (!release && std::strcmp(name, held::hold_message) != 0) return FALSE;
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
        return FALSE;
    }
    if (release) {
        (void)held_of(page).take(g_variant_get_string(parameters, nullptr), g_get_monotonic_time());
        return TRUE;
    }
    // The UI process keeps the same limits and refuses what exceeds them, so dropping the
    // oldest here only forgets what it has forgotten too.
    (void)held_of(page).add(g_variant_get_string(parameters, nullptr), Nothing{},
                            g_get_monotonic_time(), /*evict=*/true);
    webkit_user_message_send_reply(message, webkit_user_message_new(held::hold_message, nullptr));
    return TRUE;
}

// Forgets expired entries while no navigation comes to do it.
gboolean on_prune(gpointer page) {
    held_of(WEBKIT_WEB_PAGE(page)).prune(g_get_monotonic_time());
    return G_SOURCE_CONTINUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    auto table = std::make_unique<Held>();
    g_object_set_data_full(G_OBJECT(page), held_key, table.release(),
                           [](gpointer data) { std::unique_ptr<Held>(static_cast<Held*>(data)); });
    g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_message), nullptr);
    const guint seconds = static_cast<guint>(held::lifetime_us / G_USEC_PER_SEC);
    const guint source = g_timeout_add_seconds(seconds, on_prune, page);
    g_object_weak_ref(
        G_OBJECT(page), [](gpointer id, GObject*) { g_source_remove(GPOINTER_TO_UINT(id)); },
        GUINT_TO_POINTER(source));
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
    qv::shell::gtk::withhold_print_from_foreign_frames();
}
