// Folders that hold what a browser keeps of its user (cookies, storage, cache): open to
// the user alone, as browsers keep their profiles.
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "qv/shell/error.hpp"

namespace qv::shell::gtk {

// Creates `folder` with every missing parent when nothing exists at its path; the folder
// itself is made 0700 (the parents as the umask has them). An existing folder of the
// user's that others may read or enter is closed to them (0700); anything else at the
// path is used as it is.
Result<void> ensure_private_folder(const std::filesystem::path& folder);

// From now on, files and folders that this process and the browser processes it starts
// create are the user's alone. Returns the umask this replaced: the one the program was
// started with, which the programs it hands addresses to and the user's own documents
// keep.
[[nodiscard]] mode_t keep_new_files_private() noexcept;

}  // namespace qv::shell::gtk
