// The origin of the address a view shows (origin.hpp), for the features that name the page
// or compare its site: the address of the committed top-level document, or, while a
// top-level load is in progress, that load's (webkit_web_view_get_uri gives it from the
// load's start). Opaque for a view that shows nothing.
#pragma once

#include <webkit2/webkit2.h>

#include "origin.hpp"

namespace qv::shell::gtk {

[[nodiscard]] inline Origin page_origin(WebKitWebView* view) {
    const char* address = webkit_web_view_get_uri(view);
    return address != nullptr ? Origin::of(address) : Origin{};
}

}  // namespace qv::shell::gtk
