// A window's answer to its page's permission requests (notifications, location, camera and
// microphone, reading the clipboard, downloading several files): a bar above the page that
// names the page's origin, its registrable domain in bold, with Allow and Block. A page
// cannot have input the user meant for it answer the prompt: the bar takes no focus by
// itself, Tab and Shift+Tab from the page never enter it (F6 does, and the accessibility
// tree reaches it), and for a moment after it appears or changes, clicks and keys on it do
// nothing (PromptArming). Escape or its close button refuses for this page only; the third
// time in a row for the same question, for a week (PermissionStore). Which documents may
// ask, and in which act of the user, is the window's rule (page_authority.hpp); requests
// the user cannot sensibly decide are settled without asking (permission_prompt.cpp says
// which).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "navigation/frame_watch.hpp"
#include "origin.hpp"
#include "permissions/permission_arming.hpp"
#include "permissions/permission_queue.hpp"
#include "permissions/permission_store.hpp"
#include "support/clock.hpp"
#include "support/gobject_ptr.hpp"
#include "support/signal_connection.hpp"

namespace qv::shell::gtk {

class PermissionPrompt {
  public:
    // `watch` says where the user's last input went; it outlives the prompt.
    PermissionPrompt(GtkWindow* window, WebKitWebView* view, PermissionStore& store,
                     const FrameWatch& watch, Clock clock);
    ~PermissionPrompt();
    PermissionPrompt(const PermissionPrompt&) = delete;
    PermissionPrompt& operator=(const PermissionPrompt&) = delete;

    // The bar's widget, for the window to pack above the page; the window owns it.
    [[nodiscard]] GtkWidget* widget() const noexcept { return bar_; }
    // The bar asks the user something now. The engine's web process may be waiting for
    // the answer (reading the clipboard waits for it), which the engine then reports as
    // a web process that does not answer.
    [[nodiscard]] bool asking() const noexcept { return queue_.showing() != nullptr; }

    // Asks, in the bar, whether the page shown may download several files ("{site} wants to
    // download several files", Allow / Block). `answer` runs exactly once: true for Allow;
    // false for Block, dismissal, the page gone or the prompt destroyed. The answer lasts for
    // the page (never kept in the profile); asking again while a question is shown or
    // waiting joins it. `answer` may run before this returns, when the page was answered.
    void ask_several_downloads(std::function<void(bool allowed)> answer);

    // A top-level document of `address` was committed: the questions of the one before are
    // refused and put away; the next ones are asked for its origin.
    void page_committed(const Origin& origin);
    // The page is gone (the web process ended): its questions are refused and put away.
    void page_gone();

  private:
    using Reply = std::function<void(bool allowed)>;
    void request(WebKitPermissionRequest* request);
    // Asks the queue on behalf of `reply`, which runs now or once the user chose.
    void ask(PermissionAsk asking, Reply reply);
    void settle(const PermissionQueue::Settled& settled);
    void show_current();

    static gboolean on_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer self);
    static void on_response(GtkInfoBar*, gint response, gpointer self);
    static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean on_button(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_focus(GtkWidget*, GtkDirectionType, gpointer self);
    static gboolean on_draw(GtkWidget*, cairo_t*, gpointer self);
    [[nodiscard]] shell::DocumentPlace asker(KindSet kinds) const;
    [[nodiscard]] bool armed() const;
    [[nodiscard]] bool focus_in_bar() const;

    WebKitWebView* view_;
    const FrameWatch& watch_;
    Clock clock_;
    GtkWidget* bar_;
    GtkWidget* label_;
    GtkWidget* allow_;
    GtkWidget* block_;
    PermissionQueue queue_;
    PromptArming arming_{PromptArming::shortest};
    // The bar changed and is not yet drawn: the moment starts again when it is.
    bool arm_on_draw_ = false;
    // The origin of the document the top-level frame shows: the one a request is for.
    Origin origin_;
    PermissionQueue::RequestId next_id_ = 0;
    std::map<PermissionQueue::RequestId, Reply> held_;
    std::vector<SignalConnection> connections_;
};

// `origin` (a serialisation, origin.hpp) as Pango markup: its registrable domain (by the
// public suffix list), or the whole host when it has none (an address, a single label), in
// bold; the rest escaped.
[[nodiscard]] std::string origin_markup(std::string_view origin);

}  // namespace qv::shell::gtk
