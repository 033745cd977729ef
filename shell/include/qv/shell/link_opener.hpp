#pragma once

#include <optional>
#include <string_view>

#include "qv/shell/facility.hpp"

namespace qv::shell {

// The link-opening facility: an open operation for native code, a click listener in
// every page, and an open-address command on the command bridge.
class LinkOpener final : public Facility {
  public:
    static constexpr std::string_view facility_name = "opener";
    static constexpr std::string_view open_address_command = "opener.open_address";

    LinkOpener() = default;
    // For tests: open through `launcher` instead of the platform's.
    explicit LinkOpener(AddressLauncher& launcher) : launcher_(&launcher) {}

    [[nodiscard]] std::string_view name() const override { return facility_name; }
    [[nodiscard]] std::vector<std::string> page_scripts() const override;
    Result<void> initialise(FacilityHost& host) override;

    Result<void> open(std::string_view address,
                      std::optional<std::string_view> program = std::nullopt) const;

  private:
    AddressLauncher* launcher_ = nullptr;
};

}  // namespace qv::shell
