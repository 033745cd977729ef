// A window's downloads, where WebKitGTK alone would save silently, or nowhere when the
// folder is missing: into the user's Downloads folder (the XDG user directory, else
// ~/Downloads, created when missing), under the response's name cleaned
// (download_name.hpp) and never over an existing file ("report (1).csv"), written under a
// temporary name and renamed once complete (a failed or cancelled download leaves
// nothing), with the user's own umask. The download bar shows each one.
//
// Refused: a download that a frame starts without the user's click or key in a frame
// (download_starts.hpp; WebKit refuses a sandboxed frame's without allow-downloads
// itself), and downloads beyond the hand-offs' rate (handoff_limiter.hpp); a burst of
// refusals is said once on standard error.
#pragma once

#include <gtk/gtk.h>
#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "download_bar.hpp"
#include "download_starts.hpp"
#include "gobject_ptr.hpp"
#include "handoff_limiter.hpp"
#include "signal_connection.hpp"

namespace qv::shell::gtk {

class Downloads {
  public:
    Downloads(GtkWindow* window, WebKitWebView* view, WebKitWebContext* context, mode_t user_umask);
    // Downloads still running are cancelled and leave nothing behind.
    ~Downloads();
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;

    [[nodiscard]] GtkWidget* bar() const noexcept { return bar_.widget(); }

    // The window judges a navigation to `address` (or a redirect), started so.
    void navigation_starting(std::string address, DownloadStarter starter, std::int64_t now);
    // The view's response: true when it must be ignored (a frame's download that the user
    // did not start in a frame).
    [[nodiscard]] bool refuse_response(WebKitResponsePolicyDecision* decision);

  private:
    struct Entry {
        Downloads* owner = nullptr;
        GObjectPtr<WebKitDownload> download;
        DownloadBar::Row row = 0;
        std::string address;
        std::filesystem::path partial;  // the temporary name, once chosen
        std::filesystem::path saved;    // the final name, once renamed
        bool over = false;
        std::vector<SignalConnection> connections;
    };

    void started(WebKitDownload* download);
    bool decide_destination(Entry& entry, const char* suggested);
    void finished(Entry& entry);
    void failed(Entry& entry, const GError* error);
    void refused(const std::string& line);
    void open(DownloadBar::Row row);
    void show_in_folder(DownloadBar::Row row);
    Entry* entry_of(DownloadBar::Row row);

    static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
    static gboolean on_decide_destination(WebKitDownload*, gchar* suggested, gpointer entry);
    static void on_progress(GObject*, GParamSpec*, gpointer entry);
    static void on_finished(WebKitDownload*, gpointer entry);
    static void on_failed(WebKitDownload*, GError* error, gpointer entry);
    static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self);
    static void on_shown(GObject* bus, GAsyncResult* result, gpointer request);

    GtkWindow* window_;
    WebKitWebView* view_;
    mode_t user_umask_;
    HandoffLimiter limiter_;
    gint64 last_refusal_ = 0;
    DownloadStarts starts_;
    GObjectPtr<GCancellable> cancellable_;
    DownloadBar bar_;
    std::list<Entry> entries_;
    std::vector<SignalConnection> connections_;
};

}  // namespace qv::shell::gtk
