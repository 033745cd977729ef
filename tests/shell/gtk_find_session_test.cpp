// The find bar's count against the order in which the engine answers: each case is what
// the user does and what the engine answers, in the order they happen, and the label the
// bar then shows.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "find/find_session.hpp"

namespace qv::shell::gtk {
namespace {

// Records what the session asks of the engine.
class RecordingEngine final : public FindEngine {
  public:
    void search(const std::string& text) override { calls.push_back("search " + text); }
    void next() override { calls.push_back("next"); }
    void previous() override { calls.push_back("previous"); }
    void finish() override { calls.push_back("finish"); }
    std::vector<std::string> calls;
};

// Steps: "type <text>" (the entry's whole text; "type" alone empties it), "next", "previous",
// "close", "page" (a new document), "click", "found <n>", "found all" (past the cap),
// "missing" (not found).
void play(FindSession& session, const std::vector<std::string>& steps) {
    for (const std::string& step : steps) {
        std::istringstream words(step);
        std::string verb;
        std::string arg;
        words >> verb >> arg;
        if (verb == "type") {
            session.search(arg);
        } else if (verb == "next" || verb == "previous") {
            (void)session.step(verb == "next");
        } else if (verb == "close") {
            session.close();
        } else if (verb == "page") {
            session.page_changed();
        } else if (verb == "click") {
            session.position_lost();
        } else if (verb == "found") {
            (void)session.answered(arg == "all" ? std::numeric_limits<unsigned>::max()
                                                : static_cast<unsigned>(std::stoul(arg)));
        } else if (verb == "missing") {
            (void)session.answered(std::nullopt);
        } else {
            FAIL() << "unknown step " << step;
        }
    }
}

TEST(FindSession, LabelFollowsTheSearchShownNow) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        const char* label;
    };
    const Case cases[] = {
        {"a search's count", {"type a", "found 3"}, "1 of 3"},
        {"steps wrap both ways",
         {"type a", "found 3", "next", "next", "next", "found 1", "found 1", "found 1"},
         "1 of 3"},
        {"previous from the first is the last",
         {"type a", "found 3", "previous", "found 1"},
         "3 of 3"},
        {"a cleared search's late count is dropped",
         {"type a", "type", "type b", "found 7", "found 2"},
         "1 of 2"},
        {"cleared and nothing typed since", {"type a", "type", "found 7"}, ""},
        {"a closed search's late count is dropped",
         {"type a", "close", "type b", "found 7", "found 2"},
         "1 of 2"},
        {"typing on: only the last text counts",
         {"type a", "type ab", "type abc", "found 9", "found 6", "found 4"},
         "1 of 4"},
        {"a late not-found of the cleared search",
         {"type x", "type", "type b", "missing", "found 2"},
         "1 of 2"},
        {"a step of the cleared search answers late",
         {"type a", "found 5", "next", "type", "type b", "found 1", "found 2"},
         "1 of 2"},
        {"closed and opened again: a step searches afresh",
         {"type a", "found 3", "next", "found 1", "close", "next", "found 3"},
         "1 of 3"},
        {"closed", {"type a", "found 3", "close"}, ""},
        {"not found", {"type zz", "missing"}, "No matches"},
        {"past the cap", {"type e", "found all", "next", "found 1"}, "More than 1000 matches"},
        {"a click forgets the position",
         {"type a", "found 3", "next", "found 1", "click"},
         "3 matches"},
        {"one match", {"type a", "found 1", "click"}, "1 match"},
        {"a count before any search is ignored", {"found 4"}, ""},
        {"waiting for the count", {"type a"}, ""},
        {"answers lost with the old document",
         {"type a", "next", "next", "page", "type a", "found 6"},
         "1 of 6"},
    };
    for (const Case& c : cases) {
        RecordingEngine engine;
        FindSession session(engine);
        play(session, c.steps);
        EXPECT_EQ(session.label(), c.label) << c.name;
    }
}

// A key held down on a page slower than the key's repeat: the engine gets no more steps
// than the session can pair answers with, and the count stays the engine's.
TEST(FindSession, HeldKeyQueuesAtMostTheLimit) {
    RecordingEngine engine;
    FindSession session(engine);
    play(session, {"type a", "found 5"});
    for (std::size_t i = 0; i < 3 * FindSession::max_waiting; ++i)
        (void)session.step(true);
    std::size_t sent = 0;
    for (const std::string& call : engine.calls)
        sent += call == "next" ? 1 : 0;
    EXPECT_EQ(sent, FindSession::max_waiting);
    for (std::size_t i = 0; i < sent; ++i)
        (void)session.answered(1);
    EXPECT_EQ(session.label(), std::to_string(FindSession::max_waiting % 5 + 1) + " of 5");
    // Answered: steps go out again.
    EXPECT_TRUE(session.step(true));
    EXPECT_EQ(engine.calls.back(), "next");
}

TEST(FindSession, EmptyEndsTheSearchClosedSearchesAgain) {
    RecordingEngine engine;
    FindSession session(engine);
    EXPECT_FALSE(session.step(true));  // nothing to step in: the bar opens instead
    play(session, {"type a", "type"});
    EXPECT_FALSE(session.step(false));
    play(session, {"type b", "close", "next"});
    EXPECT_EQ(engine.calls,
              (std::vector<std::string>{"search a", "finish", "search b", "finish", "search b"}));
}

}  // namespace
}  // namespace qv::shell::gtk
