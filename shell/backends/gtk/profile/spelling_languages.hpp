// Which spelling dictionaries the user's locale asks for.
#pragma once

#include <string>
#include <vector>

namespace qv::shell::gtk {

// The spelling languages of the locale names `names` (g_get_language_names(): "de_DE.UTF-8",
// "de_DE", "de.UTF-8", "de", "C", …): each language once, most specific first, without
// encodings or modifiers, without C and POSIX.
[[nodiscard]] std::vector<std::string> spelling_languages(const char* const* names);

}  // namespace qv::shell::gtk
