/*
 * Takes a view's downloads from the navigation that starts them to a file in the Downloads folder.
 * Navigations and responses fill starts_; started() asks it and then the rate limiter before it
 * makes an Entry, whose signal handlers do the rest. The bytes go to a hidden temporary file that
 * finished() renames to the wanted name, while failed() and the destructor remove it. An entry's
 * `over` means its outcome is settled, and handlers that come later leave it alone.
 */
#include "downloads.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <utility>

#include "download_name.hpp"
#include "e2e_probe.hpp"
#include "profile.hpp"
#include "translate.hpp"

namespace qv::shell::gtk {

namespace {

// Names tried before a download gives up ("report (1).csv" … "report (999).csv").
constexpr unsigned most_numbers = 1000;
// How long the file manager has to answer before on_shown() opens the folder another way.
constexpr gint show_items_timeout_ms = 5000;
// Refusals this close together are one burst, said once.
constexpr gint64 quiet_time = 3 * G_USEC_PER_SEC;

// The folder the user's desktop settings name, or "Downloads" in the home directory when they name
// none.
std::filesystem::path downloads_folder() {
    const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (special != nullptr && *special != '\0') return special;
    return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

// Creates the folder, with the permissions the user's umask gives, when it is missing.
bool ensure_folder(const std::filesystem::path& folder, mode_t user_umask) {
    std::error_code error;
    // A folder that exists returns here and keeps its mode.
    if (std::filesystem::is_directory(folder, error)) return true;
    // Creation is subject to the process's own umask, so the mode is set afterwards: a user umask
    // of 022 gives 0755.
    std::filesystem::create_directories(folder, error);
    if (error) return false;
    (void)::chmod(folder.c_str(), 0777 & ~user_umask);
    return true;
}

// Moves `from` to the first free name of `folder` made from `name`, never replacing a file.
std::filesystem::path rename_without_replacing(const std::filesystem::path& from,
                                               const std::filesystem::path& folder,
                                               const std::string& name) {
    // Each attempt is itself the test for a taken name, so no other program can slip in between a
    // check and the move. Number 0 is the plain name.
    for (unsigned n = 0; n < most_numbers; ++n) {
        const std::filesystem::path to = folder / numbered_name(name, n);
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return to;
        if (errno == EEXIST) continue;
        // Another error, such as a missing permission, would meet the next number too, so it ends
        // the search.
        if (errno != EINVAL && errno != ENOSYS) return {};
        // A file system without RENAME_NOREPLACE: a hard link fails the same way on a
        // taken name.
        if (::link(from.c_str(), to.c_str()) == 0) {
            (void)::unlink(from.c_str());
            return to;
        }
        if (errno != EEXIST) return {};
    }
    // An empty path tells finished() that no name could be had; `from` is still in place then.
    return {};
}

std::string failure_words(const GError* error) {
    if (error != nullptr && error->domain == WEBKIT_DOWNLOAD_ERROR) {
        switch (error->code) {
            case WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER:
                return tr("The download was cancelled.");
            case WEBKIT_DOWNLOAD_ERROR_DESTINATION:
                return tr("The file could not be saved in the Downloads folder.");
            default:
                break;
        }
    }
    // Errors of another domain, a missing error and the remaining download errors share these
    // words.
    return tr("The connection broke off before the file was complete.");
}

// Foretells whether a response will become a download: the server asks for it with an "attachment"
// disposition, or the view cannot show the type. A response may come without HTTP headers, and
// then the type alone decides.
bool downloads_response(WebKitResponsePolicyDecision* decision) {
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* disposition =
        headers != nullptr ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    if (disposition != nullptr) {
        std::string_view value(disposition);
        // For a value of blanks alone the search gives npos; min() turns that into the whole
        // length, as removing more than the view holds is undefined.
        value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
        // Compares the first ten characters whatever their case, so "Attachment; filename=a.csv"
        // counts and "inline" does not.
        if (value.size() >= 10 && g_ascii_strncasecmp(value.data(), "attachment", 10) == 0)
            return true;
    }
    return !webkit_response_policy_decision_is_mime_type_supported(decision);
}

// A D-Bus request to the file manager, with the folder to open should it fail.
struct ShowRequest {
    // A plain pointer that keeps nothing alive: on_shown() must rule out a cancelled call before
    // it follows it.
    Downloads* owner;
    std::string folder_uri;
};

}  // namespace

Downloads::Downloads(GtkWindow* window, WebKitWebView* view, WebKitWebContext* context,
                     mode_t user_umask)
    : window_(window),
      view_(view),
      user_umask_(user_umask),
      cancellable_(adopt(g_cancellable_new())),
      bar_(GTK_WIDGET(view),
           {.open = [this](DownloadBar::Row row) { open(row); },
            .show_in_folder = [this](DownloadBar::Row row) { show_in_folder(row); }}) {
    // The signal belongs to the context, not to the view, so on_started() has to pick out this
    // view's downloads.
    connections_.emplace_back(context, "download-started", G_CALLBACK(&Downloads::on_started),
                              this);
    // Connected after the view's own handling, so Ctrl+J arrives here only when nothing earlier
    // stopped the key event.
    connections_.emplace_back(view, "key-press-event", G_CALLBACK(&Downloads::on_key), this,
                              G_CONNECT_AFTER);
}

Downloads::~Downloads() {
    // A call to the file manager may still be pending, with a request that points at this object;
    // its callback recognises the cancellation.
    g_cancellable_cancel(cancellable_.get());
    for (Entry& entry : entries_) {
        if (entry.over) continue;
        // Settled and disconnected before the cancel, so that the signals it causes cannot reach
        // an entry that is about to go.
        entry.over = true;
        entry.connections.clear();
        webkit_download_cancel(entry.download.get());
        if (!entry.partial.empty()) (void)::unlink(entry.partial.c_str());
    }
}

// Has to be called before the response to `address` is judged or its download starts, since both
// look up what is recorded here.
void Downloads::navigation_starting(std::string address, DownloadStarter starter,
                                    std::int64_t now) {
    starts_.navigation(std::move(address), starter, now);
}

// True means that the response must not go on: a frame's, about to become a download it has no
// right to. A response to be shown drops its address from the table; a top-level one that
// downloads is recorded as answered, so that started() admits it.
bool Downloads::refuse_response(WebKitResponsePolicyDecision* decision) {
    const char* uri =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
    const std::string address = uri != nullptr ? uri : "";
    const std::int64_t now = g_get_monotonic_time();
    if (!downloads_response(decision)) {
        starts_.forget(address, now);
        return false;
    }
    if (webkit_response_policy_decision_is_main_frame_main_resource(decision)) {
        starts_.top_level_response(address, now);
        return false;
    }
    if (starts_.frame_response(address, now)) return false;
    refused("refused a download that a frame started without the user's gesture");
    e2e_probe("download", "refused " + address);
    return true;
}

void Downloads::refused(const std::string& line) {
    // One line for a burst, refusals that come less than a quiet time apart, however many
    // downloads get through between them: a page must not flood the log either.
    const gint64 now = g_get_monotonic_time();
    // Zero stands for no refusal so far.
    const bool said = last_refusal_ != 0 && now - last_refusal_ < quiet_time;
    // Moved on by silent refusals too. With refusals at 10, 12 and 14 seconds only the first is
    // printed, and the next line can come at 17.
    last_refusal_ = now;
    if (said) return;
    std::fprintf(stderr, "downloads: %s\n", line.c_str());
    std::fflush(stderr);
}

void Downloads::on_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* self = static_cast<Downloads*>(data);
    if (webkit_download_get_web_view(download) != self->view_) return;
    self->started(download);
}

void Downloads::started(WebKitDownload* download) {
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    const std::string address = uri != nullptr ? uri : "";
    // A link with a download attribute becomes a download with no response to judge.
    if (!starts_.download(address, g_get_monotonic_time())) {
        webkit_download_cancel(download);
        refused("refused a download that a frame started without the user's gesture");
        e2e_probe("download", "refused " + address);
        return;
    }
    // Asked second, so that downloads refused above do not count towards the limit.
    if (limiter_.admit(address, HandoffLimiter::Clock::now()) !=
        HandoffLimiter::Admission::admitted) {
        webkit_download_cancel(download);
        refused(rate_drop_report(window_handoff_limits, "refusing downloads"));
        e2e_probe("download", "refused " + address);
        return;
    }
    // The handlers below are given this entry's address, so `entries_` must not move its elements
    // while they are connected.
    Entry& entry = entries_.emplace_back();
    entry.owner = this;
    // A reference of its own, since later handlers and the destructor still use the download.
    entry.download = retain(download);
    entry.address = address;
    // Should the temporary name be taken after all, the download fails instead of writing over
    // that file.
    webkit_download_set_allow_overwrite(download, FALSE);
    entry.connections.emplace_back(download, "decide-destination",
                                   G_CALLBACK(&Downloads::on_decide_destination), &entry);
    entry.connections.emplace_back(download, "notify::estimated-progress",
                                   G_CALLBACK(&Downloads::on_progress), &entry);
    entry.connections.emplace_back(download, "finished", G_CALLBACK(&Downloads::on_finished),
                                   &entry);
    entry.connections.emplace_back(download, "failed", G_CALLBACK(&Downloads::on_failed), &entry);
}

gboolean Downloads::on_decide_destination(WebKitDownload*, gchar* suggested, gpointer data) {
    auto& entry = *static_cast<Entry*>(data);
    return entry.owner->decide_destination(entry, suggested) ? TRUE : FALSE;
}

// Names the temporary file and gives the download its row in the bar. It returns true on failure
// as well: the download is cancelled by then, and the engine must not choose a destination itself.
bool Downloads::decide_destination(Entry& entry, const char* suggested) {
    const std::filesystem::path folder = downloads_folder();
    // Asked of the parent, as the folder itself may not exist yet. pathconf() gives -1 when it
    // fails or knows no limit, and 255 is used then.
    const long name_max = ::pathconf(folder.parent_path().c_str(), _PC_NAME_MAX);
    const std::size_t room = name_max > 0 ? static_cast<std::size_t>(name_max) : 255;
    // Room for the number is kept back now, because the rename adds it later. Of 255 bytes the
    // name gets 247; the longest addition, " (999)", takes 6 of the 8 left over.
    const std::string name = clean_download_name(suggested != nullptr ? suggested : "",
                                                 entry.address, room - number_room);
    // The row comes before anything that can fail, so that a failure has a place to be shown.
    entry.row = bar_.add(name);
    if (!ensure_folder(folder, user_umask_)) {
        // Set before the cancel, whose "failed" signal would otherwise replace these words with
        // those for a cancelled download.
        entry.over = true;
        bar_.failed(entry.row, tr("The Downloads folder could not be created."));
        webkit_download_cancel(entry.download.get());
        return true;
    }
    // The temporary name: hidden, of a fixed length, never one that exists.
    const std::string partial = ".qvdownload-" + std::to_string(g_random_int()) + "-" +
                                std::to_string(g_random_int()) + ".part";
    // In the same folder as the final name, so that finishing is a rename within one file system,
    // not a copy.
    entry.partial = folder / partial;
    entry.saved = folder / name;  // the name wanted; the number comes at the rename
    GCharPtr uri(g_filename_to_uri(entry.partial.c_str(), nullptr, nullptr));
    if (!uri) {
        entry.over = true;
        bar_.failed(entry.row, tr("The file could not be saved in the Downloads folder."));
        webkit_download_cancel(entry.download.get());
        return true;
    }
    webkit_download_set_destination(entry.download.get(), uri.get());
    return true;
}

void Downloads::on_progress(GObject*, GParamSpec*, gpointer data) {
    auto& entry = *static_cast<Entry*>(data);
    // Progress may be reported before the destination is decided. Rows count from 1, so 0 means
    // there is none yet.
    if (entry.over || entry.row == 0) return;
    entry.owner->bar_.progress(entry.row,
                               webkit_download_get_estimated_progress(entry.download.get()));
}

void Downloads::on_finished(WebKitDownload*, gpointer data) {
    auto& entry = *static_cast<Entry*>(data);
    // "finished" follows "failed" too.
    if (!entry.over) entry.owner->finished(entry);
}

void Downloads::finished(Entry& entry) {
    entry.over = true;
    // The network process wrote it under the program's private umask; it is the user's
    // document.
    (void)::chmod(entry.partial.c_str(), 0666 & ~user_umask_);
    // Renamed after the mode is set, so the file appears under its final name with the user's
    // permissions, 0644 for a umask of 022.
    const std::filesystem::path saved = rename_without_replacing(
        entry.partial, entry.saved.parent_path(), entry.saved.filename().string());
    if (saved.empty()) {
        (void)::unlink(entry.partial.c_str());
        bar_.failed(entry.row, tr("The file could not be saved in the Downloads folder."));
        e2e_probe("download", "failed " + entry.address);
        return;
    }
    // The rename may have added a number, and the row and its buttons must refer to the file
    // really written.
    entry.saved = saved;
    bar_.saved(entry.row, saved.filename().string());
    e2e_probe("download", "saved " + saved.string());
}

void Downloads::on_failed(WebKitDownload*, GError* error, gpointer data) {
    auto& entry = *static_cast<Entry*>(data);
    if (!entry.over) entry.owner->failed(entry, error);
}

void Downloads::failed(Entry& entry, const GError* error) {
    // Marks the entry before "finished" follows, or finished() would try to rename the file
    // removed here.
    entry.over = true;
    if (!entry.partial.empty()) (void)::unlink(entry.partial.c_str());
    // A download can fail before its destination is decided; it has neither a row nor a temporary
    // file then.
    if (entry.row != 0) bar_.failed(entry.row, failure_words(error));
    e2e_probe("download", "failed " + entry.address);
}

Downloads::Entry* Downloads::entry_of(DownloadBar::Row row) {
    for (Entry& entry : entries_)
        if (entry.row == row) return &entry;
    return nullptr;
}

void Downloads::open(DownloadBar::Row row) {
    Entry* entry = entry_of(row);
    // Before the destination is decided there is no path to open.
    if (entry == nullptr || entry->saved.empty()) return;
    GCharPtr uri(g_filename_to_uri(entry->saved.c_str(), nullptr, nullptr));
    if (!uri) return;
    // Ties the program that is started to the display this window is on.
    GObjectPtr<GdkAppLaunchContext> context =
        adopt(gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(window_))));
    ErrorOut error;
    if (!g_app_info_launch_default_for_uri(uri.get(), G_APP_LAUNCH_CONTEXT(context.get()),
                                           error.out())) {
        bar_.failed(row, tr("No program to open this file was found."));
    }
}

