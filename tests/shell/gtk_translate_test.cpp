// Values named in the program's messages and their translations.
#include <gtest/gtest.h>

#include <string>

#include "profile/translate.hpp"

namespace qv::shell::gtk {
namespace {

TEST(FillNames, ReplacesEachNameOnce) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"{index} of {total}", "3 of 7"},
        {"{total}: {index}", "7: 3"},  // a translation may reorder them
        {"{index}{index}", "33"},
        {"no names", "no names"},
        {"{unknown} and {", "{unknown} and {"},
        {"{index", "{index"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fill_names(c.text, {{"index", "3"}, {"total", "7"}}), c.expected) << c.text;
}

TEST(FillNames, ValuesStayAsTheyAre) {
    // A value that looks like a name (a page's file name) is not read again.
    EXPECT_EQ(fill_names("{name} is done", {{"name", "{name}{total}"}, {"total", "x"}}),
              "{name}{total} is done");
}

}  // namespace
}  // namespace qv::shell::gtk
