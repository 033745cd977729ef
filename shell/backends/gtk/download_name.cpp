/*
 * Turns the name a server suggests into a plain file name, and makes the numbered variants tried
 * when that name is taken. clean_download_name() passes the suggestion, then the decoded end of
 * the address, through the same clean_name(). That filters characters first, then trims the ends,
 * then cuts to the byte limit.
 */
#include "download_name.hpp"

#include <glib.h>

#include <memory>

namespace qv::shell::gtk {

namespace {

// An extension longer than this is cut with the rest of the name.
constexpr std::size_t longest_kept_extension = 16;

// Characters that change how the rest of a name reads without being seen: a name
// "report", U+202E, "txt.exe" shows as "reportexe.txt".
bool invisible_or_control(gunichar c) {
    return g_unichar_iscntrl(c) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

bool blank(char c) {
    return c == ' ' || c == '.';
}

// The longest prefix of `text` of at most `bytes` bytes that ends at a character.
std::string_view utf8_prefix(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    // `end` is the first byte dropped; while it is a continuation byte the cut lies inside a
    // character and moves back. "aé" (61 C3 A9) cut to 2 bytes finds A9 at index 2, moves to 1 and
    // leaves "a".
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string clean_name(std::string_view name, std::size_t max_bytes) {
    // The loop below steps by g_utf8_next_char(), which needs valid UTF-8.
    if (name.empty() || !g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr))
        return {};
    std::string out;
    const char* end = name.data() + name.size();
    for (const char* p = name.data(); p < end; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (c == '/' || c == '\\') {
            out += '_';
        } else if (invisible_or_control(c)) {
            continue;
        } else if (c == '.' && !out.empty() && out.back() == '.') {
            // Compared with the output, not the input, so dots with a dropped character between
            // them merge too.
            continue;
        } else {
            out.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
        }
    }
    std::size_t first = 0;
    while (first < out.size() && blank(out[first]))
        ++first;
    std::size_t last = out.size();
    while (last > first && blank(out[last - 1]))
        --last;
    out = out.substr(first, last - first);
    if (out.size() <= max_bytes) return out;
    const auto dot = out.rfind('.');
    // An extension must leave room for at least one byte of stem. "quarterly.csv" at 10 bytes
    // keeps ".csv" and cuts the stem to 6: "quarte.csv".
    const std::string extension = dot != std::string::npos && dot > 0 &&
                                          out.size() - dot <= longest_kept_extension &&
                                          out.size() - dot < max_bytes
                                      ? out.substr(dot)
                                      : std::string();
    std::string cut(utf8_prefix(std::string_view(out).substr(0, out.size() - extension.size()),
                                max_bytes - extension.size()));
    // The cut can expose a blank again: "ab cd.csv" at 7 bytes leaves "ab ", which becomes
    // "ab.csv".
    while (!cut.empty() && blank(cut.back()))
        cut.pop_back();
    return cut.empty() ? std::string() : cut + extension;
}

std::string last_segment(std::string_view address) {
    // The query goes first, as it may hold slashes: "/a.zip?from=/b" must give "a.zip".
    address = address.substr(0, address.find_first_of("?#"));
    const auto slash = address.rfind('/');
    if (slash != std::string_view::npos) address.remove_prefix(slash + 1);
    const std::string segment(address);
    // Decoded after the split, so "a%2Fb" stays one segment and is cleaned to "a_b". A malformed
    // escape gives null, and so an empty name.
    const std::unique_ptr<char, decltype(&g_free)> decoded(
        g_uri_unescape_string(segment.c_str(), nullptr), &g_free);
    return decoded ? std::string(decoded.get()) : std::string();
}

}  // namespace

std::string clean_download_name(std::string_view suggested, std::string_view address,
                                std::size_t max_bytes) {
    if (std::string name = clean_name(suggested, max_bytes); !name.empty()) return name;
    if (std::string name = clean_name(last_segment(address), max_bytes); !name.empty()) return name;
    return "download";
}

std::string numbered_name(std::string_view name, unsigned n) {
    if (n == 0) return std::string(name);
    const auto dot = name.rfind('.');
    // The number goes before the last dot: "a.tar.gz" with 2 becomes "a.tar (2).gz". Without a
    // dot, or with just a leading one, it goes at the end.
    const std::size_t split = dot != std::string_view::npos && dot > 0 ? dot : name.size();
    return std::string(name.substr(0, split)) + " (" + std::to_string(n) + ")" +
           std::string(name.substr(split));
}

}  // namespace qv::shell::gtk
