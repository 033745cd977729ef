// Which permission requests the user is asked about, and what each request gets.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "permission_queue.hpp"

namespace qv::shell::gtk {
namespace {

using K = PermissionKind;
using Verdict = PermissionQueue::Verdict;
using Choice = PermissionQueue::Choice;
using Ids = std::vector<PermissionQueue::RequestId>;

constexpr const char* site = "https://a.test";
constexpr const char* plain = "http://a.test";

// A store whose file is never written: a folder that does not exist.
PermissionStore memory_store() {
    return PermissionStore(std::filesystem::path("/nonexistent-qv-test/permissions"), "");
}

TEST(PermissionQueue, FirstRequestOfAPage) {
    struct Case {
        const char* name;
        PermissionAsk ask;
        std::optional<Answer> kept;  // the store's answer for the ask's first kind
        Verdict expected;
    };
    const Case cases[] = {
        {"unknown: prompt", {site, {K::notifications}}, std::nullopt, Verdict::prompt},
        {"kept allow", {site, {K::geolocation}}, Answer::allow, Verdict::allow},
        {"kept block", {site, {K::geolocation}}, Answer::block, Verdict::refuse},
        {"cross-origin frame, unknown", {site, {K::camera}, true}, std::nullopt, Verdict::refuse},
        {"cross-origin frame, kept allow",
         {site, {K::camera}, true},
         Answer::allow,
         Verdict::refuse},
        {"camera kept, microphone not",
         {site, {K::camera, K::microphone}},
         Answer::allow,
         Verdict::prompt},
        {"camera blocked, microphone not",
         {site, {K::camera, K::microphone}},
         Answer::block,
         Verdict::refuse},
        {"nothing asked", {site, {}}, std::nullopt, Verdict::refuse},
        {"several downloads: an answer is never kept",
         {site, {K::several_downloads}},
         Answer::allow,
         Verdict::prompt},
    };
    for (const Case& c : cases) {
        auto store = memory_store();
        if (c.kept) store.remember(c.ask.origin, c.ask.kinds.kinds().front(), *c.kept);
        PermissionQueue queue(store);
        EXPECT_EQ(queue.ask(1, c.ask), c.expected) << c.name;
    }
}

TEST(PermissionQueue, AnswersSettleTheRequestsAndWhatTheyDecide) {
    struct Case {
        const char* name;
        Choice choice;
        Ids allowed;
        Ids refused;
        std::optional<Answer> kept_for_site;  // notifications, after the choice
        Verdict asked_again;                  // the same kind on the same page
    };
    const Case cases[] = {
        {"allow", Choice::allow, {1, 2, 3}, {}, Answer::allow, Verdict::allow},
        {"block", Choice::block, {}, {1, 2, 3}, Answer::block, Verdict::refuse},
        {"dismiss", Choice::dismiss, {}, {1, 2, 3}, std::nullopt, Verdict::refuse},
    };
    for (const Case& c : cases) {
        auto store = memory_store();
        PermissionQueue queue(store);
        ASSERT_EQ(queue.ask(1, {site, {K::notifications}}), Verdict::prompt);
        // The same again, and again while a different prompt waits behind it.
        ASSERT_EQ(queue.ask(2, {site, {K::notifications}}), Verdict::wait);
        ASSERT_EQ(queue.ask(4, {site, {K::geolocation}}), Verdict::wait);
        ASSERT_EQ(queue.ask(3, {site, {K::notifications}}), Verdict::wait);
        const auto settled = queue.choose(c.choice);
        EXPECT_EQ(settled.allowed, c.allowed) << c.name;
        EXPECT_EQ(settled.refused, c.refused) << c.name;
        EXPECT_EQ(store.answer(site, K::notifications), c.kept_for_site) << c.name;
        // The waiting geolocation prompt is next.
        ASSERT_NE(queue.showing(), nullptr) << c.name;
        EXPECT_EQ(queue.showing()->kinds, KindSet{K::geolocation}) << c.name;
        EXPECT_EQ(queue.ask(5, {site, {K::notifications}}), c.asked_again) << c.name;
    }
}

TEST(PermissionQueue, SeveralDownloadsAnswerHoldsForThePageOnly) {
    struct Case {
        const char* name;
        Choice choice;
        Verdict asked_again;  // on the same page
    };
    const Case cases[] = {
        {"allow", Choice::allow, Verdict::allow},
        {"block", Choice::block, Verdict::refuse},
        {"dismiss", Choice::dismiss, Verdict::refuse},
    };
    for (const Case& c : cases) {
        auto store = memory_store();
        PermissionQueue queue(store);
        ASSERT_EQ(queue.ask(1, {site, {K::several_downloads}}), Verdict::prompt) << c.name;
        ASSERT_EQ(queue.ask(2, {site, {K::several_downloads}}), Verdict::wait) << c.name;
        const auto settled = queue.choose(c.choice);
        EXPECT_EQ(settled.allowed.size() + settled.refused.size(), 2u) << c.name;
        EXPECT_EQ(queue.ask(3, {site, {K::several_downloads}}), c.asked_again) << c.name;
        EXPECT_TRUE(store.answers().empty()) << c.name;
        queue.page_gone();
        EXPECT_EQ(queue.ask(4, {site, {K::several_downloads}}), Verdict::prompt) << c.name;
    }
}

TEST(PermissionQueue, FiftyAsksMakeOnePrompt) {
    auto store = memory_store();
    PermissionQueue queue(store);
    EXPECT_EQ(queue.ask(0, {site, {K::clipboard_read}}), Verdict::prompt);
    for (PermissionQueue::RequestId id = 1; id < 50; ++id)
        EXPECT_EQ(queue.ask(id, {site, {K::clipboard_read}}), Verdict::wait);
    const auto settled = queue.choose(Choice::block);
    EXPECT_EQ(settled.refused.size(), 50u);
    EXPECT_EQ(queue.showing(), nullptr);
}

TEST(PermissionQueue, AskingInALoopHoldsABoundedNumber) {
    auto store = memory_store();
    PermissionQueue queue(store);
    PermissionQueue::RequestId id = 0;
    EXPECT_EQ(queue.ask(id++, {site, {K::geolocation}}), Verdict::prompt);
    while (id < PermissionQueue::max_waiting)
        EXPECT_EQ(queue.ask(id++, {site, {K::geolocation}}), Verdict::wait);
    for (int more = 0; more < 1000; ++more)
        EXPECT_EQ(queue.ask(id++, {site, {K::geolocation}}), Verdict::refuse);
    // Another kind still gets its own turn, and the answer settles exactly those held.
    EXPECT_EQ(queue.ask(id++, {site, {K::camera}}), Verdict::wait);
    EXPECT_EQ(queue.choose(Choice::allow).allowed.size(), PermissionQueue::max_waiting);
    EXPECT_EQ(queue.showing()->kinds, KindSet{K::camera});
}

TEST(PermissionQueue, AnswerDecidesWaitingPromptsItCovers) {
    auto store = memory_store();
    PermissionQueue queue(store);
    ASSERT_EQ(queue.ask(1, {site, {K::camera}}), Verdict::prompt);
    ASSERT_EQ(queue.ask(2, {site, {K::camera, K::microphone}}), Verdict::wait);
    ASSERT_EQ(queue.ask(3, {"https://b.test", {K::camera}}), Verdict::wait);
    const auto settled = queue.choose(Choice::block);
    EXPECT_EQ(settled.refused, (Ids{1, 2}));  // a blocked camera refuses camera+microphone
    ASSERT_NE(queue.showing(), nullptr);
    EXPECT_EQ(queue.showing()->origin, "https://b.test");
}

TEST(PermissionQueue, PageGoneRefusesWaitingAndForgetsThePagesAnswers) {
    auto store = memory_store();
    PermissionQueue queue(store);
    // Answers for a plain-http origin are held for the page only.
    ASSERT_EQ(queue.ask(1, {plain, {K::geolocation}}), Verdict::prompt);
    ASSERT_EQ(queue.ask(2, {plain, {K::notifications}}), Verdict::wait);
    EXPECT_EQ(queue.choose(Choice::allow).allowed, Ids{1});
    EXPECT_EQ(queue.ask(3, {plain, {K::geolocation}}), Verdict::allow);
    EXPECT_EQ(queue.ask(4, {plain, {K::notifications}}), Verdict::wait);
    EXPECT_EQ(store.answer(plain, K::geolocation), std::nullopt);

    EXPECT_EQ(queue.page_gone().refused, (Ids{2, 4}));
    EXPECT_EQ(queue.showing(), nullptr);
    EXPECT_EQ(queue.ask(5, {plain, {K::geolocation}}), Verdict::prompt);
}

}  // namespace
}  // namespace qv::shell::gtk