// The file manager shows the file selected in its folder (org.freedesktop.FileManager1);
// without one on the bus, the folder opens with the desktop's handler for folders.
void Downloads::show_in_folder(DownloadBar::Row row) {
    Entry* entry = entry_of(row);
    if (entry == nullptr || entry->saved.empty()) return;
    GCharPtr file(g_filename_to_uri(entry->saved.c_str(), nullptr, nullptr));
    GCharPtr folder(g_filename_to_uri(entry->saved.parent_path().c_str(), nullptr, nullptr));
    if (!file || !folder) return;
    GDBusConnection* bus = g_application_get_default() != nullptr
                               ? g_application_get_dbus_connection(g_application_get_default())
                               : nullptr;
    // The application's connection is borrowed and needs a reference added, while g_bus_get_sync()
    // hands one over. Hence retain() for one and adopt() for the other.
    GObjectPtr<GDBusConnection> session =
        bus != nullptr ? retain(bus) : adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    auto request = std::make_unique<ShowRequest>(ShowRequest{this, folder.get()});
    if (!session) {
        // A null bus tells on_shown() that no call was made, so it goes straight to opening the
        // folder.
        on_shown(nullptr, nullptr, request.release());
        return;
    }
    const gchar* items[] = {file.get(), nullptr};
    // The "^as" format copies the strings into the message, so `items` and `file` may end with
    // this function while the call is pending. The request passes to on_shown(), which frees it
    // however the call ends.
    g_dbus_connection_call(session.get(), "org.freedesktop.FileManager1",
                           "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
                           "ShowItems", g_variant_new("(^ass)", items, ""), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, show_items_timeout_ms, cancellable_.get(),
                           &Downloads::on_shown, request.release());
}

