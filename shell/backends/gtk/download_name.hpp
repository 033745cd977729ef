// The name a download is saved under, from what the response suggests: a plain file name
// of the Downloads folder, whatever a page or server sends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::shell::gtk {

// `suggested` cleaned: path separators become "_", control and text-direction characters
// go, runs of dots become one, no dot or blank at the start, no dot or blank at the end,
// at most `max_bytes` bytes (cut at a character, keeping a short extension). An empty
// name, one that is not UTF-8 or one that cleans to nothing falls back to the last path
// segment of `address` (percent-decoded), cleaned alike, then to "download".
[[nodiscard]] std::string clean_download_name(std::string_view suggested, std::string_view address,
                                              std::size_t max_bytes);

// The n-th name tried when `name` is taken: "report.csv", "report (1).csv", "report (2).csv".
[[nodiscard]] std::string numbered_name(std::string_view name, unsigned n);

// Bytes numbered_name() may add to a name.
inline constexpr std::size_t number_room = 8;

}  // namespace qv::shell::gtk
