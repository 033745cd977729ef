#include "profile/private_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "support/file_descriptor.hpp"

namespace qv::shell::gtk {

namespace {

constexpr mode_t user_only = 0700;
constexpr mode_t others_bits = 0077;

// Through a descriptor of the folder itself, never a symbolic link at the path.
void close_to_others(const std::filesystem::path& folder) {
    const FileDescriptor fd(
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) return;
    if (info.st_uid != ::geteuid() || (info.st_mode & others_bits) == 0) return;
    // Failing leaves the folder as it was: the profile still works.
    (void)::fchmod(fd.get(), user_only);
}

}  // namespace

Result<void> ensure_private_folder(const std::filesystem::path& folder) {
    std::error_code error;
    // symlink_status: a dangling link is something that exists, and is left alone.
    if (std::filesystem::exists(std::filesystem::symlink_status(folder, error))) {
        close_to_others(folder);
        return {};
    }
    std::filesystem::create_directories(folder.parent_path(), error);
    if (!error && ::mkdir(folder.c_str(), user_only) != 0) {
        error = std::error_code(errno, std::generic_category());
    }
    if (error) {
        return fail("cannot create the folder " + folder.string() + ": " + error.message());
    }
    return {};
}

mode_t keep_new_files_private() noexcept {
    return ::umask(others_bits);
}

}  // namespace qv::shell::gtk
