/*
 * Turns a suggested name or an address into a single file name without path separators, and tells
 * whether a file of a given name and content type would run code when opened.
 * clean_download_name() tries its two sources in turn through clean_name();
 * portable_download_name() then adapts a cleaned name to stricter file systems, and
 * numbered_name() makes variants of it. Cutting and numbering both rely on download_extension() to
 * decide where the stem ends, so a double extension such as ".tar.gz" stays whole in both.
 * runs_code_when_opened() works apart from these, on fixed lists. The functions share no changing
 * state.
 */
#include "downloads/download_name.hpp"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace qv::shell::gtk {

namespace {

// An extension longer than this is cut with the rest of the name.
constexpr std::size_t longest_kept_extension = 16;
// What a name may be on the file systems that count in UTF-16 units (FAT, NTFS, exFAT).
constexpr std::size_t most_utf16_units = 255;

// Characters that change how the rest of a name reads without being seen: a name
// "report", U+202E, "txt.exe" shows as "reportexe.txt".
bool invisible_or_control(gunichar c) {
    // The isolates U+2066 to U+2069 are in the set too: a name holding U+2069 could otherwise end
    // an isolate that a display puts around it.
    return g_unichar_iscntrl(c) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// Trimmed from the ends of a name: a leading dot would hide the file on Unix, and Windows drops
// trailing dots and spaces.
bool blank(char c) {
    return c == ' ' || c == '.';
}

std::string lower(std::string_view text) {
    std::string out(text);
    // Changes ASCII letters only and ignores the locale, so the bytes of other UTF-8 characters
    // pass through and "I" becomes "i" under a Turkish locale too.
    std::ranges::transform(out, out.begin(), [](char c) { return g_ascii_tolower(c); });
    return out;
}

// The longest prefix of `text` of at most `bytes` bytes and `units` UTF-16 units that
// ends at a character (`text` is valid UTF-8).
std::string_view utf8_prefix(std::string_view text, std::size_t bytes, std::size_t units) {
    std::size_t end = 0;
    std::size_t used = 0;
    while (end < text.size()) {
        const auto lead = static_cast<unsigned char>(text[end]);
        // The lead byte gives the character's length. Both limits are tested before the character
        // is taken, so none is split: "aé" with 2 bytes allowed gives "a", because "é" would need
        // bytes 2 and 3.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::size_t cost = length == 4 ? 2 : 1;
        if (end + length > bytes || used + cost > units) break;
        end += length;
        used += cost;
    }
    return text.substr(0, end);
}

// UTF-16 units of `text` (valid UTF-8): one for each character, two for one beyond U+FFFF.
std::size_t utf16_units(std::string_view text) {
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Continuation bytes, of the form 10xxxxxx, add nothing; a lead byte from 0xF0 up starts a
        // four-byte character, which takes a surrogate pair.
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// `name` cut to `max_bytes` bytes and `max_units` UTF-16 units before its extension,
// which stays whole; empty when nothing of the stem is left.
std::string cut_keeping_extension(std::string_view name, std::size_t max_bytes,
                                  std::size_t max_units) {
    // A name within both limits comes back untouched, its trailing dots and spaces included.
    if (name.size() <= max_bytes && utf16_units(name) <= max_units) return std::string(name);
    std::string_view extension = download_extension(name);
    // An extension that would leave no room for a stem is given up and the whole name is cut
    // instead. This also keeps the subtractions below from wrapping around, as an extension never
    // has more UTF-16 units than bytes.
    if (extension.size() >= max_bytes || extension.size() >= max_units) extension = {};
    // With 300 letters and ".csv" under limits of 255, the stem is cut to 251 and the result is
    // 255 long.
    std::string cut(utf8_prefix(name.substr(0, name.size() - extension.size()),
                                max_bytes - extension.size(), max_units - utf16_units(extension)));
    // The cut can land just after a space or dot, which would then stand right before the
    // extension.
    while (!cut.empty() && blank(cut.back()))
        cut.pop_back();
    return cut.empty() ? std::string() : cut + std::string(extension);
}

std::string clean_name(std::string_view name, std::size_t max_bytes) {
    // An empty result tells the caller to try its next source. The check also refuses NUL bytes,
    // and the loop below depends on it: stepping by g_utf8_next_char() needs valid UTF-8.
    if (name.empty() || !g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr))
        return {};
    std::string out;
    const char* end = name.data() + name.size();
    for (const char* p = name.data(); p < end; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (c == '/' || c == '\\') {
            // With the separators replaced, the name cannot lead into another folder:
            // "../../etc/passwd" becomes "._._etc_passwd" here and "_._etc_passwd" after the
            // trimming.
            out += '_';
        } else if (invisible_or_control(c)) {
            // Dropped characters leave no mark, so the dot test below sees the dots on either side
            // of one as neighbours.
            continue;
        } else if (c == '.' && !out.empty() && out.back() == '.') {
            // Compares with the output rather than the input, so "." U+200B "." also shrinks to
            // one dot.
            continue;
        } else {
            out.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
        }
    }
    std::size_t first = 0;
    while (first < out.size() && blank(out[first]))
        ++first;
    std::size_t last = out.size();
    // Stops at `first`, so a name of nothing but dots and spaces ends up empty instead of crossing
    // over.
    while (last > first && blank(out[last - 1]))
        --last;
    // One number serves for both limits: UTF-8 text never has more UTF-16 units than bytes, so the
    // byte limit decides.
    return cut_keeping_extension(std::string_view(out).substr(first, last - first), max_bytes,
                                 max_bytes);
}

std::string last_segment(std::string_view address) {
    // The query and fragment go first, since they may contain slashes of their own:
    // "/files/a%20b.csv?v=1/2" gives "a b.csv", not "2".
    address = address.substr(0, address.find_first_of("?#"));
    const auto slash = address.rfind('/');
    if (slash != std::string_view::npos) address.remove_prefix(slash + 1);
    const std::string segment(address);
    // Decoded after the split, so an escaped slash stays in the segment and clean_name() turns it
    // into "_". A malformed escape or an escaped NUL yields null, hence an empty name.
    const std::unique_ptr<char, decltype(&g_free)> decoded(
        g_uri_unescape_string(segment.c_str(), nullptr), &g_free);
    return decoded ? std::string(decoded.get()) : std::string();
}

// Compares exactly; the lists are in lower case, so callers pass the word through lower() first.
bool one_of(std::string_view word, const auto& list) {
    return std::ranges::find(list, word) != std::ranges::end(list);
}

// Last extensions that compress what the one before names.
constexpr std::string_view compressions[] = {"gz",   "bz2", "xz", "zst", "lz",
                                             "lzma", "lz4", "z",  "br",  "lzo"};

// Extensions of files that run code when the desktop opens them, on this system or on
// another one the file may reach: Chromium's list of dangerous download types
// (download_file_types.asciipb) is the anchor, with this system's own kinds.
constexpr std::string_view code_extensions[] = {
    // This system's programs, scripts, packages and launchers.
    "desktop", "sh", "bash", "zsh", "ksh", "csh", "tcsh", "fish", "command", "run", "bin", "out",
    "elf", "so", "ko", "appimage", "deb", "udeb", "rpm", "snap", "flatpak", "flatpakref",
    "flatpakrepo", "py", "pyc", "pyo", "pyw", "pyz", "pyzw", "pl", "rb", "php", "lua", "tcl", "jar",
    "jnlp", "class", "apk", "aab", "xpi", "crx", "vsix", "mozlz4",
    // macOS.
    "app", "pkg", "mpkg", "dmg", "kext", "prefpane", "scpt", "scptd", "applescript", "osas", "osax",
    "workflow", "action", "terminal", "tool", "webloc", "inetloc", "fileloc",
    // Windows.
    "exe", "com", "bat", "cmd", "scr", "pif", "msi", "msp", "mst", "msu", "msix", "msixbundle",
    "appx", "appxbundle", "appinstaller", "application", "appref-ms", "gadget", "cpl", "dll", "sys",
    "drv", "ocx", "inf", "ins", "isp", "reg", "lnk", "url", "website", "scf", "sct", "shb", "shs",
    "hta", "chm", "hlp", "js", "jse", "vb", "vbe", "vbs", "ws", "wsc", "wsf", "wsh", "ps1",
    "ps1xml", "ps2", "ps2xml", "psc1", "psc2", "psd1", "psm1", "msc", "msh", "msh1", "msh2", "xbap",
    "xll", "settingcontent-ms", "library-ms", "searchconnector-ms", "diagcab", "mof",
    // Pages a browser runs the script of, with the file's rights.
    "html", "htm", "xhtml", "xht", "shtml", "mht", "mhtml"};

// The same kinds as content types, for names that do not say (no extension, or one that
// lies about what the file is).
constexpr std::string_view code_types[] = {"application/x-executable",
                                           "application/x-pie-executable",
                                           "application/x-sharedlib",
                                           "application/x-elf",
                                           "application/x-core",
                                           "application/x-shellscript",
                                           "application/x-sh",
                                           "application/x-csh",
                                           "text/x-sh",
                                           "text/x-shellscript",
                                           "application/x-desktop",
                                           "application/x-msdownload",
                                           "application/x-ms-dos-executable",
                                           "application/x-msdos-program",
                                           "application/x-dosexec",
                                           "application/vnd.microsoft.portable-executable",
                                           "application/x-msi",
                                           "application/x-ms-installer",
                                           "application/x-ms-shortcut",
                                           "application/x-bat",
                                           "application/hta",
                                           "application/x-ms-application",
                                           "application/java-archive",
                                           "application/x-java-archive",
                                           "application/x-jar",
                                           "application/x-java-jnlp-file",
                                           "application/vnd.appimage",
                                           "application/x-iso9660-appimage",
                                           "application/vnd.debian.binary-package",
                                           "application/x-deb",
                                           "application/x-rpm",
                                           "application/x-redhat-package-manager",
                                           "application/vnd.flatpak",
                                           "application/vnd.flatpak.ref",
                                           "application/vnd.flatpak.repo",
                                           "application/vnd.snap",
                                           "application/vnd.android.package-archive",
                                           "application/x-xpinstall",
                                           "application/x-chrome-extension",
                                           "application/x-apple-diskimage",
                                           "application/x-perl",
                                           "text/x-python",
                                           "text/x-python3",
                                           "application/x-ruby",
                                           "application/x-php",
                                           "text/javascript",
                                           "text/html",
                                           "application/xhtml+xml"};

}  // namespace

// Returns the extension with its dot, as a view into `name` that must not outlive it, or an empty
// view. A dot in first place starts a hidden file's name, not an extension, so ".profile" has
// none. The length limit counts the dot.
std::string_view download_extension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot > longest_kept_extension)
        return {};
    const std::string_view last = name.substr(dot);
    // Only a compression suffix looks for a second extension: "report.v2.csv" gives ".csv", while
    // "backup.tar.gz" goes on, with dot at 10 and inner at 6, and gives ".tar.gz".
    if (!one_of(lower(last.substr(1)), compressions)) return last;
    const auto inner = name.rfind('.', dot - 1);
    if (inner == std::string_view::npos || inner == 0) return last;
    const std::string_view middle = name.substr(inner + 1, dot - inner - 1);
    // The part before must look like an extension: in "notes.final copy.gz" the space rules it out
    // and ".gz" is the result.
    const bool word = !middle.empty() && std::ranges::all_of(middle, [](char c) {
        return g_ascii_isalnum(c) != FALSE;
    });
    if (!word || name.size() - inner > longest_kept_extension) return last;
    return name.substr(inner);
}

