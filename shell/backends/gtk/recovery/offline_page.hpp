// The page a window shows in place of a top-level document that could not be loaded:
// which failures get it, and its text. Built into the program; it needs no network.
#pragma once

#include <glib.h>

#include <string>
#include <string_view>

#include "recovery/load_failure.hpp"
#include "recovery/product_page.hpp"

namespace qv::shell::gtk {

[[nodiscard]] LoadFailure classify_load_failure(const GError* error);

struct OfflinePageText {
    std::string_view product_name;
    LoadFailure failure = LoadFailure::network;
    std::string_view reason;  // technical, shown in small type; any text
    bool dark = false;
};

// A self-contained document: the product name and icon, one sentence, the reason and a
// "Try again" button that reloads the address the document stands in for.
[[nodiscard]] std::string offline_page_html(const OfflinePageText& text);

}  // namespace qv::shell::gtk
