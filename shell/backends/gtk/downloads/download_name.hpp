// The name a download is saved under, from what the response suggests: a plain file name
// of the Downloads folder, whatever a page or server sends; and whether a file of that
// name runs code when it is opened.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::shell::gtk {

// `suggested` cleaned: path separators become "_", control and text-direction characters
// go, runs of dots become one, no dot or blank at the start, no dot or blank at the end,
// at most `max_bytes` bytes (cut at a character before its extension, a double one such
// as ".tar.gz" kept whole). An empty name, one that is not UTF-8 or one that cleans to
// nothing falls back to the last path segment of `address` (percent-decoded), cleaned
// alike, then to "download".
[[nodiscard]] std::string clean_download_name(std::string_view suggested, std::string_view address,
                                              std::size_t max_bytes);

// A name every common file system takes, for one that a file system refused: the
// characters Windows file systems (FAT, NTFS, exFAT) forbid become "_", a name that
// Windows reserves ("CON", "lpt1.txt") gets "_" before it, and it is cut to `max_bytes`
// bytes and to 255 UTF-16 units, its extension kept. Empty when nothing is left.
[[nodiscard]] std::string portable_download_name(std::string_view name, std::size_t max_bytes);

// The extension `name` ends with, from its dot: ".csv", a double one (".tar.gz",
// ".svg.gz") when its last is a compression's; empty for none, or one longer than an
// extension is.
[[nodiscard]] std::string_view download_extension(std::string_view name);

// The n-th name tried when `name` is taken: "report.csv", "report (1).csv", "report (2).csv",
// "archive (1).tar.gz".
[[nodiscard]] std::string numbered_name(std::string_view name, unsigned n);

// Bytes numbered_name() may add to a name.
inline constexpr std::size_t number_room = 8;

// A file named `name`, of the content type `content_type` (a MIME type: the server's, or
// what the desktop makes of the file; empty when unknown), runs code when it is opened
// with the desktop's handler: a program, a script, an installer or package, a desktop
// entry, a shortcut, an archive the system runs, a page that runs script in a browser.
[[nodiscard]] bool runs_code_when_opened(std::string_view name, std::string_view content_type);

}  // namespace qv::shell::gtk
