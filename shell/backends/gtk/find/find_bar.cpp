/*
 * Ties the search bar's widgets and WebKit's find controller to a FindSession. Typed text and
 * steps go to the session, which sends them on through Controller; the answer arrives later as a
 * controller signal, and the session decides whether it may change the count label. Closing is
 * handled where the search mode turns off, whatever turned it off. For a new document,
 * page_changed() has to come before page_loaded(), so that requests owed by the old one are
 * dropped before the text is searched again.
 */
#include "find/find_bar.hpp"

#include <string_view>

#include "profile/translate.hpp"
#include "support/e2e_probe.hpp"

namespace qv::shell::gtk {

namespace {

// The session wraps the match number by itself, so the engine has to wrap too: a step forward from
// 7 of 7 must land on match 1 in both.
constexpr guint find_options =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

GtkWidget* icon_button(const char* icon, const char* tooltip) {
    GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
    gtk_widget_set_tooltip_text(button, tooltip);
    gtk_widget_set_can_focus(button, FALSE);
    return button;
}

}  // namespace

// engine_ is built from controller_ and session_ from engine_, so the class must keep declaring
// them in that order.
FindBar::FindBar(WebKitWebView* view)
    : view_(view),
      controller_(webkit_web_view_get_find_controller(view)),
      bar_(gtk_search_bar_new()),
      entry_(gtk_search_entry_new()),
      count_(gtk_label_new(nullptr)),
      engine_(controller_),
      session_(engine_) {
    gtk_entry_set_width_chars(GTK_ENTRY(entry_), 20);
    gtk_widget_set_halign(bar_, GTK_ALIGN_END);
    gtk_widget_set_valign(bar_, GTK_ALIGN_START);
    gtk_entry_set_placeholder_text(GTK_ENTRY(entry_), tr("Find in page"));
    GtkWidget* previous = icon_button("go-up-symbolic", tr("Previous match (Shift+F3)"));
    GtkWidget* next = icon_button("go-down-symbolic", tr("Next match (F3)"));
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_start(GTK_BOX(row), entry_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), previous, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), next, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), count_, FALSE, FALSE, 6);
    gtk_container_add(GTK_CONTAINER(bar_), row);
    // The entry sits in a box, not directly in the search bar, so the bar has to be told which
    // entry is its own.
    gtk_search_bar_connect_entry(GTK_SEARCH_BAR(bar_), GTK_ENTRY(entry_));
    gtk_search_bar_set_show_close_button(GTK_SEARCH_BAR(bar_), TRUE);
    gtk_widget_show_all(row);

    connections_.emplace_back(entry_, "search-changed", G_CALLBACK(&FindBar::on_changed), this);
    connections_.emplace_back(entry_, "activate", G_CALLBACK(&FindBar::on_next), this);
    connections_.emplace_back(entry_, "next-match", G_CALLBACK(&FindBar::on_next), this);
    connections_.emplace_back(entry_, "previous-match", G_CALLBACK(&FindBar::on_previous), this);
    connections_.emplace_back(entry_, "key-press-event", G_CALLBACK(&FindBar::on_entry_key), this);
    connections_.emplace_back(next, "clicked", G_CALLBACK(&FindBar::on_next), this);
    connections_.emplace_back(previous, "clicked", G_CALLBACK(&FindBar::on_previous), this);
    connections_.emplace_back(bar_, "notify::search-mode-enabled", G_CALLBACK(&FindBar::on_mode),
                              this);
    connections_.emplace_back(controller_, "found-text", G_CALLBACK(&FindBar::on_found), this);
    connections_.emplace_back(controller_, "failed-to-find-text",
                              G_CALLBACK(&FindBar::on_not_found), this);
    connections_.emplace_back(view_, "button-press-event", G_CALLBACK(&FindBar::on_page_click),
                              this);
}

