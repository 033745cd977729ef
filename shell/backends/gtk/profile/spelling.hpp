// Spell checking in a page's editable fields, in the languages of the user's locale, with
// suggestions in the context menu (WebKit's, through Enchant). A language with no
// dictionary installed is left out silently: no marks, no error.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace qv::shell::gtk {

// The spelling languages of the locale names `names` (g_get_language_names(): "de_DE.UTF-8",
// "de_DE", "de.UTF-8", "de", "C", …): each language once, most specific first, without
// encodings or modifiers, without C and POSIX.
[[nodiscard]] std::vector<std::string> spelling_languages(const char* const* names);

void enable_spell_checking(WebKitWebContext* context);

}  // namespace qv::shell::gtk
