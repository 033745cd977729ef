#include "desktop/launch.hpp"

#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <string>

#include "support/gobject_ptr.hpp"

namespace qv::shell::gtk {

namespace {

// Runs in the started program's process between fork and exec: umask is safe there.
void set_umask(gpointer mask) {
    ::umask(*static_cast<const mode_t*>(mask));
}

// Starts `info` for `uris` as GIO does, but with `user_umask` in the program's process.
// A handler the session bus starts (D-Bus activation) gets the bus's own umask, never
// this process's.
bool launch(GAppInfo* info, GList* uris, GAppLaunchContext* context,
            std::optional<mode_t> user_umask, GError** error) {
    if (user_umask && G_IS_DESKTOP_APP_INFO(info)) {
        mode_t mask = *user_umask;
        return g_desktop_app_info_launch_uris_as_manager(G_DESKTOP_APP_INFO(info), uris, context,
                                                         G_SPAWN_SEARCH_PATH, &set_umask, &mask,
                                                         nullptr, nullptr, error) != FALSE;
    }
    return g_app_info_launch_uris(info, uris, context, error) != FALSE;
}

// The handler the desktop has registered for the address's scheme, as
// g_app_info_launch_default_for_uri finds it; null when there is none.
GObjectPtr<GAppInfo> default_handler(const std::string& address) {
    GCharPtr scheme(g_uri_parse_scheme(address.c_str()));
    if (scheme && scheme.get()[0] != '\0') {
        if (auto found = adopt(g_app_info_get_default_for_uri_scheme(scheme.get()))) return found;
    }
    auto file = adopt(g_file_new_for_uri(address.c_str()));
    return adopt(g_file_query_default_handler(file.get(), nullptr, nullptr));
}

}  // namespace

Result<void> open_address(std::string_view address, std::optional<std::string_view> program,
                          std::optional<mode_t> user_umask) {
    const std::string text(address);
    ErrorOut error;
    auto context =
        adopt(G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(gdk_display_get_default())));
    GObjectPtr<GAppInfo> info;
    if (program) {
        // GIO splits the command line itself and starts the program directly, no shell.
        GCharPtr quoted(g_shell_quote(std::string(*program).c_str()));
        info = adopt(g_app_info_create_from_commandline(
            quoted.get(), nullptr, G_APP_INFO_CREATE_SUPPORTS_URIS, error.out()));
        if (!info) return fail(error.message());
    } else {
        info = default_handler(text);
        // None found: GIO's own way, which also asks the desktop portal in a sandbox.
        if (!info) {
            if (!g_app_info_launch_default_for_uri(text.c_str(), context.get(), error.out())) {
                return fail(error.message());
            }
            return {};
        }
    }
    GList uris{};
    uris.data = const_cast<char*>(text.c_str());
    if (!launch(info.get(), &uris, context.get(), user_umask, error.out())) {
        return fail(error.message());
    }
    return {};
}

}  // namespace qv::shell::gtk
