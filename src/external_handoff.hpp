// The external hand-off's part of the policy: which addresses may be given to the
// program the desktop has registered for their scheme, and in what form. Performing the
// hand-off is the shell's (it knows who started the navigation and how often).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "qv/url/url.hpp"

namespace qv::program {

// Percent-encodes what a registered handler's command line must never receive raw:
// C0 controls, space, '"', '<', '>', '\', '^', '`', '{', '|', '}', DEL, every byte of
// 0x80 or above, and a '%' that does not begin a valid "%XX" escape. Everything else,
// existing escapes included, is kept. Handlers are commonly registered as
// `"…\app.exe" "%1"`, so a raw '"' or space in an opaque path (mailto:, tel:) could
// otherwise add arguments to the handler's command line.
[[nodiscard]] std::string escape_for_handler(std::string_view address);

// The text the open operation receives for `address`, or nullopt when its scheme is not
// one of tel, http, https, mailto and whatsapp.
[[nodiscard]] std::optional<std::string> handoff_text(const url::Url& address);

}  // namespace qv::program