void Downloads::on_shown(GObject* bus, GAsyncResult* result, gpointer data) {
    // Owned from the first line, so each return below frees it.
    const std::unique_ptr<ShowRequest> request(static_cast<ShowRequest*>(data));
    ErrorOut error;
    if (bus != nullptr) {
        GVariant* reply =
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out());
        if (reply != nullptr) {
            g_variant_unref(reply);
            e2e_probe("download", "shown by the file manager");
            return;
        }
        // The window and this object may be gone.
        if (g_error_matches(*error.out(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    }
    // Reached without a bus, or when the call failed or timed out. The owner is not touched before
    // this point, as the calls that were answered or cancelled have returned.
    Downloads* self = request->owner;
    GObjectPtr<GdkAppLaunchContext> context = adopt(
        gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(self->window_))));
    ErrorOut launch_error;
    if (g_app_info_launch_default_for_uri(
            request->folder_uri.c_str(), G_APP_LAUNCH_CONTEXT(context.get()), launch_error.out())) {
        e2e_probe("download", "folder opened");
    }
}

gboolean Downloads::on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    // The mask drops Caps Lock and Num Lock, and lowering the key lets Ctrl+J match with Caps Lock
    // on. Shift stays in the mask, so Ctrl+Shift+J is passed on.
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    if (gdk_keyval_to_lower(event->keyval) != GDK_KEY_j || modifiers != GDK_CONTROL_MASK)
        return FALSE;
    static_cast<Downloads*>(data)->bar_.focus();
    return TRUE;
}

}  // namespace qv::shell::gtk
