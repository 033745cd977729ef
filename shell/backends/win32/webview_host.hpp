// The WebView2 web view inside a native window: environment, controller, settings,
// page scripts and the events the shell listens to.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "backend.hpp"
#include "com.hpp"
#include "event_registration.hpp"
#include "owned_controller.hpp"
#include "webview2/abi.hpp"

namespace qv::shell::win32 {

class WebViewHost {
  public:
    // Creates the web view in `parent`, waiting for WebView2 on this thread's message
    // loop, and starts the first navigation. `profile_folder` empty: WebView2's default.
    static Result<std::unique_ptr<WebViewHost>> create(
        HWND parent, const std::optional<std::wstring>& profile_folder,
        const backend::WindowSpec& spec, backend::WindowEvents& events);
    // Only create() can make the key, so hosts are always made through it.
    class Key {
        friend class WebViewHost;
        Key() = default;
    };
    explicit WebViewHost(Key) {}
    WebViewHost(const WebViewHost&) = delete;
    WebViewHost& operator=(const WebViewHost&) = delete;

    void fit_to(HWND parent) noexcept;
    void focus() noexcept;
    void parent_moved() noexcept;

  private:
    Result<void> start(HWND parent, const std::optional<std::wstring>& profile_folder,
                       const backend::WindowSpec& spec, backend::WindowEvents& events);
    Result<void> create_environment(const std::optional<std::wstring>& profile_folder);
    Result<void> create_controller(HWND parent);
    Result<void> listen(backend::WindowEvents& events);
    Result<void> add_scripts(const std::vector<std::string>& scripts);

    // The window the web view lives in; a wait ends when it is gone.
    HWND parent_ = nullptr;
    com_ptr<webview2::ICoreWebView2Environment> environment_;
    com_ptr<webview2::ICoreWebView2> webview_;
    // Closed after the handlers below are removed, before the web view is released.
    OwnedController controller_;
    // Handlers are removed in the reverse order of these members: navigations first.
    // Where the runtime offers it (ICoreWebView2_18).
    using W18 = webview2::ICoreWebView2_18;
    EventRegistration<&W18::add_LaunchingExternalUriScheme, &W18::remove_LaunchingExternalUriScheme>
        launching_external_uri_scheme_;
    using W = webview2::ICoreWebView2;
    EventRegistration<&W::add_NewWindowRequested, &W::remove_NewWindowRequested>
        new_window_requested_;
    EventRegistration<&W::add_WebMessageReceived, &W::remove_WebMessageReceived>
        web_message_received_;
    EventRegistration<&W::add_NavigationStarting, &W::remove_NavigationStarting>
        navigation_starting_;
};

}  // namespace qv::shell::win32
