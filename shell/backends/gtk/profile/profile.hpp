// The browser profile of the application's web views: one WebKit web context per
// process, keeping cookies and storage under $XDG_DATA_HOME/<identifier> and its cache
// under $XDG_CACHE_HOME/<identifier>.
#pragma once

#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <string_view>

#include "qv/shell/error.hpp"
#include "qv_gtk_extension_names.hpp"
#include "support/gobject_ptr.hpp"

namespace qv::shell::gtk {

struct ProfilePaths {
    std::filesystem::path data;
    std::filesystem::path cache;
};

[[nodiscard]] ProfilePaths profile_paths(std::string_view identifier);

// The folder of the shell's web-process extension for the program `package_name`:
// <program's folder>/../lib/<package_name>/web-extensions, in the build tree as installed
// (the names are defined in this folder's CMakeLists.txt).
[[nodiscard]] std::filesystem::path extension_folder(std::string_view package_name);
// The file name of the extension in that folder.
inline constexpr const char* navigation_guard_file = extension_names::navigation_guard_file;

struct WebProfile {
    GObjectPtr<WebKitWebContext> context;
    // The umask the program was started with, before the profile made new files private.
    mode_t user_umask = 0;
};

// Creates both profile folders, private to the user (private_folder.hpp), and a web
// context whose cookies persist in them, with the shell's web-process extension when it
// is installed beside the program.
Result<WebProfile> create_web_context(std::string_view identifier, std::string_view package_name);

// Whether `context` runs the shell's web-process extension.
[[nodiscard]] bool has_navigation_guard(WebKitWebContext* context);

}  // namespace qv::shell::gtk
