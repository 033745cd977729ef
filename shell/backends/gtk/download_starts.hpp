// Who started the navigations of a window that may turn into downloads, from the moment
// the window judges a navigation until its response comes or its download starts, and
// whether such a download may go on. The engine tells neither the response of a frame
// nor a download which document asked for it, only the address.
//
// A frame's download needs the user's click or key in that frame, carried by its
// navigation (as a frame's hand-off does): a gesture the frame borrowed from input
// elsewhere in the window (a blur handler running inside a click on the application or on
// another frame) is not enough. The top-level document downloads as it navigates. A
// download that no navigation asked for is the user's own (the context menu's "Download
// Linked File"), unless what the window knew of its navigations was crowded out by many
// more: then it is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "held_navigations.hpp"

namespace qv::shell::gtk {

enum class DownloadStarter {
    top_document,   // the top-level document's own navigation
    user_in_frame,  // carries the user's gesture, started by the frame the input landed in
    other,          // a frame on its own, or with a gesture from input elsewhere
    answered,       // its response was judged already and may become a download
};

class DownloadStarts {
  public:
    // Pages start many navigations; what they cost is bounded.
    static constexpr std::size_t max_entries = held::max_entries * 8;
    static constexpr std::size_t max_bytes = held::max_bytes * 4;

    // A navigation to `address` starts (the latest to an address counts). Times are
    // monotonic microseconds.
    void navigation(std::string address, DownloadStarter starter, std::int64_t now);
    // A response that will not become a download came for `address`.
    void forget(std::string_view address, std::int64_t now);
    // A frame's response for `address` would become a download: whether it may. One that
    // may is remembered as answered for the download that follows.
    [[nodiscard]] bool frame_response(std::string_view address, std::int64_t now);
    // A top-level response for `address` becomes a download.
    void top_level_response(std::string_view address, std::int64_t now);
    // A download of `address` starts: whether it may go on.
    [[nodiscard]] bool download(std::string_view address, std::int64_t now);

  private:
    held::Table<DownloadStarter> starts_{max_entries, max_bytes};
    // Until then a download without a navigation may be one whose navigation was crowded
    // out of the table.
    std::int64_t blind_until_ = 0;
};

}  // namespace qv::shell::gtk
