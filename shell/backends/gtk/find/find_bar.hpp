// Find in page: a search bar above the web view, backed by WebKit's find controller.
// Case-insensitive, wraps around, highlights every match and shows "n of m". Keys typed
// into the bar stay in the bar; closing it gives the focus back to the page.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

#include "find/find_session.hpp"
#include "support/signal_connection.hpp"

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

    // Another document, or none (the web process ended): answers the old one owed will not
    // come.
    void page_changed();
    // A top-level load finished: with the bar open, the text is found again in its document.
    void page_loaded();

  private:
    // The session's engine: the view's find controller.
    class Controller final : public FindEngine {
      public:
        explicit Controller(WebKitFindController* controller) : controller_(controller) {}
        void search(const std::string& text) override;
        void next() override;
        void previous() override;
        void finish() override;

      private:
        WebKitFindController* controller_;
    };

    void search();
    void step(bool forward);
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

    WebKitWebView* view_;
    WebKitFindController* controller_;
    GtkWidget* bar_;
    GtkWidget* entry_;
    GtkWidget* count_;
    Controller engine_;
    FindSession session_;
    // Last: they go first, before what they point at.
    std::vector<SignalConnection> connections_;
};

}  // namespace qv::shell::gtk
