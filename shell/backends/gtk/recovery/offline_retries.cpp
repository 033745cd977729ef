#include "recovery/offline_retries.hpp"

#include <algorithm>
#include <utility>

namespace qv::shell::gtk {

unsigned retry_delay_seconds(unsigned attempt) {
    constexpr unsigned longest = 60;
    if (attempt >= 5) return longest;
    return std::min(2u << attempt, longest);
}

void OfflineRetries::failed(FailedLoad load) {
    const bool again = failed_ && failed_->load.uri == load.uri && !failed_->count_afresh;
    const unsigned attempts = again ? failed_->attempts + 1 : 0;
    failed_ = Failed{.load = std::move(load), .attempts = attempts};
    if (armed_) actions_.disarm();
    armed_ = false;
    show();
    arm_next_try();
}

void OfflineRetries::stopped() {
    if (!failed_ || stage_ != Stage::loading) return;
    // The page is still the document, and it says it tries again by itself.
    stage_ = Stage::page_shown;
    if (!armed_) arm_next_try();
}

void OfflineRetries::started() {
    if (failed_ && stage_ == Stage::page_shown) stage_ = Stage::loading;
}

void OfflineRetries::committed() {
    if (!failed_) return;
    if (stage_ != Stage::page_coming) {
        reset();
        return;
    }
    stage_ = Stage::page_shown;
    if (std::exchange(restyle_, false)) show();
}

void OfflineRetries::timer(std::int64_t now_us) {
    armed_ = false;
    if (!failed_) return;
    switch (stage_) {
        case Stage::page_coming:
            // A reload now would stop the page unseen.
            arm(page_wait_ms);
            break;
        case Stage::page_shown:
            stage_ = Stage::loading;
            last_try_us_ = now_us;
            actions_.reload();
            break;
        case Stage::loading:
            // The load in flight is the try; its end arms the next.
            break;
    }
}

void OfflineRetries::network_available(std::int64_t now_us) {
    if (!failed_ || failed_->load.failure != LoadFailure::network) return;
    // Try at once (a monitor that reports many changes gets a try a second at most), and
    // from the shortest delay again if that fails.
    failed_->count_afresh = true;
    if (stage_ == Stage::loading) return;
    const std::int64_t since = now_us - last_try_us_;
    const std::int64_t wait = since >= least_between_tries_us ? 0 : least_between_tries_us - since;
    arm(static_cast<unsigned>(wait / 1000));
}

void OfflineRetries::theme_changed() {
    if (!failed_) return;
    switch (stage_) {
        case Stage::page_shown:
            show();
            break;
        case Stage::page_coming:
            restyle_ = true;
            break;
        case Stage::loading:
            // A failed load shows the page again, in the theme of the moment.
            break;
    }
}

void OfflineRetries::show() {
    stage_ = Stage::page_coming;
    actions_.show_page(failed_->load);
}

void OfflineRetries::arm(unsigned milliseconds) {
    armed_ = true;
    actions_.arm(milliseconds);
}

void OfflineRetries::arm_next_try() {
    if (failed_->load.failure == LoadFailure::network) {
        arm(retry_delay_seconds(failed_->attempts) * 1000);
    }
}

void OfflineRetries::reset() {
    if (armed_) actions_.disarm();
    armed_ = false;
    restyle_ = false;
    failed_.reset();
    stage_ = Stage::page_shown;
}

}  // namespace qv::shell::gtk
