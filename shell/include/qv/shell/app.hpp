#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "qv/shell/config.hpp"
#include "qv/shell/error.hpp"
#include "qv/shell/facility.hpp"

namespace qv::shell {

namespace detail {
class AppState;
}

class App;

// A cheap, clonable reference to the running application.
class AppHandle {
  public:
    [[nodiscard]] AppHandle clone() const { return *this; }

    // The registered facility of type F, or nullptr.
    template <class F>
    [[nodiscard]] F* facility() const {
        for (Facility* f : facilities()) {
            if (auto* typed = dynamic_cast<F*>(f)) return typed;
        }
        return nullptr;
    }

  private:
    friend class App;
    friend class detail::AppState;
    friend class WindowBuilder;
    explicit AppHandle(std::shared_ptr<detail::AppState> state) : state_(std::move(state)) {}
    [[nodiscard]] std::vector<Facility*> facilities() const;

    std::shared_ptr<detail::AppState> state_;
};

// The hook the shell calls once, on the main thread, when its event loop is ready.
using SetupHook = std::function<Result<void>(App&)>;

class App {
  public:
    [[nodiscard]] AppHandle handle() const { return AppHandle(state_); }

    // Runs the event loop on the calling thread until the last window has closed,
    // then ends the process with status 0. A failing set-up hook ends the process
    // through fail_fast(), unless its error is the user's close of the window it was
    // building (Error::Kind::closed_by_user): that ends it as the last close does.
    [[noreturn]] void run();

  private:
    friend class AppBuilder;
    friend class detail::AppState;
    explicit App(std::shared_ptr<detail::AppState> state) : state_(std::move(state)) {}

    std::shared_ptr<detail::AppState> state_;
};

class AppBuilder {
  public:
    AppBuilder();
    ~AppBuilder();
    AppBuilder(AppBuilder&&) noexcept;
    AppBuilder& operator=(AppBuilder&&) noexcept;

    AppBuilder& facility(std::unique_ptr<Facility> facility);
    AppBuilder& setup(SetupHook hook);
    // Prepares the platform, creates the event loop, registers the built-in command
    // groups and initialises every facility.
    Result<App> build(Config config, Grants grants) &&;

  private:
    std::vector<std::unique_ptr<Facility>> facilities_;
    SetupHook setup_;
};

// Writes `message` and a line feed to standard error and ends the process at once,
// without unwinding (Windows fail-fast; on other platforms an immediate _exit).
[[noreturn]] void fail_fast(std::string_view message) noexcept;

}  // namespace qv::shell
