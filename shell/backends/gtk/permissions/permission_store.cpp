/*
 * Keeps answers, embargoes and dismissal counts in maps keyed by origin and kind, and turns the
 * first two into lines of text and back. load() sorts the lines of the file into those it can
 * apply and those it only carries along for save(). remember() and dismissed() change the maps
 * first and then have save() rewrite the whole file, so a failed write is reported but the change
 * still holds for this run. Once load() has marked the file unreadable, save() refuses to replace
 * it.
 */
#include "permissions/permission_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

namespace qv::shell::gtk {

namespace {

// These names are the file's format: after renaming one, lines already written with the old name
// no longer apply and are only carried along as unused.
constexpr std::array<std::pair<PermissionKind, std::string_view>, 6> kind_names{{
    {PermissionKind::notifications, "notifications"},
    {PermissionKind::geolocation, "geolocation"},
    {PermissionKind::camera, "camera"},
    {PermissionKind::microphone, "microphone"},
    {PermissionKind::clipboard_read, "clipboard-read"},
    {PermissionKind::several_downloads, "several-downloads"},
}};

// An answer about several downloads holds for one page: never written, never read.
bool kept_kind(PermissionKind kind) {
    return kind != PermissionKind::several_downloads;
}

// An origin as the prompt forms it: scheme "://" host, then ":" port when not the
// default; no path, no spaces or controls.
bool plausible_origin(std::string_view origin) {
    const auto scheme_end = origin.find("://");
    if (scheme_end == std::string_view::npos || scheme_end == 0) return false;
    if (origin.size() == scheme_end + 3) return false;
    // A space or a newline in an origin would split its line in the file into other words or
    // lines. The cast keeps bytes from 0x80 up from comparing as negative where char is signed.
    for (const char c : origin)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    return origin.find('/', scheme_end + 3) == std::string_view::npos;
}

// A line of the file as read: an answer, or an embargo and its end.
struct Line {
    bool embargo = false;
    Answer answer = Answer::block;
    // Empty when the line is well formed but names an unknown kind; load() then carries it along
    // without counting it as skipped.
    std::optional<PermissionKind> kind;
    std::string origin;
    PermissionStore::WallClock::time_point until{};
};

// The whole text must be a number, so "12x" fails because parsing stops before its end. The
// largest value accepted is 8589934592 seconds, about 8.59e18 nanoseconds, below the 9.22e18 that
// a signed 64-bit count can hold.
std::optional<PermissionStore::WallClock::time_point> parse_seconds(std::string_view text) {
    std::int64_t seconds = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seconds);
    if (error != std::errc{} || stop != end || seconds < 0) return std::nullopt;
    // Far beyond any embargo this program makes (the year 2242), and within what a time
    // point of nanoseconds holds.
    if (seconds > std::int64_t{1} << 33) return std::nullopt;
    return PermissionStore::WallClock::time_point(std::chrono::seconds(seconds));
}

std::optional<Line> parse_line(const std::string& text) {
    std::istringstream in(text);
    std::string first, kind, origin, until, extra;
    if (!(in >> first >> kind >> origin)) return std::nullopt;
    Line line{};
    if (first == "embargo") {
        if (!(in >> until)) return std::nullopt;
        const auto end = parse_seconds(until);
        if (!end) return std::nullopt;
        line.embargo = true;
        line.until = *end;
    } else if (first == "allow") {
        line.answer = Answer::allow;
    } else if (first != "block") {
        return std::nullopt;
    }
    if (in >> extra) return std::nullopt;
    if (!plausible_origin(origin)) return std::nullopt;
    line.kind = kind_from_name(kind);
    line.origin = std::move(origin);
    return line;
}

// An unreadable line is written back as it was when it is text of a sensible length; and
// so many of them at most.
constexpr std::size_t longest_unused_line = 4096;
constexpr std::size_t most_unused_lines = 1000;

bool keep_verbatim(const std::string& text, std::size_t kept) {
    return kept < most_unused_lines && text.size() <= longest_unused_line &&
           text.find('\0') == std::string::npos;
}

void say_ignored(const std::filesystem::path& file, const char* why) {
    std::fprintf(stderr, "quarvel: permission answers in %s ignored: %s\n", file.c_str(), why);
}

// Gives an empty text if the time cannot be broken down into a date.
std::string utc_text(PermissionStore::WallClock::time_point when) {
    const std::time_t seconds = PermissionStore::WallClock::to_time_t(when);
    std::tm parts{};
    char text[64] = "";
    if (::gmtime_r(&seconds, &parts) != nullptr)
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
    return text;
}

}  // namespace

