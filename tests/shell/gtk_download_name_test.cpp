// The names downloads are saved under, whatever a page or server suggests.
#include <gtest/gtest.h>

#include <string>

#include "download_name.hpp"

namespace qv::shell::gtk {
namespace {

TEST(DownloadName, CleansHostileNames) {
    struct Case {
        std::string suggested;
        const char* address;
        std::string expected;
    };
    const std::string long_name = std::string(296, 'a') + ".csv";
    const Case cases[] = {
        {"report.csv", "https://h/x", "report.csv"},
        {"../../.profile", "https://h/x", "_._.profile"},
        {"/etc/passwd", "https://h/x", "_etc_passwd"},
        {"..", "https://h/file.txt", "file.txt"},
        {".", "https://h/", "download"},
        {".bashrc", "https://h/x", "bashrc"},
        {"a\\b\\c.txt", "https://h/x", "a_b_c.txt"},
        {"bell\a\ttab\nline\x7f.txt", "https://h/x", "belltabline.txt"},
        {"report\xE2\x80\xAEtxt.exe", "https://h/x", "reporttxt.exe"},  // U+202E
        {"  spaced .txt. ", "https://h/x", "spaced .txt"},
        {"a....b", "https://h/x", "a.b"},
        {"", "https://h/files/r%C3%A9sum%C3%A9.pdf?x=1#y", "résumé.pdf"},
        {"\xff\xfe.txt", "https://h/files/fallback.bin", "fallback.bin"},
        {"", "https://h/%2e%2e%2f%2e%2e%2fetc", "_._etc"},
        {"", "https://h/", "download"},
        {"\x01\x02", "https://h/%00", "download"},
        {long_name, "https://h/x", std::string(243, 'a') + ".csv"},
    };
    for (const Case& c : cases) {
        const std::string name = clean_download_name(c.suggested, c.address, 247);
        EXPECT_EQ(name, c.expected) << c.suggested << " from " << c.address;
        EXPECT_LE(name.size(), 247u);
        EXPECT_EQ(name.find('/'), std::string::npos);
    }
}

TEST(DownloadName, CutsAtACharacter) {
    // 100 two-byte characters in 51 bytes: 25 characters, no half of one.
    std::string name;
    for (int i = 0; i < 100; ++i)
        name += "é";
    EXPECT_EQ(clean_download_name(name, "https://h/x", 51), name.substr(0, 50));
}

TEST(DownloadName, NumbersATakenName) {
    struct Case {
        const char* name;
        unsigned n;
        const char* expected;
    };
    const Case cases[] = {
        {"report.csv", 0, "report.csv"},       {"report.csv", 1, "report (1).csv"},
        {"report.csv", 12, "report (12).csv"}, {"archive.tar.gz", 2, "archive.tar (2).gz"},
        {"README", 1, "README (1)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numbered_name(c.name, c.n), c.expected);
}

}  // namespace
}  // namespace qv::shell::gtk
