/*
 * Remembers by address who started each navigation, so that a later download can be traced to its
 * starter and the user act behind it. An entry goes in when a navigation starts, is rewritten when
 * its response turns into a download, and is taken when that download starts. For top-level
 * downloads, PageDownloads then weighs that act against what the page has already used and been
 * answered.
 */
#include "downloads/download_starts.hpp"

#include <utility>

namespace qv::shell::gtk {

void DownloadStarts::navigation(std::string address, DownloadStarter starter, UserAct act,
                                std::int64_t now) {
    add(std::move(address), {.starter = starter, .act = act}, now);
}

void DownloadStarts::add(std::string address, Started started, std::int64_t now) {
    (void)starts_.take(address, now);
    starts_.prune(now);
    // Tested before the insert, which evicts to make room: an evicted navigation could still
    // become a download, and download() would take it for the user's own. For one lifetime,
    // unknown addresses are refused instead.
    if (starts_.size() >= max_entries || starts_.bytes() + address.size() > max_bytes) {
        blind_until_ = now + held::lifetime_us;
    }
    if (!starts_.add(std::move(address), started, now, /*evict=*/true)) {
        blind_until_ = now + held::lifetime_us;  // longer than the table holds
    }
}

void DownloadStarts::forget(std::string_view address, std::int64_t now) {
    (void)starts_.take(address, now);
}

bool DownloadStarts::frame_response(std::string_view address, std::int64_t now) {
    Started started;
    if (!starts_.take(address, now, &started) ||
        started.starter != DownloadStarter::user_in_frame) {
        return false;
    }
    // Put back as answered, so the download that follows finds it, while a second response for the
    // same address is refused.
    add(std::string(address), {.starter = DownloadStarter::answered, .act = 0}, now);
    return true;
}

void DownloadStarts::top_level_response(std::string_view address, std::int64_t now) {
    Started started;
    const bool known = starts_.take(address, now, &started);
    // Only the top-level document's own navigation carries its act.
    add(std::string(address),
        {.starter = DownloadStarter::top_document,
         .act = known && started.starter == DownloadStarter::top_document ? started.act : 0},
        now);
}

DownloadStart DownloadStarts::download(std::string_view address, std::int64_t now) {
    Started started;
    if (!starts_.take(address, now, &started)) {
        return {.kind = now >= blind_until_ ? DownloadKind::users_own : DownloadKind::refused};
    }
    switch (started.starter) {
        case DownloadStarter::top_document:
            return {.kind = DownloadKind::top_level, .act = started.act};
        case DownloadStarter::user_in_frame:
        case DownloadStarter::answered:
            return {.kind = DownloadKind::frames};
        case DownloadStarter::other:
            break;
    }
    return {.kind = DownloadKind::refused};
}

// When judge() allows both, act 7 is first fresh and becomes used_act_; a second download with act
// 7 is consumed and spends the free one.
PageDownloads::Verdict PageDownloads::download(UserAct act) {
    // Whether an act of the user is carried, and whether a download used it up already.
    const Act carried = act == 0 ? Act::none : act == used_act_ ? Act::consumed : Act::fresh;
    const Request request = free_one_used_ ? Request::later_download : Request::first_download;
    switch (judge(request, DocumentPlace{.depth = 0}, carried)) {
        case shell::Answer::allowed:
            if (carried == Act::fresh) {
                used_act_ = act;
            } else {
                free_one_used_ = true;
            }
            return Verdict::go;
        case shell::Answer::refused:
            return Verdict::refuse;
        case shell::Answer::asks:
            break;
    }
    // Reached only when judge() asks, so an earlier block does not stop a download it allows for a
    // fresh act.
    switch (answer_) {
        case Answer::allowed:
            return Verdict::go;
        case Answer::blocked:
            return Verdict::refuse;
        case Answer::asking:
            return Verdict::wait;
        case Answer::none:
            break;
    }
    answer_ = Answer::asking;
    return Verdict::ask;
}

// Without an open question this changes nothing: a settled answer stays until new_page().
void PageDownloads::answered(bool allowed) {
    if (answer_ == Answer::asking) answer_ = allowed ? Answer::allowed : Answer::blocked;
}

void PageDownloads::new_page() {
    *this = PageDownloads();
}

}  // namespace qv::shell::gtk
