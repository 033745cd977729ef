// Opening an address with the desktop's registered handler (GIO).
#pragma once

#include <optional>
#include <string_view>

#include "qv/shell/error.hpp"

namespace qv::shell::gtk {

// Opens `address` with the handler the desktop has registered for its scheme, or with
// `program` when one is named.
Result<void> open_address(std::string_view address, std::optional<std::string_view> program);

}  // namespace qv::shell::gtk
