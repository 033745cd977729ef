// Who started the navigations of a window that may turn into downloads, from the moment
// the window judges a navigation until its response comes or its download starts, and
// whether such a download may go on. The engine tells neither the response of a frame
// nor a download which document asked for it, only the address.
//
// A frame's download needs the user's act in that frame (page_authority.hpp), in which it
// started its navigation: an act the frame borrowed from input elsewhere in the window (a
// blur handler running inside a click on the application or on another frame) is not
// enough. The top-level document's downloads (and those of the window's own navigations)
// are judged by PageDownloads. A download that no navigation asked for is the user's own
// (the context menu's "Download Linked File"), unless what the window knew of its
// navigations was crowded out by many more: then it is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "navigation/held_navigations.hpp"
#include "page_authority.hpp"

namespace qv::shell::gtk {

enum class DownloadStarter {
    top_document,   // the top-level document's own navigation, or the window's
    user_in_frame,  // started by the frame the user's input landed in, in that act
    other,          // a frame on its own, or in an act made elsewhere
    answered,       // a frame's response was judged already and may become a download
};

// The user's act (a click, a key) in the top-level document that a navigation carries, by
// its number (UserActivation::number); 0 for none.
using UserAct = std::uint64_t;

// What a download is, by what started it.
enum class DownloadKind {
    users_own,  // no page asked for it: the context menu's
    frames,     // a frame's, which the user started in it
    top_level,  // the top-level document's, or a navigation of the window
    refused,    // a frame's without the user, or unknown
};

struct DownloadStart {
    DownloadKind kind = DownloadKind::refused;
    UserAct act = 0;
};

class DownloadStarts {
  public:
    // Pages start many navigations; what they cost is bounded.
    static constexpr std::size_t max_entries = held::max_entries * 8;
    static constexpr std::size_t max_bytes = held::max_bytes * 4;

    // A navigation to `address` starts (the latest to an address counts), carrying `act`.
    // Times are monotonic microseconds.
    void navigation(std::string address, DownloadStarter starter, UserAct act, std::int64_t now);
    // A response that will not become a download came for `address`.
    void forget(std::string_view address, std::int64_t now);
    // A frame's response for `address` would become a download: whether it may. One that
    // may is remembered as answered for the download that follows.
    [[nodiscard]] bool frame_response(std::string_view address, std::int64_t now);
    // A top-level response for `address` becomes a download.
    void top_level_response(std::string_view address, std::int64_t now);
    // A download of `address` starts: what it is.
    [[nodiscard]] DownloadStart download(std::string_view address, std::int64_t now);

  private:
    struct Started {
        DownloadStarter starter = DownloadStarter::other;
        UserAct act = 0;
    };
    void add(std::string address, Started started, std::int64_t now);

    held::Table<Started> starts_{max_entries, max_bytes};
    // Until then a download without a navigation may be one whose navigation was crowded
    // out of the table.
    std::int64_t blind_until_ = 0;
};

// The downloads a top-level document starts, as the window's rule judges them
// (page_authority.hpp, first and later downloads): each act of the user in it starts one
// download (the act is used up for downloads by it), and the page gets one more without
// any; after that the user is asked whether the page may download several files, and the
// answer holds until the top-level document changes. Downloads that come while the
// question is open wait for its answer.
class PageDownloads {
  public:
    enum class Verdict {
        go,
        ask,     // ask the user; it goes on if they allow
        wait,    // the user is being asked: it goes on if they allow
        refuse,  // the user blocked the page's downloads
    };

    [[nodiscard]] Verdict download(UserAct act);
    // The user's answer to the question asked (false also when it went unanswered).
    void answered(bool allowed);
    // A new top-level document: what the old one was allowed is over.
    void new_page();

  private:
    enum class Answer { none, asking, allowed, blocked };
    UserAct used_act_ = 0;
    bool free_one_used_ = false;
    Answer answer_ = Answer::none;
};

}  // namespace qv::shell::gtk
