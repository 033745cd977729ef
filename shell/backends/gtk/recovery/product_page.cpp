/*
 * Builds a page by filling the named marks of a built-in template, and reads from GTK's settings
 * whether it should be dark. Text from outside goes through escape_html before fill, which inserts
 * values untouched. That escaping serves both the HTML and the template, as it breaks up marks
 * inside a value.
 */
#include "recovery/product_page.hpp"

#include "qv_gtk_product_page.hpp"
#include "support/gobject_ptr.hpp"

namespace qv::shell::gtk {

std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            // A reason of "{{button}}" becomes "&#123;&#123;button}}", which the later fill for
            // button does not match.
            case '{':
                out += "&#123;";
                break;  // no template mark in a value
            default:
                out += c;
        }
    }
    return out;
}

namespace {

// Replaces every {{name}} of the template; values are inserted as they are.
void fill(std::string& page, std::string_view name, std::string_view value) {
    const std::string mark = "{{" + std::string(name) + "}}";
    // The search goes on behind the inserted value, so a value that holds its own mark cannot loop
    // forever.
    for (auto at = page.find(mark); at != std::string::npos;
         at = page.find(mark, at + value.size()))
        page.replace(at, mark.size(), value);
}

}  // namespace

std::string product_page_html(const ProductPage& text) {
    std::string page(product_page::html);
    // The icon first: the other values are text that could contain a mark of its own.
    fill(page, "icon", product_page::icon);
    // One of two fixed words, so it needs no escaping.
    fill(page, "theme", text.dark ? "dark" : "light");
    fill(page, "lang", escape_html(text.language));
    fill(page, "sentence", escape_html(text.sentence));
    fill(page, "reason", escape_html(text.detail));
    fill(page, "button", escape_html(text.button));
    fill(page, "product", escape_html(text.product_name));
    return page;
}

bool desktop_is_dark(GtkSettings* settings) {
    if (settings == nullptr) return false;
    gboolean prefer_dark = FALSE;
    gchar* theme = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &theme, nullptr);
    // g_object_get hands out a copy of the string, which is freed here on return.
    const GCharPtr owned(theme);
    // The suffix is case-sensitive: "Adwaita-dark" counts as dark, "Adwaita" only with the
    // preference set.
    return prefer_dark || (theme != nullptr && std::string_view(theme).ends_with("-dark"));
}

}  // namespace qv::shell::gtk
