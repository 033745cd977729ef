// The application's state behind App and AppHandle: configuration, grants, facilities,
// the platform backend and the open windows.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backend.hpp"
#include "qv/shell/app.hpp"
#include "qv/shell/link_opener.hpp"
#include "qv/shell/window.hpp"

namespace qv::shell::detail {

class AppState final : private FacilityHost {
  public:
    AppState(Config config, Grants grants, std::vector<std::unique_ptr<Facility>> facilities,
             std::unique_ptr<backend::Platform> platform, SetupHook setup);
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    [[nodiscard]] const Config& config() const noexcept { return config_; }
    [[nodiscard]] const Grants& grants() const noexcept { return grants_; }
    [[nodiscard]] backend::Platform& platform() noexcept { return *platform_; }
    [[nodiscard]] std::span<Facility* const> facilities() const noexcept { return facility_ptrs_; }
    // The names the command bridge knows as facilities: the registered ones.
    [[nodiscard]] std::span<const std::string_view> facility_names() const noexcept {
        return facility_names_;
    }

    // Initialises every facility, in registration order.
    Result<void> initialise_facilities();
    // The set-up hook, handed out once; empty afterwards.
    SetupHook take_setup() noexcept;

    [[nodiscard]] bool has_window(std::string_view label) const;
    // Creates the native window for `spec`; `on_navigation` may be empty. A window its
    // user closed while it was being built fails with Error::Kind::closed_by_user and,
    // when it was the last, ends the loop with status 0.
    Result<void> open_window(backend::WindowSpec spec, NavigationCallback on_navigation);
    // The backend reported that the window labelled `label` is gone.
    void window_closed(const std::string& label);
    // Opens `text` through the link-opening facility once the current event is handled;
    // nothing without the facility.
    void perform_handoff(std::string text);

  private:
    class Channel;
    AddressLauncher& address_launcher() override { return *platform_; }

    struct OpenWindow {
        std::unique_ptr<Channel> channel;
        std::unique_ptr<backend::NativeWindow> native;
    };

    Config config_;
    Grants grants_;
    std::vector<std::unique_ptr<Facility>> facilities_;
    std::vector<Facility*> facility_ptrs_;
    std::vector<std::string_view> facility_names_;
    std::unique_ptr<backend::Platform> platform_;
    // Found once among the facilities; owned by facilities_.
    LinkOpener* opener_ = nullptr;
    SetupHook setup_;
    std::map<std::string, OpenWindow, std::less<>> windows_;
    // Windows that reported their end; released later, never inside the backend's own
    // callback.
    std::vector<OpenWindow> retired_;
};

}  // namespace qv::shell::detail