void FindBar::open() {
    gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar_), TRUE);
    gtk_widget_grab_focus(entry_);
    // -1 stands for the end of the text: all of it is selected, and typing replaces the last
    // search.
    gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
}

void FindBar::Controller::search(const std::string& text) {
    webkit_find_controller_search(controller_, text.c_str(), find_options,
                                  FindSession::max_matches);
}

void FindBar::Controller::next() {
    webkit_find_controller_search_next(controller_);
}

void FindBar::Controller::previous() {
    webkit_find_controller_search_previous(controller_);
}

void FindBar::Controller::finish() {
    webkit_find_controller_search_finish(controller_);
}

void FindBar::next() {
    step(true);
}

void FindBar::previous() {
    step(false);
}

void FindBar::search() {
    const char* text = gtk_entry_get_text(GTK_ENTRY(entry_));
    session_.search(text != nullptr ? text : "");
    // An empty text sends no request that will be answered, so the label is cleared here. For any
    // other text the old count stays until the answer comes.
    if (session_.text().empty()) show_count();
}

void FindBar::step(bool forward) {
    // The mode is tested first, so a closed bar only opens and no match is stepped over. With the
    // bar open, false from the session means there is no text, and open() brings the focus to the
    // entry.
    if (!gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar_)) || !session_.step(forward)) open();
}

void FindBar::show_count() {
    const std::string text = session_.label();
    gtk_label_set_text(GTK_LABEL(count_), text.c_str());
    e2e_probe("find", text.empty() ? "-" : text);
}

void FindBar::closed() {
    session_.close();
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    e2e_probe("find", "closed");
}

void FindBar::on_changed(GtkSearchEntry*, gpointer data) {
    static_cast<FindBar*>(data)->search();
}

void FindBar::on_next(GtkWidget*, gpointer data) {
    static_cast<FindBar*>(data)->next();
}

void FindBar::on_previous(GtkWidget*, gpointer data) {
    static_cast<FindBar*>(data)->previous();
}

// Enter goes to the next match (the entry's "activate"); Shift+Enter to the previous one.
gboolean FindBar::on_entry_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    // Lock keys such as Caps Lock are masked out, and the modifiers left must be exactly Shift:
    // Ctrl+Shift+Enter is passed on.
    const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
    const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter;
    if (!enter || mods != GDK_SHIFT_MASK) return FALSE;
    static_cast<FindBar*>(data)->previous();
    return TRUE;
}

void FindBar::on_mode(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<FindBar*>(data);
    // The property also notifies on opening, when there is nothing to clean up.
    if (!gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(self->bar_))) self->closed();
}

void FindBar::on_found(WebKitFindController*, guint count, gpointer data) {
    auto* self = static_cast<FindBar*>(data);
    // WebKit reports G_MAXUINT when there are more matches than the limit, which the session turns
    // into its capped label. A stale answer leaves the label alone.
    if (self->session_.answered(count)) self->show_count();
}

void FindBar::on_not_found(WebKitFindController*, gpointer data) {
    auto* self = static_cast<FindBar*>(data);
    if (self->session_.answered(std::nullopt)) self->show_count();
}

// A click in the page moves its selection, where the next step starts: the bar no longer
// knows the current match's number, only how many there are.
gboolean FindBar::on_page_click(GtkWidget*, GdkEventButton*, gpointer data) {
    auto* self = static_cast<FindBar*>(data);
    if (gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(self->bar_))) {
        // With "3 of 7" shown, losing the position gives "7 matches"; an empty or capped label
        // comes out the same and is not set again.
        const std::string before = self->session_.label();
        self->session_.position_lost();
        if (self->session_.label() != before) self->show_count();
    }
    return FALSE;
}

void FindBar::page_changed() {
    session_.page_changed();
}

void FindBar::page_loaded() {
    // A closed bar starts no search, so a new page gets no highlights until the user asks for
    // them.
    if (!session_.text().empty() && gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar_))) search();
}

}  // namespace qv::shell::gtk
