#pragma once

#include <string>
#include <vector>

namespace qv::shell {

// What the application is, fixed when it is built; handed to the shell once. (The
// version and the rest of the package information go into the packages and the Windows
// version block when the program is built; nothing reads them at run time.)
struct Config {
    // The application's name for people (the desktop's name of the application).
    std::string product_name;
    // Reverse-domain name; names the per-user folder of the browser profile.
    std::string identifier;
    // Where the application's pages live; pages of this origin are its own pages.
    std::string frontend_location;
    // The name of the installed package: the program's name for the desktop (its icon,
    // its folder of web-process extensions).
    std::string package_name;
};

// A permission grant: pages in `window` may run `command`. Own-origin pages when
// `remote_origin` is empty, otherwise pages of that serialised origin.
struct Grant {
    std::string window;
    std::string command;
    std::string remote_origin;
};

struct Grants {
    std::vector<Grant> allow;
};

}  // namespace qv::shell
