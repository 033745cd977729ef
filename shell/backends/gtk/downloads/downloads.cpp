#include "downloads/downloads.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <map>
#include <string_view>
#include <system_error>
#include <utility>

#include "desktop/launch.hpp"
#include "downloads/download_name.hpp"
#include "profile/profile.hpp"
#include "profile/translate.hpp"
#include "support/e2e_probe.hpp"

namespace qv::shell::gtk {

namespace {

// Names tried before a download gives up ("report (1).csv" … "report (999).csv").
constexpr unsigned most_numbers = 1000;
// Refusals this close together are one burst, said once.
constexpr auto quiet_time = std::chrono::seconds(3);
// Our own files in the Downloads folder begin so: .qvdownload-<id>.lock, .part, and the
// engine's .part.wkdownload.
constexpr std::string_view own_prefix = ".qvdownload-";
constexpr std::string_view lock_suffix = ".lock";

std::filesystem::path downloads_folder() {
    const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (special != nullptr && *special != '\0') return special;
    return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

// Creates the folder, with the permissions the user's umask gives, when it is missing.
bool ensure_folder(const std::filesystem::path& folder, mode_t user_umask) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return true;
    std::filesystem::create_directories(folder, error);
    if (error) return false;
    (void)::chmod(folder.c_str(), 0777 & ~user_umask);
    return true;
}

// How a rename to a name ended.
enum class Renamed { done, taken, name_refused, failed };

Renamed rename_once(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return Renamed::done;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // A file system without RENAME_NOREPLACE (or one that refuses the name: EINVAL says
        // either): a hard link fails the same way on a taken name.
        if (::link(from.c_str(), to.c_str()) == 0) {
            (void)::unlink(from.c_str());
            return Renamed::done;
        }
        // No hard links either (FAT): the name is what it refused.
        error = errno == EPERM || errno == ENOTSUP ? EINVAL : errno;
    }
    switch (error) {
        case EEXIST:
            return Renamed::taken;
        case EINVAL:
        case ENAMETOOLONG:
        case EILSEQ:
            return Renamed::name_refused;
        default:
            return Renamed::failed;
    }
}

// Moves `from` to the first free name of `folder` made from `name`, never replacing a file.
// A name the file system refuses gives way to one every common file system takes, then to
// "download" with the extension.
std::filesystem::path rename_without_replacing(const std::filesystem::path& from,
                                               const std::filesystem::path& folder,
                                               const std::string& name, std::size_t room) {
    std::vector<std::string> names{name};
    if (std::string portable = portable_download_name(name, room);
        !portable.empty() && portable != name) {
        names.push_back(std::move(portable));
    }
    const std::string_view extension = download_extension(names.back());
    const bool plain = std::ranges::all_of(
        extension, [](char c) { return g_ascii_isalnum(c) != FALSE || c == '.'; });
    names.push_back("download" + std::string(plain ? extension : std::string_view()));
    for (const std::string& wanted : names) {
        for (unsigned n = 0; n < most_numbers; ++n) {
            const std::filesystem::path to = folder / numbered_name(wanted, n);
            const Renamed renamed = rename_once(from, to);
            if (renamed == Renamed::done) return to;
            if (renamed == Renamed::failed) return {};
            if (renamed == Renamed::name_refused) break;
        }
    }
    return {};
}

// A lock file of our own, held: `.qvdownload-<id>.lock` in `folder`, with the id in `id`.
// Its descriptor, or -1.
int take_lock(const std::filesystem::path& folder, std::filesystem::path& path, std::string& id) {
    for (int tries = 0; tries < 8; ++tries) {
        id = std::string(own_prefix) + std::to_string(g_random_int()) + "-" +
             std::to_string(g_random_int());
        path = folder / (id + std::string(lock_suffix));
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // Another run's sweep may have taken the lock between our open and flock and
        // removed the file: a lock on a file that is gone guards nothing.
        struct stat held {};
        struct stat named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            return fd;
        }
        ::close(fd);
    }
    path.clear();
    return -1;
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
    return tr("The connection broke off before the file was complete.");
}

