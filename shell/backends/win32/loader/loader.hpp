// This backend's own WebView2 loader: finds the runtime (runtime_search.hpp, overrides.hpp)
// and starts it through the entry point its DLL exports, behaving as Microsoft's loader
// does towards the runtime and the application. No loader DLL ships with us.
#pragma once

#include <windows.h>

#include <string>

#include "qv/expected.hpp"
#include "webview2/abi.hpp"

namespace qv::shell::win32::loader {

// Like GetAvailableCoreWebView2BrowserVersionString with no browser folder: the version
// of the runtime that would be used, or HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).
[[nodiscard]] qv::expected<std::wstring, HRESULT> available_browser_version();

// Like CreateCoreWebView2EnvironmentWithOptions with no browser folder. `user_data_folder`
// may be null. Completion is reported to `handler` on this thread, through its message
// queue. A failed start, reported by the return value or by the completion, is tried once
// more; the application sees the second outcome only.
//
// The runtime's DLL is released right after its entry point returns when it exports
// DllCanUnloadNow (a runtime keeps itself loaded as long as it needs to); otherwise it
// stays loaded for the rest of the process.
[[nodiscard]] HRESULT create_environment(
    const wchar_t* user_data_folder, webview2::ICoreWebView2EnvironmentOptions* options,
    webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace qv::shell::win32::loader
