/*
 * Decides for each permission request whether it is allowed, refused or shown to the user, and
 * settles the waiting ones once the user has chosen. ask() tests a request against known(), which
 * combines this page's answers with the store's, and only an undecided request reaches the line of
 * prompts. The front of that line is what showing() returns; choose() removes it, records the
 * answer for each of its kinds and then lets settle_decided() clear the waiting prompts this
 * answers too. page_gone() empties the line and the page's own answers, but leaves the store
 * alone.
 */
#include "permissions/permission_queue.hpp"

#include <algorithm>

namespace qv::shell::gtk {

namespace {

// Each kind must be listed here: kinds() walks this table, so known() would skip a missing one and
// find a set of nothing else allowed.
constexpr PermissionKind all_kinds[] = {
    PermissionKind::notifications,  PermissionKind::geolocation,
    PermissionKind::camera,         PermissionKind::microphone,
    PermissionKind::clipboard_read, PermissionKind::several_downloads};

void append(std::vector<PermissionQueue::RequestId>& to,
            const std::vector<PermissionQueue::RequestId>& ids) {
    to.insert(to.end(), ids.begin(), ids.end());
}

}  // namespace

std::vector<PermissionKind> KindSet::kinds() const {
    std::vector<PermissionKind> kinds;
    for (const PermissionKind kind : all_kinds)
        if (has(kind)) kinds.push_back(kind);
    return kinds;
}

// One blocked kind refuses the whole request, while allowing needs every kind allowed: camera
// allowed with microphone unanswered is still unknown, so the user is asked about both. Embargoes
// come last, so an allow for all the kinds wins over one.
PermissionQueue::Known PermissionQueue::known(const PermissionAsk& ask, Time now) {
    bool all_allowed = true;
    for (const PermissionKind kind : ask.kinds.kinds()) {
        const std::pair<std::string, PermissionKind> key{ask.origin, kind};
        const auto kept = store_.answer(ask.origin, kind);
        if (page_blocked_.contains(key) || kept == Answer::block) return Known::blocked;
        if (!page_allowed_.contains(key) && kept != Answer::allow) all_allowed = false;
    }
    if (all_allowed) return Known::allowed;
    for (const PermissionKind kind : ask.kinds.kinds())
        if (store_.embargoed(ask.origin, kind, now)) return Known::blocked;
    return Known::unknown;
}

bool PermissionQueue::may_ask(const PermissionAsk& ask) noexcept {
    return !ask.kinds.has(PermissionKind::clipboard_read) ||
           judge(shell::Request::clipboard_read, ask.place, ask.act) == shell::Answer::asks;
}

PermissionQueue::Verdict PermissionQueue::ask(RequestId id, PermissionAsk ask, Time now) {
    if (ask.kinds.empty() || !may_ask(ask)) return Verdict::refuse;
    switch (known(ask, now)) {
        case Known::allowed:
            return Verdict::allow;
        case Known::blocked:
            return Verdict::refuse;
        case Known::unknown:
            break;
    }
    const auto same = std::find_if(prompts_.begin(), prompts_.end(), [&](const Prompt& prompt) {
        return prompt.ask.origin == ask.origin && prompt.ask.kinds == ask.kinds;
    });
    // Only the same origin with exactly the same kinds joins: camera alone does not join camera
    // with microphone. The id that opened the prompt counts too, so the 65th is refused.
    if (same != prompts_.end()) {
        if (same->ids.size() >= max_waiting) return Verdict::refuse;
        same->ids.push_back(id);
        return Verdict::wait;
    }
    prompts_.push_back({std::move(ask), {id}});
    return prompts_.size() == 1 ? Verdict::prompt : Verdict::wait;
}

const PermissionAsk* PermissionQueue::showing() const noexcept {
    return prompts_.empty() ? nullptr : &prompts_.front().ask;
}

PermissionQueue::Settled PermissionQueue::choose(Choice choice, Time now) {
    Settled settled;
    if (prompts_.empty()) return settled;
    Prompt prompt = std::move(prompts_.front());
    prompts_.pop_front();
    for (const PermissionKind kind : prompt.ask.kinds.kinds()) {
        const std::pair<std::string, PermissionKind> key{prompt.ask.origin, kind};
        if (choice == Choice::allow) {
            page_allowed_.insert(key);
            store_.remember(prompt.ask.origin, kind, Answer::allow);
        } else {
            page_blocked_.insert(key);
            if (choice == Choice::block) {
                store_.remember(prompt.ask.origin, kind, Answer::block);
            } else {
                // The kind is now blocked for this page, so a further dismissal can only be
                // counted after page_gone().
                store_.dismissed(prompt.ask.origin, kind, now);
            }
        }
    }
    append(choice == Choice::allow ? settled.allowed : settled.refused, prompt.ids);
    settle_decided(settled, now);
    return settled;
}

// Allowing camera with microphone also allows a waiting request for the camera alone, while one
// for notifications stays in line.
void PermissionQueue::settle_decided(Settled& settled, Time now) {
    for (auto it = prompts_.begin(); it != prompts_.end();) {
        const Known answer = known(it->ask, now);
        if (answer == Known::unknown) {
            ++it;
            continue;
        }
        append(answer == Known::allowed ? settled.allowed : settled.refused, it->ids);
        it = prompts_.erase(it);
    }
}

PermissionQueue::Settled PermissionQueue::page_gone() {
    Settled settled;
    for (const Prompt& prompt : prompts_)
        append(settled.refused, prompt.ids);
    prompts_.clear();
    page_allowed_.clear();
    page_blocked_.clear();
    return settled;
}

}  // namespace qv::shell::gtk
