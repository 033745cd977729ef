/*
 * Builds a GTK panel with one row per download and keeps its rows in step with what the downloads
 * report. add() makes a row in its running state and returns its number; progress(), saved() and
 * failed() look the row up by that number and do nothing when it is gone. saved() and failed() set
 * the row's outcome, then go through finish() and drop_finished(), which trims the older rows.
 * Clicks go the other way: a handler reads the row number stored on its button, finds the row
 * again and calls one of the owner's actions.
 */
#include "downloads/download_bar.hpp"

#include <string>
#include <utility>

#include "profile/translate.hpp"

namespace qv::shell::gtk {

namespace {

// The handlers get the bar, not the row, as their data, so each button of a row carries its row
// number under this key.
constexpr const char* row_key = "qvshell-download-row";

void name_for_assistive_technologies(GtkWidget* widget, const std::string& name) {
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    if (accessible != nullptr) atk_object_set_name(accessible, name.c_str());
}

// A file name as the bar shows it: isolated left to right (Unicode Bidirectional Algorithm,
// U+2066 LEFT-TO-RIGHT ISOLATE … U+2069 POP DIRECTIONAL ISOLATE), so that right-to-left
// letters in it can neither move its extension from its end nor reorder the words around.
std::string isolated(std::string_view name) {
    return "\u2066" + std::string(name) + "\u2069";
}

}  // namespace

DownloadBar::DownloadBar(GtkWidget* page, Actions actions)
    : page_(page),
      actions_(std::move(actions)),
      bar_(gtk_frame_new(nullptr)),
      rows_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 6)),
      close_(gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_BUTTON)) {
    // Aligned to the end on both axes, the panel keeps its own size in the page's bottom corner
    // instead of stretching over it.
    gtk_widget_set_halign(bar_, GTK_ALIGN_END);
    gtk_widget_set_valign(bar_, GTK_ALIGN_END);
    gtk_widget_set_margin_end(bar_, 12);
    gtk_widget_set_margin_bottom(bar_, 12);
    // The window's own colours, light or dark with the desktop (theme.hpp).
    gtk_style_context_add_class(gtk_widget_get_style_context(bar_), "background");
    name_for_assistive_technologies(bar_, tr("Downloads"));
    gtk_widget_set_tooltip_text(close_, tr("Close"));
    name_for_assistive_technologies(close_, tr("Close"));
    gtk_button_set_relief(GTK_BUTTON(close_), GTK_RELIEF_NONE);
    gtk_widget_set_valign(close_, GTK_ALIGN_START);
    GtkWidget* layout = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(layout), 8);
    gtk_box_pack_start(GTK_BOX(layout), rows_, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(layout), close_, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(bar_), layout);
    // Makes the row box and the close button visible inside the still hidden panel, so that
    // showing bar_ alone is enough later.
    gtk_widget_show_all(layout);
    // A gtk_widget_show_all() on the window would otherwise reveal the panel before it has a row.
    gtk_widget_set_no_show_all(bar_, TRUE);
    gtk_widget_hide(bar_);
    connections_.emplace_back(close_, "clicked", G_CALLBACK(&DownloadBar::on_close), this);
    // GTK passes a key press from the focused widget up through its parents until one handles it,
    // so Escape on a button in the bar arrives here.
    connections_.emplace_back(bar_, "key-press-event", G_CALLBACK(&DownloadBar::on_key), this);
}

