// Whether two addresses are of one origin (https://html.spec.whatwg.org/#same-origin),
// for tuple origins: what decides an own-origin page.
#pragma once

#include <string_view>

#include "qv/url/url.hpp"

namespace qv::shell {

// Scheme, host and port equal; the parser already drops a scheme's default port.
[[nodiscard]] bool same_origin(const url::Url& a, const url::Url& b);

// `address` parses and is of the origin of `frontend_location`; false for anything
// that does not parse.
[[nodiscard]] bool is_own_origin(std::string_view frontend_location, std::string_view address);

}  // namespace qv::shell
