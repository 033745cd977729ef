// Navigations held back: shared by the UI process (web_window_navigation.cpp) and the
// web-process extension (web_process/navigation_guard.cpp), which must agree on the
// message, the scheme and the limits.
//
// When the UI process cancels a navigation without knowing whether the top-level
// document or a frame is navigating, it lets the engine go on and tells the extension to
// hold the request back; in the web process the top-level frame is known. A top-level
// request is sent nowhere (its address is put behind held_scheme) and its load fails, so
// the UI process learns that it was top-level. A frame's navigation loads in the frame.
//
// Pages choose these addresses, so what either process keeps is bounded in count and
// bytes and forgotten after a few seconds: a held request follows its hold within
// milliseconds, or it was a frame's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

namespace qv::shell::gtk::held {

// The user message (UI -> web process) whose parameter, a string, is the address to hold.
inline constexpr const char* hold_message = "qvshell.hold";
// The user message (UI -> web process) whose parameter, a string, is an address no longer
// to hold: the top-level document's own navigation goes there now.
inline constexpr const char* release_message = "qvshell.release";
// A held request's address becomes held_scheme + address: no engine knows the scheme, so
// the load fails without sending anything.
inline constexpr std::string_view held_scheme = "qvshell-held:";

inline constexpr std::size_t max_entries = 32;
inline constexpr std::size_t max_bytes = std::size_t{512} * 1024;
inline constexpr std::int64_t lifetime_us = std::int64_t{10} * 1000 * 1000;

// Addresses with a payload each, oldest first, within the limits above. Times are
// monotonic microseconds.
template <class Payload>
class Table {
  public:
    Table() = default;
    Table(std::size_t entries, std::size_t bytes) : max_entries_(entries), max_bytes_(bytes) {}

    // Keeps `address`; when the table is full, `evict` decides between dropping the oldest
    // entries (true) and refusing the new one (false). Refused: returns false.
    bool add(std::string address, Payload payload, std::int64_t now, bool evict) {
        prune(now);
        if (address.size() > max_bytes_) return false;
        while (!entries_.empty() &&
               (entries_.size() >= max_entries_ || bytes_ + address.size() > max_bytes_)) {
            if (!evict) return false;
            drop_front();
        }
        bytes_ += address.size();
        entries_.push_back({std::move(address), std::move(payload), now});
        return true;
    }

    // Removes the oldest entry for `address`; false when there is none.
    bool take(std::string_view address, std::int64_t now, Payload* payload = nullptr) {
        prune(now);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->address != address) continue;
            if (payload != nullptr) *payload = std::move(it->payload);
            bytes_ -= it->address.size();
            entries_.erase(it);
            return true;
        }
        return false;
    }

    void prune(std::int64_t now) {
        while (!entries_.empty() && now - entries_.front().since > lifetime_us)
            drop_front();
    }

    void clear() noexcept {
        entries_.clear();
        bytes_ = 0;
    }

    [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
    [[nodiscard]] std::size_t bytes() const noexcept { return bytes_; }

  private:
    struct Entry {
        std::string address;
        Payload payload;
        std::int64_t since;
    };

    void drop_front() {
        bytes_ -= entries_.front().address.size();
        entries_.pop_front();
    }

    std::size_t max_entries_ = max_entries;
    std::size_t max_bytes_ = max_bytes;
    std::deque<Entry> entries_;
    std::size_t bytes_ = 0;
};

}  // namespace qv::shell::gtk::held