std::string_view kind_name(PermissionKind kind) noexcept {
    for (const auto& [k, name] : kind_names)
        if (k == kind) return name;
    return "";
}

std::optional<PermissionKind> kind_from_name(std::string_view name) noexcept {
    for (const auto& [kind, n] : kind_names)
        if (n == name) return kind;
    return std::nullopt;
}

PermissionStore::PermissionStore(std::filesystem::path file, std::string own_origin)
    : file_(std::move(file)), own_origin_(std::move(own_origin)) {}

PermissionStore PermissionStore::load(std::filesystem::path file, std::string own_origin) {
    PermissionStore store(std::move(file), std::move(own_origin));
    std::error_code error;
    const auto status = std::filesystem::status(store.file_, error);
    // Checked before opening, since opening a pipe could block and a directory can open as a
    // stream yet fail on reading. If status() itself fails, exists() is false and the open below
    // reports the reason.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        say_ignored(store.file_, "it is not a file");
        store.unreadable_ = true;
        return store;
    }
    std::ifstream in(store.file_);
    if (!in) {
        // A missing file is the ordinary first run: the store is empty and may be written. Any
        // other failure makes it unreadable, so that save() does not replace answers that are
        // still there.
        if (errno != ENOENT) {
            say_ignored(store.file_, std::strerror(errno));
            store.unreadable_ = true;
        }
        return store;
    }
    std::string text;
    std::vector<Line> lines;
    std::vector<std::string> unused;
    std::size_t number = 0, skipped = 0, first_skipped = 0;
    while (std::getline(in, text)) {
        // Empty lines are counted too, so the number reported matches the line in an editor; they
        // are not written back.
        ++number;
        if (text.empty()) continue;
        auto line = parse_line(text);
        if (line && line->kind && kept_kind(*line->kind) && store.keeps(line->origin)) {
            lines.push_back(std::move(*line));
            continue;
        }
        // Only lines that do not parse are counted and reported. Those with an unknown kind,
        // several-downloads or an origin that is not kept go silently to the unused ones.
        if (!line && skipped++ == 0) first_skipped = number;
        if (keep_verbatim(text, unused.size())) unused.push_back(std::move(text));
    }
    // Nothing has been applied yet, so a read that breaks off halfway leaves the store empty
    // instead of holding part of the answers.
    if (in.bad()) {
        say_ignored(store.file_, "the file could not be read");
        store.unreadable_ = true;
        return store;
    }
    if (skipped > 0) {
        std::fprintf(
            stderr,
            "quarvel: permission answers in %s: skipped %zu line(s) that could not be read, "
            "the first line %zu\n",
            store.file_.c_str(), skipped, first_skipped);
    }
    // Where the file repeats an origin and kind, the later line wins: allow followed by block ends
    // as block.
    for (Line& line : lines) {
        Key key{std::move(line.origin), *line.kind};
        if (line.embargo) {
            store.embargoes_[std::move(key)] = line.until;
        } else {
            store.answers_[std::move(key)] = line.answer;
        }
    }
    store.unused_lines_ = std::move(unused);
    return store;
}

std::optional<Answer> PermissionStore::answer(std::string_view origin, PermissionKind kind) const {
    const auto found = answers_.find(Key{std::string(origin), kind});
    if (found == answers_.end()) return std::nullopt;
    return found->second;
}

bool PermissionStore::keeps(std::string_view origin) const noexcept {
    if (!plausible_origin(origin)) return false;
    return origin.starts_with("https://") || (!own_origin_.empty() && origin == own_origin_);
}

bool PermissionStore::remember(std::string_view origin, PermissionKind kind, Answer answer) {
    // Done before the test for kept origins, so that an answer ends the row of dismissals for a
    // plain-http site too.
    dismissals_.erase(Key{std::string(origin), kind});
    if (!keeps(origin) || !kept_kind(kind)) return false;
    answers_[{std::string(origin), kind}] = answer;
    if (auto saved = save(); !saved)
        std::fprintf(stderr, "quarvel: %s\n", saved.error().text().c_str());
    // True means the answer is held in memory, even when writing the file failed.
    return true;
}