bool downloads_response(WebKitResponsePolicyDecision* decision) {
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* disposition =
        headers != nullptr ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    if (disposition != nullptr) {
        std::string_view value(disposition);
        value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
        if (value.size() >= 10 && g_ascii_strncasecmp(value.data(), "attachment", 10) == 0)
            return true;
    }
    return !webkit_response_policy_decision_is_mime_type_supported(decision);
}

// The desktop's handler for `file` would run code: by its name, the type the server gave,
// or the type the desktop makes of its name and first bytes.
bool runs_code(const std::filesystem::path& file, WebKitDownload* download) {
    const std::string name = file.filename().string();
    WebKitURIResponse* response = webkit_download_get_response(download);
    const char* served =
        response != nullptr ? webkit_uri_response_get_mime_type(response) : nullptr;
    if (runs_code_when_opened(name, served != nullptr ? served : "")) return true;
    std::array<char, 4096> head{};
    gsize length = 0;
    if (FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)); fd.get() >= 0) {
        const ssize_t read = ::read(fd.get(), head.data(), head.size());
        length = read > 0 ? static_cast<gsize>(read) : 0;
    }
    GCharPtr guessed(g_content_type_guess(
        name.c_str(), reinterpret_cast<const guchar*>(head.data()), length, nullptr));
    GCharPtr mime(guessed ? g_content_type_get_mime_type(guessed.get()) : nullptr);
    return runs_code_when_opened(name, mime ? mime.get() : "");
}

}  // namespace

