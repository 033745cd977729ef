/*
 * Remembers in a bounded table who started the navigation to an address, and decides from it
 * whether a response or download may go on. A lookup takes the entry out, so an admitted frame
 * response is entered again as answered for its download.
 */
#include "download_starts.hpp"

#include <utility>

namespace qv::shell::gtk {

void DownloadStarts::navigation(std::string address, DownloadStarter starter, std::int64_t now) {
    (void)starts_.take(address, now);
    starts_.prune(now);
    // Checked before add(), which may push out older entries to make room: after that nothing but
    // this deadline tells that some were lost.
    if (starts_.size() >= max_entries || starts_.bytes() + address.size() > max_bytes) {
        blind_until_ = now + held::lifetime_us;
    }
    if (!starts_.add(std::move(address), starter, now, /*evict=*/true)) {
        blind_until_ = now + held::lifetime_us;  // longer than the table holds
    }
}

void DownloadStarts::forget(std::string_view address, std::int64_t now) {
    (void)starts_.take(address, now);
}

bool DownloadStarts::frame_response(std::string_view address, std::int64_t now) {
    DownloadStarter starter = DownloadStarter::other;
    if (!starts_.take(address, now, &starter) || starter != DownloadStarter::user_in_frame) {
        return false;
    }
    navigation(std::string(address), DownloadStarter::answered, now);
    return true;
}

void DownloadStarts::top_level_response(std::string_view address, std::int64_t now) {
    navigation(std::string(address), DownloadStarter::answered, now);
}

bool DownloadStarts::download(std::string_view address, std::int64_t now) {
    DownloadStarter starter = DownloadStarter::other;
    if (!starts_.take(address, now, &starter)) return now >= blind_until_;
    return starter != DownloadStarter::other;
}

}  // namespace qv::shell::gtk
