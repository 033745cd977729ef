// Starting the desktop's programs: opening an address with the handler the desktop has
// registered for it (GIO), and showing a file in the file manager. Every program the shell
// starts is started here.
#pragma once

#include <gio/gio.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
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

// How show_in_folder() went.
enum class FolderShown { by_file_manager, folder_opened, not_shown };

// Shows `file` selected in its folder by the desktop's file manager
// (org.freedesktop.FileManager1 on `bus`, which the bus starts when it has to); without one
// (or without a bus), opens the folder with open_address and `user_umask`. `shown` runs
// once that is known, unless `cancellable` was cancelled first.
void show_in_folder(const std::filesystem::path& file, GDBusConnection* bus, mode_t user_umask,
                    GCancellable* cancellable, std::function<void(FolderShown)> shown);

}  // namespace qv::shell::gtk
