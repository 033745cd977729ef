// Spell checking in a page's editable fields, in the languages of the user's locale, with
// suggestions in the context menu (WebKit's, through Enchant). A language with no
// dictionary installed is left out silently: no marks, no error.
#pragma once

#include <webkit2/webkit2.h>

namespace qv::shell::gtk {

void enable_spell_checking(WebKitWebContext* context);

}  // namespace qv::shell::gtk
