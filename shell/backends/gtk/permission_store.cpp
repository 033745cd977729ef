/*
 * Answers live in a map keyed by origin and kind, and a text file mirrors it from one run to the
 * next. Loading parses the whole file into a list first and fills the map only when every line was
 * good, so a damaged file never gives half its answers. Remembering changes the map, then writes
 * all of it out again. Both ways in pass the same two filters, one on the origin and one on the
 * kind, so an answer refused when given is refused when read too.
 */
#include "permission_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace qv::shell::gtk {

namespace {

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
    for (const char c : origin)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    return origin.find('/', scheme_end + 3) == std::string_view::npos;
}

// `kind` is empty when the line is well formed but names a kind not in the table.
struct Line {
    Answer answer;
    std::optional<PermissionKind> kind;
    std::string origin;
};

// Exactly three words make a line; a fourth fails it. An unknown kind does not, so load() can skip
// that line alone instead of giving up the file.
std::optional<Line> parse_line(const std::string& text) {
    std::istringstream in(text);
    std::string answer, kind, origin, extra;
    if (!(in >> answer >> kind >> origin) || (in >> extra)) return std::nullopt;
    Line line{};
    if (answer == "allow") {
        line.answer = Answer::allow;
    } else if (answer == "block") {
        line.answer = Answer::block;
    } else {
        return std::nullopt;
    }
    if (!plausible_origin(origin)) return std::nullopt;
    line.kind = kind_from_name(kind);
    line.origin = std::move(origin);
    return line;
}

void say_ignored(const std::filesystem::path& file, const char* why) {
    std::fprintf(stderr, "quarvel: permission answers in %s ignored: %s\n", file.c_str(), why);
}

}  // namespace

std::string_view kind_name(PermissionKind kind) noexcept {
    for (const auto& [k, name] : kind_names)
        if (k == kind) return name;
    // Reached only by a kind without a row in the table. Written to the file, such a line would
    // have two words and fail the next load, so a new kind that is kept needs its row.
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
    // Asked before opening, since opening a FIFO would wait for a writer.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        say_ignored(store.file_, "it is not a file");
        return store;
    }
    std::ifstream in(store.file_);
    if (!in) {
        // A missing file is the normal first run and is not reported.
        if (errno != ENOENT) say_ignored(store.file_, std::strerror(errno));
        return store;
    }
    std::string text;
    std::vector<Line> lines;
    while (std::getline(in, text)) {
        if (text.empty()) continue;
        auto line = parse_line(text);
        if (!line) {
            say_ignored(store.file_, "the file is not in the expected form");
            return store;
        }
        lines.push_back(std::move(*line));
    }
    // getline() ends the loop on a read error as at the end of the file; only bad() tells them
    // apart.
    if (in.bad()) {
        say_ignored(store.file_, "the file could not be read");
        return store;
    }
    // For a repeated origin and kind the later line wins. Lines skipped here are not in the map,
    // so the next save() leaves them out of the file.
    for (Line& line : lines) {
        if (line.kind && kept_kind(*line.kind) && store.keeps(line.origin))
            store.answers_[{std::move(line.origin), *line.kind}] = line.answer;
    }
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
    if (!keeps(origin) || !kept_kind(kind)) return false;
    answers_[{std::string(origin), kind}] = answer;
    // A failed write is only reported: the answer still holds in memory for this run, and the
    // result is still true.
    if (auto saved = save(); !saved)
        std::fprintf(stderr, "quarvel: %s\n", saved.error().text().c_str());
    return true;
}

Result<void> PermissionStore::save() const {
    std::string text;
    for (const auto& [key, answer] : answers_) {
        text += answer == Answer::allow ? "allow " : "block ";
        text += kind_name(key.second);
        text += ' ';
        text += key.first;
        text += '\n';
    }
    std::filesystem::path temporary = file_;
    temporary += ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return fail("cannot write " + temporary.string() + ": " + std::strerror(errno));
    }
    // An earlier leftover keeps its mode through O_TRUNC.
    bool ok = ::fchmod(fd, 0600) == 0;
    // write() may take only part: of 100 bytes it may take 60, and the next turn sends the 40 from
    // offset 60. An interrupted call is repeated with `done` unchanged.
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        ok = wrote > 0;
        if (ok) done += static_cast<std::size_t>(wrote);
    }
    // The data must reach the disk before the rename, or a crash could leave the real name on an
    // incomplete file.
    ok = ok && ::fsync(fd) == 0;
    // Taken before close() can overwrite the error of a failed write or sync.
    const int saved_errno = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), file_.c_str()) != 0) {
        // The text is made before unlink(), which may change errno.
        const std::string why = std::strerror(ok ? errno : saved_errno);
        ::unlink(temporary.c_str());
        return fail("cannot write " + file_.string() + ": " + why);
    }
    return {};
}

}  // namespace qv::shell::gtk
