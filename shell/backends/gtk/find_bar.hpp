// Find in page: a search bar above the web view, backed by WebKit's find controller.
// Case-insensitive, wraps around, highlights every match and shows "n of m". Keys typed
// into the bar stay in the bar; closing it gives the focus back to the page.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <string>
#include <vector>

#include "signal_connection.hpp"

namespace qv::shell::gtk {

class FindBar {
  public:
    explicit FindBar(WebKitWebView* view);
    FindBar(const FindBar&) = delete;
    FindBar& operator=(const FindBar&) = delete;

    // The bar's widget, for the window to pack; the window's container owns it.
    [[nodiscard]] GtkWidget* widget() const noexcept { return bar_; }

    // Shows the bar with its text selected and the focus in it.
    void open();
    // The next or previous match; with the bar closed or empty, opens it.
    void next();
    void previous();

  private:
    enum class Request { search, next, previous };

    void search();
    void step(Request request);
    void show_count();
    void closed();

    static void on_changed(GtkSearchEntry* entry, gpointer self);
    static void on_next(GtkWidget*, gpointer self);
    static void on_previous(GtkWidget*, gpointer self);
    static gboolean on_entry_key(GtkWidget*, GdkEventKey* event, gpointer self);
    static void on_mode(GObject*, GParamSpec*, gpointer self);
    static void on_found(WebKitFindController*, guint count, gpointer self);
    static void on_not_found(WebKitFindController*, gpointer self);
    static gboolean on_page_click(GtkWidget*, GdkEventButton*, gpointer self);
    static void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer self);

    WebKitWebView* view_;
    WebKitFindController* controller_;
    GtkWidget* bar_;
    GtkWidget* entry_;
    GtkWidget* count_;
    std::string text_;
    // Requests sent to the web process whose answers have not come back, oldest first.
    std::deque<Request> waiting_;
    unsigned total_ = 0;
    unsigned index_ = 0;  // 1-based; 0 while unknown
    bool capped_ = false;
    std::vector<SignalConnection> connections_;
};

}  // namespace qv::shell::gtk
