#include "main_window.hpp"

#include <algorithm>
#include <utility>

#include "dpi.hpp"
#include "entry_barrier.hpp"
#include "frame_theme.hpp"
#include "geometry.hpp"
#include "profile_folder.hpp"
#include "runtime_dialog.hpp"
#include "text.hpp"
#include "win_error.hpp"
#include "window_icon.hpp"

namespace qv::shell::win32 {

namespace {

constexpr wchar_t window_class[] = L"QvShellWindow";
constexpr DWORD window_style = WS_OVERLAPPEDWINDOW;
constexpr DWORD window_ex_style = 0;

Result<void> register_window_class(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXW description{};
    description.cbSize = sizeof description;
    description.style = CS_HREDRAW | CS_VREDRAW;
    description.lpfnWndProc = procedure;
    description.hInstance = instance;
    description.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    // No background brush: the web view paints the whole client area, and a light brush
    // would flash white in a dark-themed window before it does.
    description.hbrBackground = nullptr;
    description.lpszClassName = window_class;
    if (!RegisterClassExW(&description)) {
        const DWORD error = GetLastError();
        if (error != ERROR_CLASS_ALREADY_EXISTS) {
            return qv::unexpected(win32_error("Registering the window class", error));
        }
    }
    return {};
}

PixelRect primary_work_area() {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (!GetMonitorInfoW(primary, &info)) {
        RECT area{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        return {area.left, area.top, area.right, area.bottom};
    }
    return {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

}  // namespace

MainWindow::MainWindow(Key, const backend::WindowSpec& spec, backend::WindowEvents& events)
    : events_(events),
      min_inner_size_(spec.min_inner_size),
      title_(spec.title),
      inner_size_(spec.inner_size),
      centered_(spec.centered) {}

Result<std::unique_ptr<MainWindow>> MainWindow::create(const WindowContext& context,
                                                       const backend::WindowSpec& spec,
                                                       backend::WindowEvents& events) {
    // The profile folder comes first: if it cannot be made, no window appears at all.
    const std::optional<std::wstring> profile = profile_folder_path(context.identifier);
    if (profile) {
        if (auto made = ensure_folder(*profile); !made) return qv::unexpected(made.error());
    }

    auto window = std::make_unique<MainWindow>(Key{}, spec, events);
    if (auto opened = window->open_native_window(context); !opened) {
        return qv::unexpected(opened.error());
    }
    if (!context.runtime_available) {
        show_runtime_missing_dialog();
        return fail(runtime_missing_error);
    }
    // Shown and focused before the browser exists: a cold runtime start takes seconds, and
    // a window the user can see (and close) tells that the program did start.
    const HWND hwnd = window->window_.get();
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    UpdateWindow(hwnd);

    auto webview = WebViewHost::create(hwnd, profile, spec, events, *context.tasks);
    if (!webview) return qv::unexpected(webview.error());
    window->webview_ = std::move(*webview);
    window->webview_->fit_to(hwnd);
    window->webview_->focus();
    window->report_close_ = true;
    return window;
}

Result<void> MainWindow::open_native_window(const WindowContext& context) {
    if (auto registered = register_window_class(context.instance, &MainWindow::procedure);
        !registered) {
        return registered;
    }
    const unsigned dpi = primary_monitor_dpi();
    const FrameInsets frame = window_frame(window_style, window_ex_style, dpi);
    const PixelSize inner = to_physical(inner_size_, dpi);
    const PixelSize outer = outer_size(inner, frame);
    created_outer_size_ = outer;
    PixelPoint origin{CW_USEDEFAULT, CW_USEDEFAULT};
    if (centered_) origin = centered_origin(primary_work_area(), inner, frame);

    // Hidden until it is placed and themed; `this` reaches the procedure at WM_NCCREATE.
    const HWND hwnd = CreateWindowExW(window_ex_style, window_class, to_utf16(title_).c_str(),
                                      window_style, origin.x, origin.y, outer.width, outer.height,
                                      nullptr, nullptr, context.instance, this);
    if (!hwnd) return qv::unexpected(win32_error("Creating the window", GetLastError()));
    window_.reset(hwnd);
    // WM_GETMINMAXINFO comes before WM_NCCREATE, so the creation size was clamped by
    // the default limits; now that the procedure knows the window, apply it again.
    const PixelPoint placed = centered_ ? origin : PixelPoint{0, 0};
    SetWindowPos(hwnd, nullptr, placed.x, placed.y, outer.width, outer.height,
                 SWP_NOZORDER | SWP_NOACTIVATE | (centered_ ? 0U : SWP_NOMOVE));

    if (context.default_icon) icon_ = make_icon(*context.default_icon);
    if (icon_) {
        SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_.get()));
        SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_.get()));
    }
    apply_frame_theme(hwnd);
    return {};
}

LRESULT CALLBACK MainWindow::procedure(HWND window, UINT message, WPARAM wparam,
                                       LPARAM lparam) noexcept {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wparam, lparam);
    try {
        return self->handle(window, message, wparam, lparam);
    } catch (...) {
        report_caught_exception("the main window's procedure");
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

LRESULT MainWindow::handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_GETMINMAXINFO: {
            auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
            // Windows' default maximum tracking size is about the screen's, and it clamps
            // the size given to CreateWindowExW too: on a screen smaller than the window the
            // window would shrink instead of overhanging. The window has no maximum size.
            limits->ptMaxTrackSize.x =
                std::max<LONG>(limits->ptMaxTrackSize.x, created_outer_size_.width);
            limits->ptMaxTrackSize.y =
                std::max<LONG>(limits->ptMaxTrackSize.y, created_outer_size_.height);
            if (min_inner_size_) {
                const unsigned dpi = window_dpi(window);
                const PixelSize minimum =
                    outer_size(to_physical(*min_inner_size_, dpi),
                               window_frame(window_style, window_ex_style, dpi));
                limits->ptMinTrackSize = POINT{minimum.width, minimum.height};
            }
            return 0;
        }
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            // The size at the new scale must not be clamped by the limit of the old one.
            created_outer_size_ =
                PixelSize{suggested->right - suggested->left, suggested->bottom - suggested->top};
            SetWindowPos(window, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SIZE:
            if (webview_) webview_->fit_to(window);
            return 0;
        case WM_MOVE:
        case WM_MOVING:
            if (webview_) webview_->parent_moved();
            break;
        case WM_SETFOCUS:
            if (webview_) {
                webview_->focus();
                return 0;
            }
            break;
        case WM_SETTINGCHANGE:
            apply_frame_theme(window);
            SetWindowPos(
                window, nullptr, 0, 0, 0, 0,
                SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
            break;
        case WM_DESTROY:
            on_destroy(window);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void MainWindow::on_destroy(HWND window) {
    RemovePropW(window, dark_mode_property);
    webview_.reset();
    (void)window_.release();  // already on its way out
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (std::exchange(report_close_, false)) events_.closed();  // may end this object
}

MainWindow::~MainWindow() {
    report_close_ = false;
    webview_.reset();
    window_.reset();
}

}  // namespace qv::shell::win32