DownloadBar::Row DownloadBar::add(std::string_view name) {
    // Numbers count up from 1 and are not handed out again, so a number kept after its row was
    // dropped finds nothing rather than another download's row.
    const Row id = next_++;
    const std::string text(name);
    Line line{.id = id,
              .box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8),
              .name = gtk_label_new(isolated(text).c_str()),
              .progress = gtk_progress_bar_new(),
              .status = gtk_label_new(nullptr),
              .cancel = gtk_button_new_with_label(tr("Cancel")),
              .open = gtk_button_new_with_label(tr("Open")),
              .show = gtk_button_new_with_label(tr("Show in folder")),
              .running = true,
              .file = {},
              .connections = {}};
    // An ellipsis in the middle leaves both the start of a long name and its extension readable.
    gtk_label_set_ellipsize(GTK_LABEL(line.name), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_max_width_chars(GTK_LABEL(line.name), 40);
    gtk_label_set_xalign(GTK_LABEL(line.name), 0);
    gtk_widget_set_valign(line.progress, GTK_ALIGN_CENTER);
    gtk_widget_set_size_request(line.progress, 120, -1);
    // Assistive technologies get the plain name, without the isolate characters the label carries.
    name_for_assistive_technologies(line.progress, text);
    name_for_assistive_technologies(line.name, text);
    gtk_label_set_line_wrap(GTK_LABEL(line.status), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(line.status), 40);
    gtk_box_pack_start(GTK_BOX(line.box), line.name, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(line.box), line.progress, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(line.box), line.status, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(line.box), line.cancel, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(line.box), line.open, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(line.box), line.show, FALSE, FALSE, 0);
    // The number itself is stored in the pointer, so there is nothing to allocate or free.
    for (GtkWidget* button : {line.cancel, line.open, line.show})
        g_object_set_data(G_OBJECT(button), row_key, reinterpret_cast<gpointer>(id));
    line.connections.emplace_back(line.cancel, "clicked", G_CALLBACK(&DownloadBar::on_cancel),
                                  this);
    line.connections.emplace_back(line.open, "clicked", G_CALLBACK(&DownloadBar::on_open), this);
    line.connections.emplace_back(line.show, "clicked", G_CALLBACK(&DownloadBar::on_show), this);
    // Widgets start hidden in GTK 3: the status, Open and Show in folder stay so until saved(),
    // failed() or on_open() shows them.
    gtk_widget_show(line.box);
    gtk_widget_show(line.name);
    gtk_widget_show(line.progress);
    gtk_widget_show(line.cancel);
    gtk_box_pack_start(GTK_BOX(rows_), line.box, FALSE, FALSE, 0);
    lines_.push_back(std::move(line));
    gtk_widget_show(bar_);
    return id;
}

// The pointer holds until a row is erased, so callers must not use it after drop_finished().
DownloadBar::Line* DownloadBar::find(Row row) {
    for (Line& line : lines_)
        if (line.id == row) return &line;
    return nullptr;
}

void DownloadBar::progress(Row row, double fraction) {
    if (Line* line = find(row)) {
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(line->progress), fraction);
    }
}

// Callers show the row's result buttons first: the choice of the next focus below depends on
// whether Open is visible. After a failure, or for a file that may not be opened, the focus goes
// to the bar's close button.
void DownloadBar::finish(Line& line) {
    line.running = false;
    gtk_widget_hide(line.progress);
    // The focus on Cancel moves to the row's next button rather than leave the bar.
    const bool had_focus = gtk_widget_has_focus(line.cancel);
    // Hiding a widget takes its focus away, which is why the focus was read before this.
    gtk_widget_hide(line.cancel);
    if (had_focus) gtk_widget_grab_focus(gtk_widget_get_visible(line.open) ? line.open : close_);
}

// The oldest finished rows beyond most_finished go, with what they kept.
void DownloadBar::drop_finished() {
    // Rows stand in the order of add(), so the walk from the front meets the oldest first. With
    // row 1 running and rows 2 to 6 finished, the count is 5: row 1 is skipped, row 2 is erased,
    // the count reaches 4 and the loop ends.
    std::size_t finished = 0;
    for (const Line& line : lines_)
        finished += line.running ? 0 : 1;
    for (auto it = lines_.begin(); finished > most_finished && it != lines_.end();) {
        if (it->running) {
            ++it;
            continue;
        }
        // The handlers are disconnected while the buttons still exist; destroying the box then
        // takes its children with it.
        it->connections.clear();
        gtk_widget_destroy(it->box);
        it = lines_.erase(it);
        --finished;
    }
}

