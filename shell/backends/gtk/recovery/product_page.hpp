// The program's own pages: a self-contained document with the product's name and icon,
// one sentence, a line of technical detail and a button that reloads the address the
// document stands in for, in the desktop's light or dark colours. The offline page and
// the page of a crashed web process are such pages.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <string_view>

namespace qv::shell::gtk {

struct ProductPage {
    std::string_view product_name;
    std::string_view sentence;  // any text
    std::string_view detail;    // technical, shown in small type; any text
    std::string_view button;
    std::string_view language = "en";
    bool dark = false;
};

[[nodiscard]] std::string product_page_html(const ProductPage& page);

// Replaces the characters that have a meaning in HTML text and attribute values.
[[nodiscard]] std::string escape_html(std::string_view text);

// Dark when the desktop prefers it (theme.hpp sets GTK's preference) or the GTK theme
// itself is a dark one.
[[nodiscard]] bool desktop_is_dark(GtkSettings* settings);

}  // namespace qv::shell::gtk
