// A platform backend for testing the shell's portable core without a display: it records
// what the core asks of it and lets the test play the windows' events.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend.hpp"

namespace qv::shell::testing {

// The status the fake's terminate_now() ends the process with.
inline constexpr int fake_terminate_status = 42;

struct FakeWindow final : backend::NativeWindow {
    backend::WindowSpec spec;
    backend::WindowEvents* events = nullptr;
};

class FakePlatform final : public backend::Platform {
  public:
    int run(std::function<void()> ready) override;
    void quit(int status) override { quit_status = status; }
    void post(std::function<void()> task) override { posted.push_back(std::move(task)); }
    [[nodiscard]] std::chrono::steady_clock::time_point now() const override { return clock; }
    Result<std::unique_ptr<backend::NativeWindow>> create_window(
        const backend::WindowSpec& spec, backend::WindowEvents& events) override;
    Result<void> launch(std::string_view address, std::optional<std::string_view> program) override;

    // What run() does after calling `ready`, before it returns quit_status.
    std::function<void(FakePlatform&)> script;
    std::vector<FakeWindow*> windows;  // owned by the core
    std::vector<std::string> launched;
    // Tasks posted to the event loop and not yet run.
    std::vector<std::function<void()>> posted;
    // Runs what was posted so far, as the event loop would; returns how many ran.
    std::size_t run_posted();
    int quit_status = -1;
    // Stands still unless a test moves it.
    std::chrono::steady_clock::time_point clock{};
    bool fail_windows = false;
    // What a window that fails reports.
    Error::Kind window_failure = Error::Kind::failure;
};

// The platform the last create_platform() made (owned by the application).
FakePlatform* last_platform();
// Makes the next create_platform() fail with this text.
void fail_next_platform(std::string text);

}  // namespace qv::shell::testing
