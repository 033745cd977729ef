// The user's answers to sites' permission requests, per origin and kind, kept in a small
// file of the profile that only the user can read. Only answers for https origins and the
// application's own origin are kept: an answer given to a plain-http site could be claimed
// by anyone on the network path.
//
// The file holds one answer a line, "<allow|block> <kind> <origin>", and the origins whose
// requests are refused without asking for a while, "embargo <kind> <origin> <until>" (until:
// seconds since 1970, UTC). A line that cannot be read is skipped (said once on standard
// error) and the rest load; lines this version does not use (an unknown kind, an origin
// whose answers are not kept, a line it cannot read) are written back as they were, so a
// newer version's file or a slip in editing loses nothing. A file that cannot be read at all
// is taken as empty (said once).
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv/shell/error.hpp"

namespace qv::shell::gtk {

// several_downloads is asked of the user for the page shown and never kept.
enum class PermissionKind {
    notifications,
    geolocation,
    camera,
    microphone,
    clipboard_read,
    several_downloads
};
enum class Answer { allow, block };

[[nodiscard]] std::string_view kind_name(PermissionKind kind) noexcept;
[[nodiscard]] std::optional<PermissionKind> kind_from_name(std::string_view name) noexcept;

class PermissionStore {
  public:
    using WallClock = std::chrono::system_clock;
    // Dismissals (Escape, the close button) of the same kind for the same origin after which
    // its requests are refused without asking, and for how long.
    static constexpr int dismissals_before_embargo = 3;
    static constexpr auto embargo_length = std::chrono::days(7);

    // `own_origin` is the application's own origin, kept whatever its scheme.
    PermissionStore(std::filesystem::path file, std::string own_origin);

    // The store with the answers in `file`; empty if it is missing, unreadable or corrupt.
    [[nodiscard]] static PermissionStore load(std::filesystem::path file, std::string own_origin);

    [[nodiscard]] std::optional<Answer> answer(std::string_view origin, PermissionKind kind) const;
    // Whether answers for `origin` are kept at all.
    [[nodiscard]] bool keeps(std::string_view origin) const noexcept;
    // Keeps `answer` and writes the file; false (and nothing kept) for an origin whose
    // answers are not kept. Dismissals counted so far start over.
    bool remember(std::string_view origin, PermissionKind kind, Answer answer);

    // The user dismissed a prompt for `kind` of `origin` at `now`. The third time in a row
    // starts an embargo (said on standard error), kept in the file where answers are kept
    // and for this run elsewhere. True when it started one.
    bool dismissed(std::string_view origin, PermissionKind kind, WallClock::time_point now);
    // Whether `origin`'s requests for `kind` are refused without asking at `now`; the first
    // time in a run for an embargo read from the file, says so on standard error.
    [[nodiscard]] bool embargoed(std::string_view origin, PermissionKind kind,
                                 WallClock::time_point now);

    // Writes every answer, replacing the file in one step, readable by the user alone.
    [[nodiscard]] Result<void> save() const;

    using Key = std::pair<std::string, PermissionKind>;
    [[nodiscard]] const std::map<Key, Answer, std::less<>>& answers() const noexcept {
        return answers_;
    }

    [[nodiscard]] const std::vector<std::string>& unused_lines() const noexcept {
        return unused_lines_;
    }

  private:
    std::filesystem::path file_;
    std::string own_origin_;
    std::map<Key, Answer, std::less<>> answers_;
    std::map<Key, WallClock::time_point, std::less<>> embargoes_;
    std::map<Key, int, std::less<>> dismissals_;
    // Embargoes said on standard error in this run.
    std::set<Key, std::less<>> said_;
    // Lines of the file this version does not use, as they were.
    std::vector<std::string> unused_lines_;
    // The file is there but could not be read: answers hold for this run only, and the
    // file is never written over with what little this run knows.
    bool unreadable_ = false;
};

}  // namespace qv::shell::gtk
