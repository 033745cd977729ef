#include "profile/spelling.hpp"

#include <algorithm>
#include <string_view>

namespace qv::shell::gtk {

std::vector<std::string> spelling_languages(const char* const* names) {
    std::vector<std::string> languages;
    for (; names != nullptr && *names != nullptr; ++names) {
        std::string_view name(*names);
        // language[_territory][.codeset][@modifier]: the dictionaries are named
        // language[_territory].
        name = name.substr(0, name.find_first_of(".@"));
        if (name.empty() || name == "C" || name == "POSIX") continue;
        if (std::find(languages.begin(), languages.end(), name) != languages.end()) continue;
        languages.emplace_back(name);
    }
    return languages;
}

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
