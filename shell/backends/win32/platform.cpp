// The Win32 platform of the shell: process preparation, the event loop, windows and
// the hand-off of addresses to Windows.
#include <windows.h>

#include <cstdio>

#include "backend.hpp"
#include "com.hpp"
#include "dpi.hpp"
#include "loader/loader.hpp"
#include "main_window.hpp"
#include "shell_open.hpp"
#include "task_queue.hpp"
#include "win_error.hpp"
#include "window_icon.hpp"

namespace qv::shell::backend {

namespace {

class Win32Platform final : public Platform {
  public:
    explicit Win32Platform(win32::WindowContext context) : context_(std::move(context)) {}

    Result<void> start() {
        if (auto done = win32::check(apartment_.result(), "Initialising COM"); !done) return done;
        context_.tasks = &tasks_;
        return win32::TaskQueue::create(context_.instance, tasks_);
    }

    int run(std::function<void()> ready) override {
        if (ready) ready();
        MSG message{};
        BOOL got = 0;
        while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        return got == 0 ? static_cast<int>(message.wParam) : 1;
    }

    void quit(int status) override { PostQuitMessage(status); }

    void post(std::function<void()> task) override { tasks_.post(std::move(task)); }

    Result<std::unique_ptr<NativeWindow>> create_window(const WindowSpec& spec,
                                                        WindowEvents& events) override {
        auto window = win32::MainWindow::create(context_, spec, events);
        if (!window) return qv::unexpected(window.error());
        return std::unique_ptr<NativeWindow>(std::move(*window));
    }

    Result<void> launch(std::string_view address,
                        std::optional<std::string_view> program) override {
        return win32::shell_open(address, program);
    }

  private:
    // One apartment for the thread, for as long as the loop and what it dispatches run:
    // WebView2 and ShellExecuteExW, in a hand-off posted before a window closed, need it.
    // Declared first, so that it goes last.
    win32::ComApartment apartment_;
    win32::WindowContext context_;
    win32::TaskQueue tasks_;
};

}  // namespace

Result<std::unique_ptr<Platform>> create_platform(const Config& config) {
    win32::WindowContext context;
    context.instance = GetModuleHandleW(nullptr);
    context.identifier = config.identifier;
    context.default_icon = win32::load_default_window_icon(context.instance);
    win32::make_process_dpi_aware();
    // Once per process: a runtime installed later is noticed at the next start.
    context.runtime_available = win32::loader::available_browser_version().has_value();
    // Gives the thread its message queue before anything waits on it.
    MSG message{};
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    auto platform = std::make_unique<Win32Platform>(std::move(context));
    if (auto started = platform->start(); !started) return qv::unexpected(started.error());
    return std::unique_ptr<Platform>(std::move(platform));
}

void terminate_now() noexcept {
    std::fflush(nullptr);
    // __fastfail(FAST_FAIL_FATAL_APP_EXIT): the process ends at once with
    // STATUS_STACK_BUFFER_OVERRUN (0xC0000409), no handler runs. mingw-w64 has no
    // intrinsic for it.
    asm volatile("int $0x29" : : "c"(FAST_FAIL_FATAL_APP_EXIT) : "memory");
    __builtin_unreachable();
}

}  // namespace qv::shell::backend
