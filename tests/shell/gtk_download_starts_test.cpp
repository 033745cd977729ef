// Which downloads of a window may go on, against what the window reported of the
// navigations before them: each case is a sequence of events and the verdict of its last.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "download_starts.hpp"

namespace qv::shell::gtk {
namespace {

constexpr std::int64_t second = 1'000'000;

// Steps, each "<event> <address>" at a time "+<seconds>" after the one before:
//   "top a", "user a", "other a"  a navigation to a, started so
//   "page a"                      a response for a that is no download
//   "top-response a"              a top-level response for a that becomes a download
//   "frame-response a"            a frame's, that would (its verdict)
//   "download a"                  a download of a starts (its verdict)
//   "flood n"                     n other navigations to addresses of their own
// The verdict of the last step that has one.
bool play(const std::vector<std::string>& steps) {
    DownloadStarts starts;
    std::int64_t now = 100 * second;
    bool verdict = false;
    for (const std::string& step : steps) {
        std::istringstream words(step);
        std::string event;
        std::string address;
        std::string later;
        words >> event >> address >> later;
        if (!later.empty()) now += std::stoll(later.substr(1)) * second;
        if (event == "top") {
            starts.navigation(address, DownloadStarter::top_document, now);
        } else if (event == "user") {
            starts.navigation(address, DownloadStarter::user_in_frame, now);
        } else if (event == "other") {
            starts.navigation(address, DownloadStarter::other, now);
        } else if (event == "page") {
            starts.forget(address, now);
        } else if (event == "top-response") {
            starts.top_level_response(address, now);
        } else if (event == "frame-response") {
            verdict = starts.frame_response(address, now);
        } else if (event == "download") {
            verdict = starts.download(address, now);
        } else if (event == "flood") {
            for (int i = 0; i < std::stoi(address); ++i)
                starts.navigation("https://f.test/" + std::to_string(i), DownloadStarter::other,
                                  now);
        } else {
            ADD_FAILURE() << "unknown step " << step;
        }
    }
    return verdict;
}

TEST(DownloadStarts, FramesDownloadOnlyWhatTheUserStartedInThem) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        bool allowed;
    };
    const Case cases[] = {
        // Responses that become downloads.
        {"a frame's, the user's input in it", {"user a", "frame-response a", "download a"}, true},
        {"a frame's response, the user's input in it", {"user a", "frame-response a"}, true},
        {"a frame's on its own", {"other a", "frame-response a"}, false},
        {"a frame's with the top-level document's facts", {"top a", "frame-response a"}, false},
        {"a frame's with no navigation seen", {"frame-response a"}, false},
        {"the latest navigation to an address counts",
         {"user a", "other a", "frame-response a"},
         false},
        {"a top-level one, whoever started it", {"other a", "top-response a", "download a"}, true},
        // Links with a download attribute: no response.
        {"a frame's link, clicked by the user", {"user a", "download a"}, true},
        {"a frame's link, clicked by its script", {"other a", "download a"}, false},
        {"the top-level document's link", {"top a", "download a"}, true},
        {"an answer is used once",
         {"user a", "frame-response a", "download a", "download a"},
         true},
        {"a page that was no download leaves nothing", {"other a", "page a", "download a"}, true},
        // Downloads no navigation asked for: the context menu's.
        {"the user's from the context menu", {"download a"}, true},
        {"a frame's link crowded out by a flood", {"other a", "flood 300", "download a"}, false},
        {"the flood's blindness wears off", {"flood 300", "other b +11", "download a +11"}, true},
        {"a frame's link among a few others", {"other a", "flood 20", "download a"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(play(c.steps), c.allowed) << c.name;
    }
}

}  // namespace
}  // namespace qv::shell::gtk