Leftovers remove_leftovers(const std::filesystem::path& folder) {
    Leftovers result;
    const FileDescriptor directory(
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (directory.get() < 0) return result;
    const int scan = ::dup(directory.get());
    DIR* listing = scan >= 0 ? ::fdopendir(scan) : nullptr;
    if (listing == nullptr) {
        if (scan >= 0) ::close(scan);
        return result;
    }
    // Each id's files, its lock file among them when it has one.
    std::map<std::string, std::vector<std::string>> ids;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (!name.starts_with(own_prefix)) continue;
        const auto end = name.find('.', own_prefix.size());
        ids[std::string(name.substr(0, end))].emplace_back(name);
    }
    ::closedir(listing);
    for (const auto& [id, names] : ids) {
        const std::string lock_name = id + std::string(lock_suffix);
        std::optional<FileDescriptor> lock;
        if (std::ranges::find(names, lock_name) != names.end()) {
            lock.emplace(::openat(directory.get(), lock_name.c_str(),
                                  O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
            if (lock->get() >= 0 && ::flock(lock->get(), LOCK_EX | LOCK_NB) != 0) {
                result.kept += static_cast<unsigned>(names.size());
                continue;  // a running download's
            }
        }
        // The lock file last: while we hold it, a run that starts cannot take it.
        for (const std::string& name : names) {
            if (name == lock_name) continue;
            struct stat file {};
            if (::fstatat(directory.get(), name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(file.st_mode)) {
                continue;
            }
            if (::unlinkat(directory.get(), name.c_str(), 0) == 0) ++result.removed;
        }
        if (lock && ::unlinkat(directory.get(), lock_name.c_str(), 0) == 0) ++result.removed;
    }
    return result;
}

Downloads::Downloads(WebKitWebView* view, WebKitWebContext* context, mode_t user_umask,
                     SessionBus& bus, Clock clock)
    : view_(view),
      user_umask_(user_umask),
      bus_(bus),
      clock_(clock),
      refusals_("downloads: ", quiet_time),
      cancellable_(adopt(g_cancellable_new())),
      bar_(GTK_WIDGET(view),
           {.open = [this](const std::filesystem::path& file) { return open(file); },
            .show_in_folder = [this](const std::filesystem::path& file) { show_in_folder(file); },
            .cancel = [this](DownloadBar::Row row) { cancel(row); }}),
      self_(std::make_shared<Downloads*>(this)) {
    connections_.emplace_back(context, "download-started", G_CALLBACK(&Downloads::on_started),
                              this);
    connections_.emplace_back(view, "key-press-event", G_CALLBACK(&Downloads::on_key), this,
                              G_CONNECT_AFTER);
    sweep_ = g_idle_add_full(G_PRIORITY_LOW, &Downloads::on_sweep, this, nullptr);
}

Downloads::~Downloads() {
    if (sweep_ != 0) g_source_remove(sweep_);
    if (release_ != 0) g_source_remove(release_);
    g_cancellable_cancel(cancellable_.get());
    connections_.clear();
    for (Entry& entry : entries_) {
        entry.connections.clear();
        webkit_download_cancel(entry.download.get());
        if (!entry.partial.empty()) (void)::unlink(entry.partial.c_str());
        if (!entry.lock_file.empty()) (void)::unlink(entry.lock_file.c_str());
    }
}

gboolean Downloads::on_sweep(gpointer data) {
    auto* self = static_cast<Downloads*>(data);
    self->sweep_ = 0;
    const Leftovers leftovers = remove_leftovers(downloads_folder());
    e2e_probe("download leftovers", "removed " + std::to_string(leftovers.removed) + ", kept " +
                                        std::to_string(leftovers.kept));
    return G_SOURCE_REMOVE;
}

void Downloads::navigation_starting(std::string address, DownloadStarter starter,
                                    UserAct act_in_top, std::int64_t now) {
    starts_.navigation(std::move(address), starter, act_in_top, now);
}

bool Downloads::refuse_response(WebKitResponsePolicyDecision* decision) {
    const char* uri =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
    const std::string address = uri != nullptr ? uri : "";
    const std::int64_t now = clock_.now_us();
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
    refusals_.say(line, clock_.now());
}

void Downloads::on_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* self = static_cast<Downloads*>(data);
    if (webkit_download_get_web_view(download) != self->view_) return;
    self->started(download);
}

void Downloads::started(WebKitDownload* download) {
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    const std::string address = uri != nullptr ? uri : "";
    const auto refuse = [&](const std::string& line) {
        webkit_download_cancel(download);
        refused(line);
        e2e_probe("download", "refused " + address);
    };
    // A link with a download attribute becomes a download with no response to judge.
    const DownloadStart start = starts_.download(address, clock_.now_us());
    if (start.kind == DownloadKind::refused) {
        refuse("refused a download that a frame started without the user's gesture");
        return;
    }
    // An address longer than a hand-off may be is refused as a hand-off is: counted against
    // the rate, never kept for the repeat window.
    const std::size_t units = utf16_units(address);
    const bool too_long = units > max_handoff_utf16_units;
    if (limiter_.admit(address, clock_.now(), /*remember=*/!too_long) !=
        RateLimiter::Admission::admitted) {
        refuse(rate_drop_report(download_rate));
        return;
    }
    if (too_long) {
        refuse("refused a download from an address of " + std::to_string(units) +
               " UTF-16 units, more than a command line passes on (" +
               std::to_string(max_handoff_utf16_units) + ")");
        return;
    }
    if (entries_.size() >= max_running) {
        refuse("refused a download while " + std::to_string(max_running) + " are running");
        return;
    }
    PageDownloads::Verdict verdict = PageDownloads::Verdict::go;
    if (start.kind == DownloadKind::top_level) {
        verdict = page_.download(start.act);
        if (verdict == PageDownloads::Verdict::ask && !ask_) {
            page_.answered(false);
            verdict = PageDownloads::Verdict::refuse;
        }
    }
    if (verdict == PageDownloads::Verdict::refuse) {
        refuse(
            "refused further downloads of a page the user did not allow to download "
            "several files");
        return;
    }
    Entry& entry = entries_.emplace_back();
    entry.owner = this;
    entry.download = retain(download);
    entry.address = address;
    entry.waiting = verdict != PageDownloads::Verdict::go;
    webkit_download_set_allow_overwrite(download, FALSE);
    entry.connections.emplace_back(download, "decide-destination",
                                   G_CALLBACK(&Downloads::on_decide_destination), &entry);
    entry.connections.emplace_back(download, "notify::estimated-progress",
                                   G_CALLBACK(&Downloads::on_progress), &entry);
    entry.connections.emplace_back(download, "finished", G_CALLBACK(&Downloads::on_finished),
                                   &entry);
    entry.connections.emplace_back(download, "failed", G_CALLBACK(&Downloads::on_failed), &entry);
    if (verdict == PageDownloads::Verdict::ask) {
        e2e_probe("download asking", address);
        ask_([alive = std::weak_ptr<Downloads*>(self_), page = page_number_](bool allowed) {
            if (const auto self = alive.lock()) (*self)->answered(page, allowed);
        });
    }
}

void Downloads::answered(std::uint64_t page, bool allowed) {
    if (page != page_number_) return;
    page_.answered(allowed);
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& entry = *it++;
        if (!entry.waiting) continue;
        entry.waiting = false;
        if (!allowed) {
            e2e_probe("download", "refused " + entry.address);
            forget(entry, true);
            continue;
        }
        if (entry.suggested) {
            const std::string suggested = *entry.suggested;
            (void)decide_destination(entry, suggested.c_str());
        }
    }
}

gboolean Downloads::on_decide_destination(WebKitDownload*, gchar* suggested, gpointer data) {
    auto& entry = *static_cast<Entry*>(data);
    if (entry.waiting) {
        // The engine waits for the destination (WebKitGTK 2.40) until the user answers.
        entry.suggested = suggested != nullptr ? suggested : "";
        return TRUE;
    }
    return entry.owner->decide_destination(entry, suggested) ? TRUE : FALSE;
}

bool Downloads::decide_destination(Entry& entry, const char* suggested) {
    const std::filesystem::path folder = downloads_folder();
    const bool made = ensure_folder(folder, user_umask_);
    // The limit of the file system the folder is on.
    const long name_max = made ? ::pathconf(folder.c_str(), _PC_NAME_MAX) : -1;
    const std::size_t room = name_max > 0 ? static_cast<std::size_t>(name_max) : 255;
    const std::string name = clean_download_name(suggested != nullptr ? suggested : "",
                                                 entry.address, room - number_room);
    entry.row = bar_.add(name);
    entry.saved = folder / name;  // the name wanted; the number comes at the rename
    std::string id;
    if (made) entry.lock.emplace(take_lock(folder, entry.lock_file, id));
    if (!made || entry.lock->get() < 0) {
        bar_.failed(entry.row, made ? tr("The file could not be saved in the Downloads folder.")
                                    : tr("The Downloads folder could not be created."));
        forget(entry, true);
        return true;
    }
    // The temporary name: hidden, of a fixed length, never one that exists.
    entry.partial = folder / (id + ".part");
    GCharPtr uri(g_filename_to_uri(entry.partial.c_str(), nullptr, nullptr));
    if (!uri) {
        bar_.failed(entry.row, tr("The file could not be saved in the Downloads folder."));
        forget(entry, true);
        return true;
    }
    webkit_download_set_destination(entry.download.get(), uri.get());
    e2e_probe("download file", entry.partial.string());
    return true;
}

// The entry leaves this object, its files gone; a download that still runs is cancelled.
void Downloads::forget(Entry& entry, bool running) {
    entry.connections.clear();
    if (running) webkit_download_cancel(entry.download.get());
    if (!entry.partial.empty()) (void)::unlink(entry.partial.c_str());
    if (!entry.lock_file.empty()) (void)::unlink(entry.lock_file.c_str());
    // Released once the engine is done with it: this may run inside its own signals.
    released_.push_back(std::move(entry.download));
    if (release_ == 0) release_ = g_idle_add(&Downloads::on_release, this);
    entries_.remove_if([&entry](const Entry& other) { return &other == &entry; });
}

gboolean Downloads::on_release(gpointer data) {
    auto* self = static_cast<Downloads*>(data);
    self->release_ = 0;
    self->released_.clear();
    return G_SOURCE_REMOVE;
}

void Downloads::on_progress(GObject*, GParamSpec*, gpointer data) {
    auto& entry = *static_cast<Entry*>(data);
    if (entry.row == 0) return;
    entry.owner->bar_.progress(entry.row,
                               webkit_download_get_estimated_progress(entry.download.get()));
}

void Downloads::on_finished(WebKitDownload*, gpointer data) {
    auto& entry = *static_cast<Entry*>(data);
    entry.owner->finished(entry);
}

void Downloads::finished(Entry& entry) {
    // The network process wrote it under the program's private umask; it is the user's
    // document.
    (void)::chmod(entry.partial.c_str(), 0666 & ~user_umask_);
    const long name_max = ::pathconf(entry.saved.parent_path().c_str(), _PC_NAME_MAX);
    const std::filesystem::path saved = rename_without_replacing(
        entry.partial, entry.saved.parent_path(), entry.saved.filename().string(),
        name_max > 0 ? static_cast<std::size_t>(name_max) - number_room : 255 - number_room);
    if (saved.empty()) {
        bar_.failed(entry.row, tr("The file could not be saved in the Downloads folder."));
        e2e_probe("download", "failed " + entry.address);
        forget(entry, false);
        return;
    }
    entry.partial.clear();
    const bool may_open = !runs_code(saved, entry.download.get());
    bar_.saved(entry.row, saved.filename().string(), saved, may_open);
    if (!may_open) e2e_probe("download no open", saved.string());
    e2e_probe("download", "saved " + saved.string());
    forget(entry, false);
}

void Downloads::on_failed(WebKitDownload*, GError* error, gpointer data) {
    auto& entry = *static_cast<Entry*>(data);
    entry.owner->failed(entry, error);
}

void Downloads::failed(Entry& entry, const GError* error) {
    if (entry.row != 0) bar_.failed(entry.row, failure_words(error));
    e2e_probe("download", "failed " + entry.address);
    forget(entry, false);
}

void Downloads::cancel(DownloadBar::Row row) {
    for (Entry& entry : entries_) {
        if (entry.row != row) continue;
        // The engine closes the connection and says so through "failed".
        webkit_download_cancel(entry.download.get());
        return;
    }
}

// Started as hand-offs are, with the user's umask; never for a file that runs code.
bool Downloads::open(const std::filesystem::path& file) {
    GCharPtr uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
    if (!uri || runs_code_when_opened(file.filename().string(), "")) return false;
    return open_address(uri.get(), std::nullopt, user_umask_).has_value();
}

// The file manager shows the file selected in its folder; without one, the folder opens
// with the desktop's handler for folders (launch.hpp).
void Downloads::show_in_folder(const std::filesystem::path& file) {
    gtk::show_in_folder(file, bus_.get(), user_umask_, cancellable_.get(), [](FolderShown shown) {
        if (shown == FolderShown::by_file_manager)
            e2e_probe("download", "shown by the file manager");
        if (shown == FolderShown::folder_opened) e2e_probe("download", "folder opened");
    });
}

void Downloads::page_gone() {
    ++page_number_;
    page_.new_page();
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& entry = *it++;
        if (!entry.waiting) continue;
        e2e_probe("download", "refused " + entry.address);
        forget(entry, true);
    }
}

gboolean Downloads::on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    if (gdk_keyval_to_lower(event->keyval) != GDK_KEY_j || modifiers != GDK_CONTROL_MASK)
        return FALSE;
    static_cast<Downloads*>(data)->bar_.focus();
    return TRUE;
}

}  // namespace qv::shell::gtk
