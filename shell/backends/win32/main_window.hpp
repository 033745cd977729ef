// A top-level native window whose client area is a web view.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "backend.hpp"
#include "geometry.hpp"
#include "handles.hpp"
#include "icon_pixels.hpp"
#include "task_queue.hpp"
#include "webview_host.hpp"

namespace qv::shell::win32 {

// What every window of the process shares, fixed when the platform is created.
struct WindowContext {
    HINSTANCE instance = nullptr;
    std::string identifier;  // names the profile folder
    bool runtime_available = false;
    std::optional<RgbaImage> default_icon;
    // The platform's queue, for work a window does later on its own.
    TaskQueue* tasks = nullptr;
};

class MainWindow final : public backend::NativeWindow {
  public:
    static Result<std::unique_ptr<MainWindow>> create(const WindowContext& context,
                                                      const backend::WindowSpec& spec,
                                                      backend::WindowEvents& events);

    // Only create() can make the key, so windows are always made through it.
    class Key {
        friend class MainWindow;
        Key() = default;
    };
    MainWindow(Key, const backend::WindowSpec& spec, backend::WindowEvents& events);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

  private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam,
                                      LPARAM lparam) noexcept;
    LRESULT handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    Result<void> open_native_window(const WindowContext& context);
    void on_destroy(HWND window);

    backend::WindowEvents& events_;
    std::optional<LogicalSize> min_inner_size_;
    std::string title_;
    LogicalSize inner_size_;
    // The outer size the window is created with, rescaled at every change of scale; it may
    // exceed the screen, and the maximum tracking size never goes below it.
    PixelSize created_outer_size_;
    bool centered_ = false;
    // Reported to the core only for a window that was built completely.
    bool report_close_ = false;
    unique_hicon icon_;
    unique_hwnd window_;
    // Shared with the host's own later work (a rebuild), which may outlive the window.
    std::shared_ptr<WebViewHost> webview_;
};

}  // namespace qv::shell::win32
