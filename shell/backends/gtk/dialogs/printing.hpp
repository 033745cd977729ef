// Printing a window's page: the print dialog is a modal dialog of the window, never a
// window of its own, and there is one at a time, whoever asks for it (the user's key or
// the page). A document printed to a file is the user's: it gets the umask the program
// was started with, not the one of the private profile.
#pragma once

#include <gtk/gtk.h>
#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <memory>

namespace qv::shell::gtk {

// Copies share one window's dialog.
class PrintDialog {
  public:
    PrintDialog(GtkWindow* window, mode_t user_umask);

    // Whether the window's print dialog is open.
    [[nodiscard]] bool is_open() const noexcept { return *open_; }

    // Shows the print dialog for the page of `view`, unless one is open, and prints what
    // the user chooses. For the user's own request (a key or a menu); it asks no gesture.
    void print_page(WebKitWebView* view) const;

    // Runs `operation`'s dialog the same way.
    void run(WebKitPrintOperation* operation) const;

  private:
    GtkWindow* window_;
    mode_t user_umask_;
    std::shared_ptr<bool> open_;
};

}  // namespace qv::shell::gtk
