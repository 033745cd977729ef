// The user's answers to sites' permission requests, per origin and kind, kept in a small
// file of the profile that only the user can read. Only answers for https origins and the
// application's own origin are kept: an answer given to a plain-http site could be claimed
// by anyone on the network path.
//
// The file holds one answer a line, "<allow|block> <kind> <origin>". A file that cannot
// be read or does not parse is taken as empty (and said once on standard error); lines of
// kinds this version does not know are skipped, so a newer version's file still loads.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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
    // `own_origin` is the application's own origin, kept whatever its scheme.
    PermissionStore(std::filesystem::path file, std::string own_origin);

    // The store with the answers in `file`; empty if it is missing, unreadable or corrupt.
    [[nodiscard]] static PermissionStore load(std::filesystem::path file, std::string own_origin);

    [[nodiscard]] std::optional<Answer> answer(std::string_view origin, PermissionKind kind) const;
    // Whether answers for `origin` are kept at all.
    [[nodiscard]] bool keeps(std::string_view origin) const noexcept;
    // Keeps `answer` and writes the file; false (and nothing kept) for an origin whose
    // answers are not kept.
    bool remember(std::string_view origin, PermissionKind kind, Answer answer);

    // Writes every answer, replacing the file in one step, readable by the user alone.
    [[nodiscard]] Result<void> save() const;

    using Key = std::pair<std::string, PermissionKind>;
    [[nodiscard]] const std::map<Key, Answer, std::less<>>& answers() const noexcept {
        return answers_;
    }

  private:
    std::filesystem::path file_;
    std::string own_origin_;
    std::map<Key, Answer, std::less<>> answers_;
};

}  // namespace qv::shell::gtk
