// Which downloads of a window may go on, against what the window reported of the
// navigations before them: each case is a sequence of events and the verdict of its last.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "downloads/download_starts.hpp"

namespace qv::shell::gtk {
namespace {

constexpr std::int64_t second = 1'000'000;

// Steps, each "<event> <address>" at a time "+<seconds>" after the one before:
//   "top a", "user a", "other a"  a navigation to a, started so ("top a #3": carrying the
//                                 user's act number 3 in the top-level document)
//   "page a"                      a response for a that is no download
//   "top-response a"              a top-level response for a that becomes a download
//   "frame-response a"            a frame's, that would (its verdict)
//   "download a"                  a download of a starts (its verdict: any kind but
//                                 refused; "download a top #3": of that kind and act)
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
        std::vector<std::string> rest;
        words >> event >> address;
        for (std::string word; words >> word;)
            rest.push_back(word);
        UserAct act = 0;
        std::string kind;
        for (const std::string& word : rest) {
            if (word.starts_with("+")) now += std::stoll(word.substr(1)) * second;
            if (word.starts_with("#")) act = std::stoull(word.substr(1));
            if (word == "top" || word == "frame" || word == "user") kind = word;
        }
        if (event == "top") {
            starts.navigation(address, DownloadStarter::top_document, act, now);
        } else if (event == "user") {
            starts.navigation(address, DownloadStarter::user_in_frame, act, now);
        } else if (event == "other") {
            starts.navigation(address, DownloadStarter::other, act, now);
        } else if (event == "page") {
            starts.forget(address, now);
        } else if (event == "top-response") {
            starts.top_level_response(address, now);
        } else if (event == "frame-response") {
            verdict = starts.frame_response(address, now);
        } else if (event == "download") {
            const DownloadStart start = starts.download(address, now);
            verdict = start.kind != DownloadKind::refused;
            if (kind == "top") {
                verdict = start.kind == DownloadKind::top_level && start.act == act;
            } else if (kind == "frame") {
                verdict = start.kind == DownloadKind::frames;
            } else if (kind == "user") {
                verdict = start.kind == DownloadKind::users_own;
            }
        } else if (event == "flood") {
            for (int i = 0; i < std::stoi(address); ++i)
                starts.navigation("https://f.test/" + std::to_string(i), DownloadStarter::other, 0,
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
        // What each is, for the page's count.
        {"the top-level document's link carries its act", {"top a #3", "download a top #3"}, true},
        {"a top-level response carries the act",
         {"top a #3", "top-response a", "download a top #3"},
         true},
        {"a frame that navigates the window carries none",
         {"user a #3", "top-response a", "download a top #0"},
         true},
        {"a frame's is a frame's", {"user a", "frame-response a", "download a frame"}, true},
        {"the context menu's is the user's", {"download a user"}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(play(c.steps), c.allowed) << c.name;
    }
}

// A top-level document's downloads: each case is the page's downloads in order, each with
// the user's act it carries (0: none) and the verdict expected, and the user's answers.
TEST(PageDownloads, OneWithoutTheUserThenAsks) {
    using Verdict = PageDownloads::Verdict;
    struct Step {
        const char* what;  // "download", "allow", "block", "new page"
        UserAct act;
        Verdict verdict;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"one without the user, then asks, then waits for the answer",
         {{"download", 0, Verdict::go},
          {"download", 0, Verdict::ask},
          {"download", 0, Verdict::wait}}},
        {"allowed: the page downloads on",
         {{"download", 0, Verdict::go},
          {"download", 0, Verdict::ask},
          {"allow", 0, Verdict::go},
          {"download", 0, Verdict::go},
          {"download", 0, Verdict::go}}},
        {"blocked: nothing more without the user",
         {{"download", 0, Verdict::go},
          {"download", 0, Verdict::ask},
          {"block", 0, Verdict::go},
          {"download", 0, Verdict::refuse},
          {"download", 5, Verdict::go},
          {"download", 5, Verdict::refuse}}},
        {"each act of the user starts one download",
         {{"download", 1, Verdict::go},
          {"download", 2, Verdict::go},
          {"download", 3, Verdict::go}}},
        {"an act is used up by the download it starts",
         {{"download", 1, Verdict::go},
          {"download", 1, Verdict::go},
          {"download", 1, Verdict::ask}}},
        {"the one without the user is kept past acts",
         {{"download", 1, Verdict::go},
          {"download", 2, Verdict::go},
          {"download", 0, Verdict::go},
          {"download", 0, Verdict::ask}}},
        {"an act while asking downloads at once",
         {{"download", 0, Verdict::go},
          {"download", 0, Verdict::ask},
          {"download", 4, Verdict::go},
          {"download", 0, Verdict::wait}}},
        {"an answer nobody asked for changes nothing",
         {{"allow", 0, Verdict::go}, {"download", 0, Verdict::go}, {"download", 0, Verdict::ask}}},
        {"a new page starts afresh",
         {{"download", 0, Verdict::go},
          {"download", 0, Verdict::ask},
          {"block", 0, Verdict::go},
          {"new page", 0, Verdict::go},
          {"download", 0, Verdict::go},
          {"download", 0, Verdict::ask}}},
        {"an answer for the old page does not reach the new one",
         {{"download", 0, Verdict::go},
          {"download", 0, Verdict::ask},
          {"new page", 0, Verdict::go},
          {"allow", 0, Verdict::go},
          {"download", 0, Verdict::go},
          {"download", 0, Verdict::ask}}},
    };
    for (const Case& c : cases) {
        PageDownloads page;
        int index = 0;
        for (const Step& step : c.steps) {
            const std::string what = step.what;
            if (what == "download") {
                EXPECT_EQ(page.download(step.act), step.verdict) << c.name << ", step " << index;
            } else if (what == "allow" || what == "block") {
                page.answered(what == "allow");
            } else {
                page.new_page();
            }
            ++index;
        }
    }
}

}  // namespace
}  // namespace qv::shell::gtk
