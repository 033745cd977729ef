// "QUARVEL is not responding": a task dialog modal to the window, with Wait and Reload.
// A task dialog is the system's own: keyboard and screen readers reach it as any Windows
// dialog, and it draws in the system's look. The Windows edition has no catalogue of
// translations for its own words, so they are English, as the missing-runtime dialog's.
#pragma once

#include <windows.h>

#include <functional>

namespace qv::shell::win32 {

enum class NotRespondingChoice {
    wait,
    reload,
    // Closed without the user's choice: `close_now` turned true, or the window went.
    dismissed,
};

// Shows the dialog and returns when it has closed. `close_now` is asked several times a
// second while it is open. Runs a modal message loop: never call it from inside a
// WebView2 event handler.
NotRespondingChoice show_not_responding_dialog(HWND owner, const std::function<bool()>& close_now);

}  // namespace qv::shell::win32
