// A window's way out of a page whose web process stopped answering: a bar above the page,
// "QUARVEL is not responding", with Wait and Reload (hang_watch.hpp says when). Reload
// ends the hung process and loads the address shown again; Wait, Escape and the close
// button put the bar away for a while. It goes by itself once the page answers again. Like
// the permission prompt it takes no focus by itself; F6 reaches it.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <vector>

#include "recovery/hang_watch.hpp"
#include "support/clock.hpp"
#include "support/signal_connection.hpp"

namespace qv::shell::gtk {

class HungPageBar {
  public:
    // `reload` ends the view's web process and loads the address shown: the window's to do,
    // as it knows which load is its own. `waits_on_user` says whether the web process may
    // be waiting for the user's answer to something the window asks (a permission prompt):
    // it is not hung then, and nothing is offered.
    HungPageBar(GtkWindow* window, WebKitWebView* view, std::function<void()> reload,
                std::function<bool()> waits_on_user, Clock clock);
    HungPageBar(const HungPageBar&) = delete;
    HungPageBar& operator=(const HungPageBar&) = delete;

    // The bar's widget, for the window to pack above the page; the window owns it.
    [[nodiscard]] GtkWidget* widget() const noexcept { return bar_; }

    // The engine says whether the page's web process answers.
    void web_process_answers(bool answering);
    // The page's web process ended: the next one starts out answering.
    void web_process_ended();

  private:
    void update();
    static void on_response(GtkInfoBar*, gint response, gpointer self);
    static gboolean on_timer(gpointer self);
    static gboolean on_recheck(gpointer self);
    static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self);

    WebKitWebView* view_;
    Clock clock_;
    std::function<void()> reload_;
    std::function<bool()> waits_on_user_;
    GtkWidget* bar_;
    GtkWidget* wait_;
    HangWatch watch_;
    SourceId timer_;
    // While the web process may be waiting for the user: looks again once a second.
    SourceId recheck_;
    // Last: they go first, before what they point at.
    std::vector<SignalConnection> connections_;
};

}  // namespace qv::shell::gtk
