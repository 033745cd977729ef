// Opening an address with the desktop's registered handler (GIO).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

#include "qv/shell/error.hpp"

namespace qv::shell::gtk {

// Opens `address` with the handler the desktop has registered for its scheme, or with
// `program` when one is named. A program started for it begins with `user_umask` when
// one is given (the umask the program was started with, keep_new_files_private), not
// with the one this process keeps for its profile.
Result<void> open_address(std::string_view address, std::optional<std::string_view> program,
                          std::optional<mode_t> user_umask);

}  // namespace qv::shell::gtk
