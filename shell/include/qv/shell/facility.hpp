#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv/shell/error.hpp"

namespace qv::shell {

// Hands addresses to the program the desktop has registered for them.
class AddressLauncher {
  public:
    virtual ~AddressLauncher() = default;
    // Opens `address` with `program`, or with the registered handler when none is named.
    virtual Result<void> launch(std::string_view address,
                                std::optional<std::string_view> program) = 0;
};

// What the shell lends a facility while the application is built. Everything it hands
// out lives as long as the application.
class FacilityHost {
  public:
    [[nodiscard]] virtual AddressLauncher& address_launcher() = 0;

  protected:
    ~FacilityHost() = default;
};

// A facility adds native operations to the shell, page scripts to every page, and a
// group of commands on the command bridge named after it ("<facility>.<command>"), which
// pages may run only where a grant allows it.
class Facility {
  public:
    virtual ~Facility() = default;

    [[nodiscard]] virtual std::string_view name() const = 0;
    // Scripts run at the start of every top-level document of every window.
    [[nodiscard]] virtual std::vector<std::string> page_scripts() const { return {}; }
    // Called once while the application is built, before any window exists.
    virtual Result<void> initialise(FacilityHost& host) = 0;
};

}  // namespace qv::shell