std::string clean_download_name(std::string_view suggested, std::string_view address,
                                std::size_t max_bytes) {
    // The suggestion wins, then the address's last segment. An address that ends in a slash has an
    // empty one, and the fixed name below keeps the result from ever being empty.
    if (std::string name = clean_name(suggested, max_bytes); !name.empty()) return name;
    if (std::string name = clean_name(last_segment(address), max_bytes); !name.empty()) return name;
    return "download";
}

// Expects a name already cleaned: "/" is not replaced here, and the cut needs valid UTF-8. The
// replaced characters are single ASCII bytes, so the other characters stay intact.
std::string portable_download_name(std::string_view name, std::size_t max_bytes) {
    std::string out(name);
    for (char& c : out) {
        if (std::string_view("<>:\"|?*\\").find(c) != std::string_view::npos) c = '_';
    }
    // Windows reserves device names whatever extension follows, so the stem ends at the first dot,
    // not the last: "nul.tar.gz" becomes "_nul.tar.gz" and "COM1.txt" becomes "_COM1.txt", while
    // "com10.txt" has a five-letter stem and is left alone.
    const std::string stem = lower(std::string_view(out).substr(0, out.find('.')));
    const bool numbered = stem.size() == 4 &&
                          (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '0' &&
                          stem[3] <= '9';
    if (numbered || stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") {
        out.insert(out.begin(), '_');
    }
    // Cut last, because the added underscore can push the name over a limit.
    return cut_keeping_extension(out, max_bytes, most_utf16_units);
}

std::string numbered_name(std::string_view name, unsigned n) {
    // Zero stands for the plain name, so a caller can count up from it. "backup.tar.gz" with 2
    // gives "backup (2).tar.gz". Nothing is cut here: the result grows by a space, two brackets
    // and the digits, 4 bytes for 1, so room for them has to be left beforehand.
    if (n == 0) return std::string(name);
    const std::size_t split = name.size() - download_extension(name).size();
    return std::string(name.substr(0, split)) + " (" + std::to_string(n) + ")" +
           std::string(name.substr(split));
}

bool runs_code_when_opened(std::string_view name, std::string_view content_type) {
    // Takes whatever follows the last dot, without download_extension()'s limits, so the bare name
    // ".desktop" counts too. A name with no dot is judged by its content type alone.
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos && one_of(lower(name.substr(dot + 1)), code_extensions))
        return true;
    // Either the name or the type is enough for true. Parameters and the blanks before them are
    // removed: "Text/HTML ; charset=utf-8" is compared as "text/html". An empty or blank type
    // becomes an empty word, which is not in the list.
    const std::string type = lower(content_type.substr(0, content_type.find(';')));
    const auto end = type.find_last_not_of(" \t");
    return one_of(std::string_view(type).substr(0, end == std::string::npos ? 0 : end + 1),
                  code_types);
}

}  // namespace qv::shell::gtk