bool PermissionStore::dismissed(std::string_view origin, PermissionKind kind,
                                WallClock::time_point now) {
    Key key{std::string(origin), kind};
    // A new key starts at 0, so the first two dismissals count 1 and 2 and return here, and the
    // third goes on. The counts are never saved, so a new run starts them again.
    if (++dismissals_[key] < dismissals_before_embargo) return false;
    dismissals_.erase(key);
    // Drops embargoes that are over, which save() would otherwise go on writing.
    std::erase_if(embargoes_, [now](const auto& embargo) { return embargo.second <= now; });
    const auto until = now + embargo_length;
    std::fprintf(stderr,
                 "quarvel: the prompt for %s from %s dismissed %d times; its requests refused "
                 "without asking until %s\n",
                 std::string(kind_name(kind)).c_str(), key.first.c_str(), dismissals_before_embargo,
                 utc_text(until).c_str());
    // Marks it as said, so embargoed() does not repeat the message. The key is copied here because
    // the next line moves it away.
    said_.insert(key);
    embargoes_[std::move(key)] = until;
    if (keeps(origin) && kept_kind(kind)) {
        if (auto saved = save(); !saved)
            std::fprintf(stderr, "quarvel: %s\n", saved.error().text().c_str());
    }
    return true;
}

bool PermissionStore::embargoed(std::string_view origin, PermissionKind kind,
                                WallClock::time_point now) {
    const auto found = embargoes_.find(Key{std::string(origin), kind});
    // An embargo is over at the very moment it ends, by the same comparison that dismissed() uses
    // to drop it.
    if (found == embargoes_.end() || found->second <= now) return false;
    if (said_.insert(found->first).second) {
        std::fprintf(stderr, "quarvel: requests for %s from %s refused without asking until %s\n",
                     std::string(kind_name(kind)).c_str(), found->first.first.c_str(),
                     utc_text(found->second).c_str());
    }
    return true;
}

Result<void> PermissionStore::save() const {
    if (unreadable_)
        return fail("not writing over " + file_.string() + ", which could not be read");
    std::string text;
    for (const auto& [key, answer] : answers_) {
        text += answer == Answer::allow ? "allow " : "block ";
        text += kind_name(key.second);
        text += ' ';
        text += key.first;
        text += '\n';
    }
    for (const auto& [key, until] : embargoes_) {
        // Embargoes of origins or kinds that are not kept live in the same map for this run and
        // must be left out here. answers_ needs no such test, as load() and remember() admit only
        // what is kept.
        if (!keeps(key.first) || !kept_kind(key.second)) continue;
        text += "embargo ";
        text += kind_name(key.second);
        text += ' ';
        text += key.first;
        text += ' ';
        text += std::to_string(
            std::chrono::duration_cast<std::chrono::seconds>(until.time_since_epoch()).count());
        text += '\n';
    }
    for (const std::string& line : unused_lines_) {
        text += line;
        text += '\n';
    }
    // Appending to the name, "permissions" to "permissions.new", keeps the temporary file in the
    // same directory, where rename() can replace the old file in one step.
    std::filesystem::path temporary = file_;
    temporary += ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return fail("cannot write " + temporary.string() + ": " + std::strerror(errno));
    }
    // An earlier leftover keeps its mode through O_TRUNC.
    bool ok = ::fchmod(fd, 0600) == 0;
    // write() may take only part of the text, so the loop goes on from what is done; an
    // interrupted call is tried again.
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        ok = wrote > 0;
        if (ok) done += static_cast<std::size_t>(wrote);
    }
    // The contents must reach the disk before the rename, or a power loss could leave the new name
    // on an empty or partial file.
    ok = ok && ::fsync(fd) == 0;
    const int saved_errno = errno;
    // close() comes first in the expression so that the descriptor is closed even after an earlier
    // failure.
    ok = ::close(fd) == 0 && ok;
    // On failure the temporary file is removed and the old file stays as it was.
    if (!ok || ::rename(temporary.c_str(), file_.c_str()) != 0) {
        const std::string why = std::strerror(ok ? errno : saved_errno);
        ::unlink(temporary.c_str());
        return fail("cannot write " + file_.string() + ": " + why);
    }
    return {};
}

}  // namespace qv::shell::gtk
