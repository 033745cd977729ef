// The settings that a machine's owner can impose on WebView2 environment creation, read as
// Microsoft documents them for CreateCoreWebView2EnvironmentWithOptions:
//  - the process environment first: WEBVIEW2_BROWSER_EXECUTABLE_FOLDER,
//    WEBVIEW2_USER_DATA_FOLDER, WEBVIEW2_CHANNEL_SEARCH_KIND, WEBVIEW2_RELEASE_CHANNELS and
//    the older WEBVIEW2_RELEASE_CHANNEL_PREFERENCE;
//  - then the policies, Software\Policies\Microsoft\Edge\WebView2\<setting>, machine before
//    user, each with the value named after the executable's file name, then "*" (never
//    for the user data folder, which one folder for every program would break).
// A value that is present overrides what the program asked for; each setting on its own.
// The policy keys are writable by administrators only; the environment is the user's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "loader/runtime_search.hpp"
#include "loader/system_access.hpp"

namespace qv::shell::win32::loader {

struct Overrides {
    std::optional<std::wstring> browser_folder;  // as given: absolute or program-relative
    std::optional<std::wstring> user_data_folder;
    std::optional<SearchKind> search_kind;
    std::optional<std::uint32_t> channels;  // Channel bits
};

[[nodiscard]] Overrides read_overrides(const Environment& environment, const Registry& registry,
                                       std::wstring_view program_file_name);

// "0,2": a comma-separated list of channel numbers (0 WebView2 Runtime, 1 Beta, 2 Dev,
// 3 Canary); an entry that is not one of them counts as 0.
[[nodiscard]] std::uint32_t parse_channel_list(std::wstring_view text);

// A drive-absolute or UNC folder as it is; anything else relative to the program's folder.
[[nodiscard]] std::wstring resolve_browser_folder(std::wstring_view folder,
                                                  std::wstring_view program_folder);

}  // namespace qv::shell::win32::loader
