#include "desktop/launch.hpp"

#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <utility>

#include "support/gobject_ptr.hpp"

namespace qv::shell::gtk {

namespace {

constexpr gint show_items_timeout_ms = 5000;

// A D-Bus request to the file manager, with the folder to open should it fail.
struct ShowRequest {
    std::string folder_uri;
    mode_t user_umask;
    std::function<void(FolderShown)> shown;
};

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

namespace {

void open_folder(const ShowRequest& request) {
    request.shown(open_address(request.folder_uri, std::nullopt, request.user_umask).has_value()
                      ? FolderShown::folder_opened
                      : FolderShown::not_shown);
}

void on_shown(GObject* bus, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<ShowRequest> request(static_cast<ShowRequest*>(data));
    ErrorOut error;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out());
    if (reply != nullptr) {
        g_variant_unref(reply);
        request->shown(FolderShown::by_file_manager);
        return;
    }
    // Whoever asked is gone.
    if (g_error_matches(*error.out(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    open_folder(*request);
}

}  // namespace

void show_in_folder(const std::filesystem::path& file, GDBusConnection* bus, mode_t user_umask,
                    GCancellable* cancellable, std::function<void(FolderShown)> shown) {
    GCharPtr file_uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
    GCharPtr folder(g_filename_to_uri(file.parent_path().c_str(), nullptr, nullptr));
    if (!file_uri || !folder) return;
    auto request =
        std::make_unique<ShowRequest>(ShowRequest{folder.get(), user_umask, std::move(shown)});
    if (bus == nullptr) {
        open_folder(*request);
        return;
    }
    const gchar* items[] = {file_uri.get(), nullptr};
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems",
                           g_variant_new("(^ass)", items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           show_items_timeout_ms, cancellable, &on_shown, request.release());
}

}  // namespace qv::shell::gtk
