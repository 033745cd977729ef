#include "page_authority.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace qv::shell {
namespace {

using Clock = UserActivation::Clock;
using std::chrono::milliseconds;

// The user's act, as the window's input reports make it, seen from the asking document
// `asking`; the act column's order.
enum class Column { none, in_it, elsewhere, focus_only, expired, consumed };
constexpr std::array columns{Column::none,       Column::in_it,   Column::elsewhere,
                             Column::focus_only, Column::expired, Column::consumed};

constexpr std::string_view asking = "0123456789abcdef0123456789abcdef";
constexpr std::string_view other = "fedcba9876543210fedcba9876543210";

Act act_of(Column column, const DocumentPlace& place) {
    const Clock::time_point start{std::chrono::seconds(100)};
    const DocumentPlace top_place{.depth = 0, .app_origin = true};
    UserActivation activation;
    Clock::time_point now = start + milliseconds(10);
    switch (column) {
        case Column::none:
            break;
        case Column::in_it:
            activation.input(asking, place, start);
            now = start + UserActivation::transient - milliseconds(1);
            break;
        case Column::elsewhere:
            activation.input(other, top_place, start);
            break;
        case Column::focus_only:
            // The input lands elsewhere and moves the focus into or out of the asking
            // document, whose focus or blur handler then asks.
            activation.input(other, top_place, start);
            activation.focus_moved(asking);
            break;
        case Column::expired:
            activation.input(asking, place, start);
            now = start + UserActivation::transient;
            break;
        case Column::consumed:
            activation.input(asking, place, start);
            activation.consume();
            break;
    }
    return activation.act(asking, now);
}

Answer answer_of(char symbol) {
    switch (symbol) {
        case 'a':
            return Answer::allowed;
        case '?':
            return Answer::asks;
        default:
            return Answer::refused;
    }
}

// Document × act × request → allowed (a), asks (?), refused (-). Each string gives the
// answers for the acts in `columns`' order: none, in it, in another document, focus or
// blur only, expired, consumed.
TEST(PageAuthority, WhatEachDocumentMayAskWithWhichAct) {
    struct Row {
        const char* document;
        DocumentPlace place;
        Request request;
        std::string_view answers;
    };
    const DocumentPlace own{.depth = 0, .app_origin = true, .top_origin = true};
    const DocumentPlace foreign_top{.depth = 0, .app_origin = false, .top_origin = true};
    const DocumentPlace app_frame{.depth = 1, .app_origin = true, .top_origin = true};
    const DocumentPlace foreign_frame{.depth = 1, .app_origin = false, .top_origin = false};
    const DocumentPlace nested{
        .depth = 2, .app_origin = true, .top_origin = true, .foreign_ancestor = true};
    const Row rows[] = {
        {"the application's", own, Request::hand_off, "aaaaaa"},
        {"the application's", own, Request::navigate_window, "aaaaaa"},
        {"the application's", own, Request::print, "-?----"},
        {"the application's", own, Request::chooser, "-?----"},
        {"the application's", own, Request::sign_in, "??????"},
        {"the application's", own, Request::clipboard_read, "-?----"},
        {"the application's", own, Request::first_download, "aaaaaa"},
        {"the application's", own, Request::later_download, "?a????"},
        {"the application's", own, Request::permission, "??????"},
        {"the application's", own, Request::notification_permission, "-?----"},
        {"the application's", own, Request::notification, "aaaaaa"},
        {"a foreign top-level", foreign_top, Request::hand_off, "-a----"},
        {"a foreign top-level", foreign_top, Request::navigate_window, "aaaaaa"},
        {"a foreign top-level", foreign_top, Request::print, "-?----"},
        {"a foreign top-level", foreign_top, Request::chooser, "-?----"},
        {"a foreign top-level", foreign_top, Request::sign_in, "??????"},
        {"a foreign top-level", foreign_top, Request::clipboard_read, "-?----"},
        {"a foreign top-level", foreign_top, Request::first_download, "aaaaaa"},
        {"a foreign top-level", foreign_top, Request::later_download, "?a????"},
        {"a foreign top-level", foreign_top, Request::permission, "??????"},
        {"a foreign top-level", foreign_top, Request::notification_permission, "-?----"},
        {"a foreign top-level", foreign_top, Request::notification, "aaaaaa"},
        {"a frame of the application's origin", app_frame, Request::hand_off, "-a----"},
        {"a frame of the application's origin", app_frame, Request::navigate_window, "aaaaaa"},
        {"a frame of the application's origin", app_frame, Request::print, "-?----"},
        {"a frame of the application's origin", app_frame, Request::chooser, "-?----"},
        {"a frame of the application's origin", app_frame, Request::sign_in, "------"},
        {"a frame of the application's origin", app_frame, Request::clipboard_read, "------"},
        {"a frame of the application's origin", app_frame, Request::first_download, "-a----"},
        {"a frame of the application's origin", app_frame, Request::later_download, "-a----"},
        {"a frame of the application's origin", app_frame, Request::permission, "??????"},
        {"a frame of the application's origin", app_frame, Request::notification_permission,
         "-?----"},
        {"a frame of the application's origin", app_frame, Request::notification, "aaaaaa"},
        {"a frame of another origin", foreign_frame, Request::hand_off, "-a----"},
        {"a frame of another origin", foreign_frame, Request::navigate_window, "-a----"},
        {"a frame of another origin", foreign_frame, Request::print, "------"},
        {"a frame of another origin", foreign_frame, Request::chooser, "-?----"},
        {"a frame of another origin", foreign_frame, Request::sign_in, "------"},
        {"a frame of another origin", foreign_frame, Request::clipboard_read, "------"},
        {"a frame of another origin", foreign_frame, Request::first_download, "-a----"},
        {"a frame of another origin", foreign_frame, Request::later_download, "-a----"},
        {"a frame of another origin", foreign_frame, Request::permission, "------"},
        {"a frame of another origin", foreign_frame, Request::notification_permission, "------"},
        {"a frame of another origin", foreign_frame, Request::notification, "------"},
        {"an application frame in a foreign one", nested, Request::hand_off, "-a----"},
        {"an application frame in a foreign one", nested, Request::navigate_window, "-a----"},
        {"an application frame in a foreign one", nested, Request::print, "-?----"},
        {"an application frame in a foreign one", nested, Request::chooser, "-?----"},
        {"an application frame in a foreign one", nested, Request::sign_in, "------"},
        {"an application frame in a foreign one", nested, Request::clipboard_read, "------"},
        {"an application frame in a foreign one", nested, Request::first_download, "-a----"},
        {"an application frame in a foreign one", nested, Request::later_download, "-a----"},
        {"an application frame in a foreign one", nested, Request::permission, "------"},
        {"an application frame in a foreign one", nested, Request::notification_permission,
         "------"},
        {"an application frame in a foreign one", nested, Request::notification, "------"},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(row.answers.size(), columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            SCOPED_TRACE(std::string(row.document) + ", request " +
                         std::to_string(static_cast<int>(row.request)) + ", act column " +
                         std::to_string(i));
            EXPECT_EQ(judge(row.request, row.place, act_of(columns[i], row.place)),
                      answer_of(row.answers[i]));
        }
    }
}

// A request that names no document takes the act of the document the input landed in,
// unless another document's focus moved in it: its handler may be the one asking.
TEST(PageAuthority, AnUnnamedRequestHasNoActOnceAnotherFocusMoved) {
    const DocumentPlace own{.depth = 0, .app_origin = true};
    const Clock::time_point start{std::chrono::seconds(100)};
    UserActivation activation;
    EXPECT_EQ(activation.unnamed_act(start), Act::none);
    activation.input(asking, own, start);
    EXPECT_EQ(activation.unnamed_act(start), Act::fresh);
    activation.focus_moved(asking);  // its own focus
    EXPECT_EQ(activation.unnamed_act(start), Act::fresh);
    activation.focus_moved(other);
    EXPECT_EQ(activation.unnamed_act(start), Act::none);
    activation.input_unnamed();
    activation.input(asking, own, start + milliseconds(100));  // its next input
    EXPECT_EQ(activation.unnamed_act(start + milliseconds(100)), Act::fresh);
    activation.top_changed();
    EXPECT_EQ(activation.unnamed_act(start + milliseconds(100)), Act::none);
}

// A press whose document has not reported it takes the act from the document named last:
// it may have landed where nothing reports, while that one's blur handler asks.
TEST(PageAuthority, AnUnreportedPressLeavesNoDocumentTheAct) {
    const DocumentPlace frame{.depth = 1, .app_origin = false, .top_origin = false};
    const Clock::time_point start{std::chrono::seconds(100)};
    UserActivation activation;
    activation.input(asking, frame, start);
    activation.input_unnamed();
    EXPECT_EQ(activation.act(asking, start), Act::none);
    EXPECT_EQ(activation.unnamed_act(start), Act::none);
    activation.input(asking, frame, start);  // its report comes
    EXPECT_EQ(activation.act(asking, start), Act::fresh);
}

// What one report of a press allowed uses the act up for the press's later reports: a
// dialog opened on pointerdown leaves nothing for mousedown. The next press acts afresh.
TEST(PageAuthority, APressIsOneActHoweverManyReportsItMakes) {
    const DocumentPlace frame{.depth = 1, .app_origin = false, .top_origin = false};
    const Clock::time_point start{std::chrono::seconds(100)};
    UserActivation activation;
    activation.input_unnamed();
    activation.input(asking, frame, start);
    activation.consume();
    activation.input(asking, frame, start + milliseconds(2));
    EXPECT_EQ(activation.act(asking, start + milliseconds(2)), Act::consumed);
    activation.focus_moved(other);
    activation.input(asking, frame, start + milliseconds(3));
    EXPECT_EQ(activation.unnamed_act(start + milliseconds(3)), Act::none);
    activation.input_unnamed();
    activation.input(asking, frame, start + milliseconds(400));
    EXPECT_EQ(activation.act(asking, start + milliseconds(400)), Act::fresh);
    EXPECT_EQ(activation.unnamed_act(start + milliseconds(400)), Act::fresh);
}

// An act is known by the input that made it: the reports of one press (a click's pointerdown
// and mousedown) are one act, each press a new one, and a new top-level document numbers on
// from the old, so that an act of the old page never passes for one of the new. Downloads
// count one act of the user for one download by it.
TEST(PageAuthority, AnActIsTheInputThatMadeIt) {
    const DocumentPlace top{.depth = 0};
    const Clock::time_point start{std::chrono::seconds(100)};
    UserActivation activation;
    EXPECT_EQ(activation.number(), 0U);
    activation.input_unnamed();
    EXPECT_EQ(activation.number(), 0U);  // not yet reported
    activation.input(asking, top, start);
    const auto first = activation.number();
    EXPECT_NE(first, 0U);
    activation.input(asking, top, start + milliseconds(1));  // the same click's next report
    EXPECT_EQ(activation.number(), first);
    activation.input_unnamed();
    activation.input(asking, top, start + milliseconds(100));
    const auto second = activation.number();
    EXPECT_NE(second, first);
    activation.top_changed();
    EXPECT_EQ(activation.number(), 0U);
    activation.input(asking, top, start + milliseconds(200));  // a report without its press
    EXPECT_EQ(activation.number(), second);
    activation.input_unnamed();
    activation.input(asking, top, start + milliseconds(300));
    EXPECT_NE(activation.number(), first);
    EXPECT_NE(activation.number(), second);
}

}  // namespace
}  // namespace qv::shell
