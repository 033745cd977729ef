// Finding the WebView2 runtime that environment creation would start, the way Microsoft's
// loader does (its behaviour, measured under Wine, is the reference; the code is ours).
//
// 1. Overrides (overrides.hpp) may name a browser folder outright; then only that folder's
//    EBWebView\x64\EmbeddedBrowserWebView.dll counts, as a fixed-version runtime.
// 2. Otherwise the release channels in the search set are tried in order: WebView2
//    Runtime, Beta, Dev, Canary, Internal (the reverse for the least-stable-first search);
//    the internal channel only when every public channel is in the set.
//    For each: Software\Microsoft\EdgeUpdate\ClientState\{channel GUID}, value
//    "EBWebView" (the version folder), in the machine's hive first, then the user's;
//    32-bit view. A per-machine runtime therefore wins over a per-user one of any version.
// A folder counts when its name is a version of three or four numbers, at least
// 86.0.616.0 (the oldest runtime with this entry point), and the DLL exists in it. A
// value ending in a separator names no version and does not count. The version key that
// installers write (Clients\{GUID} "pv") plays no part: a runtime is found through its
// folder only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "loader/system_access.hpp"

namespace qv::shell::win32::loader {

using Version = std::array<unsigned, 4>;

// "a.b.c.d" or "a.b.c" (then d = 0), decimal parts.
[[nodiscard]] std::optional<Version> parse_version(std::wstring_view text);

// Bits as in COREWEBVIEW2_RELEASE_CHANNELS, plus the internal channel.
enum class Channel : std::uint32_t {
    stable = 0x1,
    beta = 0x2,
    dev = 0x4,
    canary = 0x8,
    internal = 0x10,
};
inline constexpr std::uint32_t all_channels = 0x1F;

enum class SearchKind { most_stable, least_stable };

struct SearchOrder {
    SearchKind kind = SearchKind::most_stable;
    std::uint32_t channels = all_channels;
};

struct InstalledRuntime {
    std::wstring folder;    // the version folder
    std::wstring dll_path;  // folder + \EBWebView\x64\EmbeddedBrowserWebView.dll
    std::wstring version;   // the folder's name
    Channel channel = Channel::stable;
};

[[nodiscard]] std::optional<InstalledRuntime> find_installed_runtime(const Registry& registry,
                                                                     const FileSystem& files,
                                                                     SearchOrder order = {});

// The runtime DLL inside a browser (version) folder.
[[nodiscard]] std::wstring runtime_dll_in(std::wstring_view folder);

// What GetAvailableCoreWebView2BrowserVersionString reports: the version, followed by
// a blank and the channel's name in lower case for a channel other than the WebView2
// Runtime ("138.0.3351.48 beta").
[[nodiscard]] std::wstring browser_version_string(const InstalledRuntime& runtime);

}  // namespace qv::shell::win32::loader
