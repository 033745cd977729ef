// Which of a page's permission requests the user is asked about, in what order, and what
// each gets. Requests wait in line behind one prompt at a time; asking again for what is
// already in line joins that prompt, so a page cannot stack prompts; a kind the user
// blocked on this page is refused without asking again; an answer the store keeps is
// applied without asking, and so is an embargo after the user dismissed the same question
// again and again. The window's prompt shows showing() and reports the choice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "page_authority.hpp"
#include "permissions/permission_store.hpp"

namespace qv::shell::gtk {

// What one request asks for: a request for the camera and the microphone asks for both.
class KindSet {
  public:
    KindSet() = default;
    KindSet(std::initializer_list<PermissionKind> kinds) {
        for (const PermissionKind kind : kinds)
            add(kind);
    }
    void add(PermissionKind kind) noexcept { bits_ |= bit(kind); }
    [[nodiscard]] bool has(PermissionKind kind) const noexcept { return (bits_ & bit(kind)) != 0; }
    [[nodiscard]] bool empty() const noexcept { return bits_ == 0; }
    [[nodiscard]] std::vector<PermissionKind> kinds() const;
    friend bool operator==(KindSet, KindSet) = default;

  private:
    static unsigned bit(PermissionKind kind) noexcept { return 1u << static_cast<unsigned>(kind); }
    unsigned bits_ = 0;
};

struct PermissionAsk {
    // The top-level page's origin: the one the user is asked about.
    std::string origin;
    KindSet kinds;
    // Where the document the request is taken to come from sits, and the user's act to it
    // (page_authority.hpp). The engine names no document: the window's user activation
    // gives the one its last input landed in.
    DocumentPlace place{};
    Act act = Act::none;
};

class PermissionQueue {
  public:
    using RequestId = std::uint64_t;
    enum class Verdict { allow, refuse, prompt, wait };
    enum class Choice { allow, block, dismiss };
    struct Settled {
        std::vector<RequestId> allowed;
        std::vector<RequestId> refused;
    };

    // Requests that may wait on one prompt: a page asking in a loop is refused beyond
    // them rather than held without bound until the user answers.
    static constexpr std::size_t max_waiting = 64;

    using Time = PermissionStore::WallClock::time_point;

    explicit PermissionQueue(PermissionStore& store) : store_(store) {}

    // Whether the document may ask at all: reading the clipboard as judge() has it (the
    // prompt names the top-level page, so only the user's act in it may ask). The engine
    // refuses frames of other origins the other kinds, and asks notifications of an act,
    // before a request reaches the window.
    [[nodiscard]] static bool may_ask(const PermissionAsk& ask) noexcept;

    // What request `id`, made at `now`, gets: refuse at once what may not ask; allow or
    // refuse at once what is known; prompt (it is showing() now) or wait (it is settled by
    // a later choose()); refuse too once max_waiting requests wait on the same prompt.
    Verdict ask(RequestId id, PermissionAsk ask, Time now);
    // The request the user is being asked about, if any.
    [[nodiscard]] const PermissionAsk* showing() const noexcept;
    // The user's answer to showing(): settles it, every request that joined it and every
    // waiting request the answer now decides. Block is kept by the store; dismiss
    // (Escape, the close button) holds for this page only, and counts towards an embargo.
    Settled choose(Choice choice, Time now);
    // The page went away (another document, a crash, the window closed): every waiting
    // request is refused, and this page's answers are forgotten.
    Settled page_gone();

  private:
    struct Prompt {
        PermissionAsk ask;
        std::vector<RequestId> ids;
    };
    enum class Known { allowed, blocked, unknown };
    [[nodiscard]] Known known(const PermissionAsk& ask, Time now);
    void settle_decided(Settled& settled, Time now);

    PermissionStore& store_;
    std::deque<Prompt> prompts_;
    // Answers given on this page that the store does not keep.
    std::set<std::pair<std::string, PermissionKind>> page_allowed_;
    std::set<std::pair<std::string, PermissionKind>> page_blocked_;
};

}  // namespace qv::shell::gtk
