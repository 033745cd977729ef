// A window's downloads, where WebKitGTK alone would save silently, or nowhere when the
// folder is missing: into the user's Downloads folder (the XDG user directory, else
// ~/Downloads, created when missing), under the response's name cleaned
// (download_name.hpp) and never over an existing file ("report (1).csv"), written under a
// temporary name and renamed once complete (a failed or cancelled download leaves
// nothing), with the user's own umask. The download bar shows each one, with Cancel while
// it runs.
//
// Which may go on (download_starts.hpp): a frame's only on the user's click or key in that
// frame (WebKit refuses a sandboxed frame's without allow-downloads itself); the top-level
// document's one for each act of the user in it and one without, then only once the user
// allowed the page to download several files (asked in the permission prompt); all of
// them within their rate (download_rate, rate_limiter.hpp) and at most max_running at once.
// A burst of refusals is said once on standard error.
//
// A running download holds an flock on its lock file (.qvdownload-<id>.lock, beside its
// .qvdownload-<id>.part and the engine's .qvdownload-<id>.part.wkdownload); at the start
// the files of any .qvdownload-<id> whose lock nobody holds (a killed or crashed run's)
// are removed.
#pragma once

#include <gtk/gtk.h>
#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/session_bus.hpp"
#include "downloads/download_bar.hpp"
#include "downloads/download_starts.hpp"
#include "rate_limiter.hpp"
#include "said_once.hpp"
#include "support/clock.hpp"
#include "support/file_descriptor.hpp"
#include "support/gobject_ptr.hpp"
#include "support/signal_connection.hpp"

namespace qv::shell::gtk {

class Downloads {
  public:
    // Downloads running (or waiting for the user's answer) at once in a window.
    static constexpr std::size_t max_running = 8;
    // Asks the user whether the page shown may download several files; the answer runs
    // once (false also when the question went unanswered).
    using Ask = std::function<void(std::function<void(bool allowed)> answer)>;

    // `bus` is the window's; it outlives this object.
    Downloads(WebKitWebView* view, WebKitWebContext* context, mode_t user_umask, SessionBus& bus,
              Clock clock);
    // Downloads still running are cancelled and leave nothing behind.
    ~Downloads();
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;

    [[nodiscard]] GtkWidget* bar() const noexcept { return bar_.widget(); }
    // How to ask about several downloads; without it the page gets no more than one
    // download without the user's act.
    void ask_with(Ask ask) { ask_ = std::move(ask); }

    // The window judges a navigation to `address` (or a redirect), started so, carrying
    // `act_in_top`, the user's act in the top-level document (0 for none).
    void navigation_starting(std::string address, DownloadStarter starter, UserAct act_in_top,
                             std::int64_t now);
    // The view's response: true when it must be ignored (a frame's download that the user
    // did not start in a frame).
    [[nodiscard]] bool refuse_response(WebKitResponsePolicyDecision* decision);
    // A new top-level document, or none (the web process ended): what the page was allowed
    // is over, and its downloads waiting for an answer get none.
    void page_gone();

  private:
    struct Entry {
        Downloads* owner = nullptr;
        GObjectPtr<WebKitDownload> download;
        DownloadBar::Row row = 0;
        std::string address;
        // Waiting for the user's answer, with the name suggested once the engine asked for
        // a destination.
        bool waiting = false;
        std::optional<std::string> suggested;
        std::optional<FileDescriptor> lock;  // held while it runs
        std::filesystem::path lock_file;
        std::filesystem::path partial;  // the temporary name, once chosen
        std::filesystem::path saved;    // the final name wanted, then the one renamed to
        std::vector<SignalConnection> connections;
    };

    void started(WebKitDownload* download);
    void answered(std::uint64_t page, bool allowed);
    bool decide_destination(Entry& entry, const char* suggested);
    void finished(Entry& entry);
    void failed(Entry& entry, const GError* error);
    void forget(Entry& entry, bool running);
    void cancel(DownloadBar::Row row);
    void refused(const std::string& line);
    bool open(const std::filesystem::path& file);
    void show_in_folder(const std::filesystem::path& file);

    static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
    static gboolean on_decide_destination(WebKitDownload*, gchar* suggested, gpointer entry);
    static void on_progress(GObject*, GParamSpec*, gpointer entry);
    static void on_finished(WebKitDownload*, gpointer entry);
    static void on_failed(WebKitDownload*, GError* error, gpointer entry);
    static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean on_sweep(gpointer self);
    static gboolean on_release(gpointer self);

    WebKitWebView* view_;
    mode_t user_umask_;
    SessionBus& bus_;
    Clock clock_;
    RateLimiter limiter_{download_rate.limits};
    SaidOnce refusals_;
    DownloadStarts starts_;
    PageDownloads page_;
    // The top-level document's: an answer for an earlier one is no answer.
    std::uint64_t page_number_ = 0;
    Ask ask_;
    GObjectPtr<GCancellable> cancellable_;
    DownloadBar bar_;
    std::list<Entry> entries_;
    guint sweep_ = 0;
    std::vector<GObjectPtr<WebKitDownload>> released_;
    guint release_ = 0;
    // The prompt's answers may come after this object is gone.
    std::shared_ptr<Downloads*> self_;
    std::vector<SignalConnection> connections_;
};

// Removes from `folder` the files a run that ended without cleaning up left
// (.qvdownload-<id>…), of each <id> whose lock file nobody holds. Returns how many
// files it removed and how many it kept as in use.
struct Leftovers {
    unsigned removed = 0;
    unsigned kept = 0;
};
Leftovers remove_leftovers(const std::filesystem::path& folder);

}  // namespace qv::shell::gtk
