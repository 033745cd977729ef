// The browser's keyboard and mouse shortcuts of a window: find in page, reload, back and
// forward within the window's own history, print. Zoom and the developer tools have none.
//
// A page sees every key first and keeps those it handles (preventDefault): WebKit hands a
// key the page left alone back to the view, where the shortcut runs. Alt+Left and
// Alt+Right are the exception: WebKit's own default handling of them reports them as
// handled, so they are taken before the page, like the mouse's back and forward buttons,
// which WebKit never passes on. While no web process runs the page (it crashed or was
// ended), WebKit drops keys instead of handing them back: every shortcut is then taken
// at once, so F5 brings the page back. The engine's own reload would reload the document
// of the process that takes over, empty until the window's stand-in page comes: a reload
// then goes to the window, which loads the page that was lost.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <vector>

#include "dialogs/printing.hpp"
#include "find/find_bar.hpp"
#include "support/signal_connection.hpp"

namespace qv::shell::gtk {

enum class Shortcut {
    find,
    find_next,
    find_previous,
    reload,
    reload_bypassing_cache,
    back,
    forward,
    print
};

class Shortcuts {
  public:
    // `reload_lost_page` reloads while the page's web process is gone.
    Shortcuts(WebKitWebView* view, PrintDialog print, std::function<void()> reload_lost_page);
    Shortcuts(const Shortcuts&) = delete;
    Shortcuts& operator=(const Shortcuts&) = delete;

    // The find bar, for the window to lay over the view.
    [[nodiscard]] GtkWidget* find_bar() const noexcept { return find_bar_.widget(); }

    // A top-level document was committed: a page runs again.
    void page_committed();
    // A top-level load finished.
    void page_loaded() { find_bar_.page_loaded(); }
    // The page's web process ended: no page sees keys until the next document.
    void web_process_ended();

  private:
    void run(Shortcut shortcut);

    static gboolean on_key_before_page(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean on_key_after_page(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean on_find_bar_key(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean on_print(gpointer self);

    WebKitWebView* view_;
    PrintDialog print_dialog_;
    FindBar find_bar_;
    std::function<void()> reload_lost_page_;
    bool page_gone_ = false;
    // Printing waits for a clean stack: its dialog runs a main loop of its own.
    SourceId print_;
    std::vector<SignalConnection> connections_;
};

}  // namespace qv::shell::gtk
