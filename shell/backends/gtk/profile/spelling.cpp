#include "profile/spelling.hpp"

#include <string>
#include <vector>

#include "profile/spelling_languages.hpp"

namespace qv::shell::gtk {

void enable_spell_checking(WebKitWebContext* context) {
    const std::vector<std::string> languages = spelling_languages(g_get_language_names());
    // No language of the user's: WebKit would pick one of its own; none is checked instead.
    if (languages.empty()) return;
    std::vector<const gchar*> list;
    for (const std::string& language : languages)
        list.push_back(language.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_spell_checking_languages(context, list.data());
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

}  // namespace qv::shell::gtk
