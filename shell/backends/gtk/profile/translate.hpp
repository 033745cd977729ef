// The product's own words in the user's language, through GNU gettext: the catalogues of
// the package's text domain, found beside the program (<program's folder>/../share/locale,
// both in the build tree and once installed). Messages on standard error stay English.
//
// A message may name values as {name}; a translation keeps the same names, in any order.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace qv::shell::gtk {

// Makes `package_name` the process's text domain, read from the catalogues beside the
// program, in UTF-8. Call once, after the locale is set (gtk_init).
void bind_translations(std::string_view package_name);

// The translation of `message`, or `message` itself when there is none.
[[nodiscard]] const char* tr(const char* message) noexcept;
// The translation of the form of `singular`/`plural` that fits `count`.
[[nodiscard]] const char* tr_count(const char* singular, const char* plural,
                                   unsigned long count) noexcept;

// `text` with each {name} replaced by its value; values are inserted as they are, never
// read for names of their own.
[[nodiscard]] std::string fill_names(
    std::string_view text,
    std::initializer_list<std::pair<std::string_view, std::string_view>> values);

// The language of the translations in use, as a page's lang attribute wants it.
[[nodiscard]] const char* page_language() noexcept;

}  // namespace qv::shell::gtk
