// The download bar: a panel over the bottom of the page, like the find bar an overlay,
// with a row for each of the latest downloads: its name and progress, then "Open" and
// "Show in folder", or what went wrong in words. Its buttons take the keyboard focus
// (focus()); Escape or its close button closes it and gives the focus back to the page.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <string_view>
#include <vector>

#include "signal_connection.hpp"

namespace qv::shell::gtk {

class DownloadBar {
  public:
    using Row = std::size_t;
    struct Actions {
        std::function<void(Row)> open;
        std::function<void(Row)> show_in_folder;
    };

    DownloadBar(GtkWidget* page, Actions actions);
    DownloadBar(const DownloadBar&) = delete;
    DownloadBar& operator=(const DownloadBar&) = delete;

    // The bar's widget, for the window to lay over the page; the window's container owns it.
    [[nodiscard]] GtkWidget* widget() const noexcept { return bar_; }

    // A new row, shown at once (the bar opens without taking the focus).
    Row add(std::string_view name);
    void progress(Row row, double fraction);
    void saved(Row row, std::string_view name);
    void failed(Row row, std::string_view words);
    // Opens the bar, if it has rows, with the focus on its latest row.
    void focus();
    void close();

  private:
    struct Line {
        Row id;
        GtkWidget* box;
        GtkWidget* name;
        GtkWidget* progress;
        GtkWidget* status;
        GtkWidget* open;
        GtkWidget* show;
        std::vector<SignalConnection> connections;
    };

    Line* find(Row row);

    static void on_open(GtkButton* button, gpointer self);
    static void on_show(GtkButton* button, gpointer self);
    static void on_close(GtkButton*, gpointer self);
    static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self);

    GtkWidget* page_;
    Actions actions_;
    GtkWidget* bar_;
    GtkWidget* rows_;
    GtkWidget* close_;
    std::deque<Line> lines_;
    Row next_ = 1;
    std::vector<SignalConnection> connections_;
};

}  // namespace qv::shell::gtk
