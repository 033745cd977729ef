// Run by the installer: exit status 0 when the program would find a WebView2 runtime at its
// start, 1 when it would show the missing-runtime dialog. The same search as the program's
// (loader::available_browser_version), so the installer never skips the runtime's
// installation on a machine where the program could not start.
#include <windows.h>

#include "loader/loader.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return qv::shell::win32::loader::available_browser_version() ? 0 : 1;
}
