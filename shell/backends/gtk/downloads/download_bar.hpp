// The download bar: a panel over the bottom of the page, like the find bar an overlay,
// with a row for each running download and the latest finished ones: its name and
// progress with "Cancel" while it runs, then "Open" (not for a file that runs code when
// opened) and "Show in folder", or what went wrong in words. Its buttons take the keyboard
// focus (focus()); Escape or its close button closes it and gives the focus back to the
// page. A row keeps what its buttons need; the downloads keep nothing of a finished one.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "support/signal_connection.hpp"

namespace qv::shell::gtk {

class DownloadBar {
  public:
    using Row = std::size_t;
    struct Actions {
        // False when no program opened it.
        std::function<bool(const std::filesystem::path&)> open;
        std::function<void(const std::filesystem::path&)> show_in_folder;
        std::function<void(Row)> cancel;
    };
    // Finished rows kept: a page that starts many downloads does not grow the bar over the
    // window. Running rows are never dropped (the downloads bound how many run).
    static constexpr std::size_t most_finished = 4;

    DownloadBar(GtkWidget* page, Actions actions);
    DownloadBar(const DownloadBar&) = delete;
    DownloadBar& operator=(const DownloadBar&) = delete;

    // The bar's widget, for the window to lay over the page; the window's container owns it.
    [[nodiscard]] GtkWidget* widget() const noexcept { return bar_; }

    // A new running row, shown at once (the bar opens without taking the focus).
    Row add(std::string_view name);
    void progress(Row row, double fraction);
    // The row's download is `file`, saved under `name`; `may_open` offers Open.
    void saved(Row row, std::string_view name, std::filesystem::path file, bool may_open);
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
        GtkWidget* cancel;
        GtkWidget* open;
        GtkWidget* show;
        bool running = true;
        std::filesystem::path file;
        std::vector<SignalConnection> connections;
    };

    Line* find(Row row);
    void finish(Line& line);
    void drop_finished();

    static void on_open(GtkButton* button, gpointer self);
    static void on_show(GtkButton* button, gpointer self);
    static void on_cancel(GtkButton* button, gpointer self);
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