void DownloadBar::saved(Row row, std::string_view name, std::filesystem::path file, bool may_open) {
    Line* line = find(row);
    if (line == nullptr) return;
    const std::string text(name);
    gtk_label_set_text(GTK_LABEL(line->name), isolated(text).c_str());
    name_for_assistive_technologies(line->name, text);
    line->file = std::move(file);
    // Shown before finish(), which may hand the focus to it.
    if (may_open) gtk_widget_show(line->open);
    gtk_widget_show(line->show);
    finish(*line);
    drop_finished();
}

void DownloadBar::failed(Row row, std::string_view words) {
    Line* line = find(row);
    if (line == nullptr) return;
    const std::string text(words);
    // The row's file stays empty, so on_open() and on_show() have nothing to act on for a failed
    // download.
    gtk_label_set_text(GTK_LABEL(line->status), text.c_str());
    gtk_widget_show(line->status);
    finish(*line);
    drop_finished();
}

void DownloadBar::focus() {
    if (lines_.empty()) return;
    gtk_widget_show(bar_);
    const Line& latest = lines_.back();
    // The visible buttons tell the row's state: Cancel while it runs, Open or Show in folder once
    // saved, none of them after a failure.
    if (gtk_widget_get_visible(latest.cancel)) {
        gtk_widget_grab_focus(latest.cancel);
    } else if (gtk_widget_get_visible(latest.open)) {
        gtk_widget_grab_focus(latest.open);
    } else if (gtk_widget_get_visible(latest.show)) {
        gtk_widget_grab_focus(latest.show);
    } else {
        gtk_widget_grab_focus(close_);
    }
}

// Only hides the panel: rows and running downloads are left alone, and the next add() or focus()
// shows it again. The focus is looked up before hiding, and the page gets it only if it was inside
// the bar, so closing does not pull it from another widget.
void DownloadBar::close() {
    const bool had_focus = gtk_widget_get_visible(bar_) && [this] {
        GtkWidget* top = gtk_widget_get_toplevel(bar_);
        GtkWidget* focused = GTK_IS_WINDOW(top) ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
        return focused != nullptr && gtk_widget_is_ancestor(focused, bar_);
    }();
    gtk_widget_hide(bar_);
    if (had_focus) gtk_widget_grab_focus(page_);
}

void DownloadBar::on_open(GtkButton* button, gpointer data) {
    auto* self = static_cast<DownloadBar*>(data);
    const auto row = reinterpret_cast<Row>(g_object_get_data(G_OBJECT(button), row_key));
    const Line* line = self->find(row);
    if (line == nullptr || line->file.empty() || !self->actions_.open) return;
    // The row stays as it is when no program is found, with the reason beside its buttons, so Show
    // in folder remains usable.
    if (!self->actions_.open(line->file)) {
        gtk_label_set_text(GTK_LABEL(line->status), tr("No program to open this file was found."));
        gtk_widget_show(line->status);
    }
}

void DownloadBar::on_show(GtkButton* button, gpointer data) {
    auto* self = static_cast<DownloadBar*>(data);
    const auto row = reinterpret_cast<Row>(g_object_get_data(G_OBJECT(button), row_key));
    const Line* line = self->find(row);
    if (line != nullptr && !line->file.empty() && self->actions_.show_in_folder)
        self->actions_.show_in_folder(line->file);
}

void DownloadBar::on_cancel(GtkButton* button, gpointer data) {
    auto* self = static_cast<DownloadBar*>(data);
    const auto row = reinterpret_cast<Row>(g_object_get_data(G_OBJECT(button), row_key));
    const Line* line = self->find(row);
    // The row is not changed here; it keeps running until the owner reports the outcome through
    // failed() or saved(). A click that comes after that is ignored.
    if (line != nullptr && line->running && self->actions_.cancel) self->actions_.cancel(row);
}

void DownloadBar::on_close(GtkButton*, gpointer data) {
    static_cast<DownloadBar*>(data)->close();
}

gboolean DownloadBar::on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    // Other keys go on to GTK's own handling, so Tab and Enter keep working on the buttons.
    if (event->keyval != GDK_KEY_Escape) return FALSE;
    static_cast<DownloadBar*>(data)->close();
    return TRUE;
}

}  // namespace qv::shell::gtk
