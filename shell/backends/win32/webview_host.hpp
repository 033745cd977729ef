// The WebView2 web view inside a native window: environment, controller, settings,
// page scripts and the events the shell listens to; and what the window does when the
// browser or the page stops working (ProcessFailed).
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend.hpp"
#include "com.hpp"
#include "event_registration.hpp"
#include "owned_controller.hpp"
#include "recovery/recovery_rules.hpp"
#include "task_queue.hpp"
#include "webview2/abi.hpp"

namespace qv::shell::win32 {

class WebViewHost : public std::enable_shared_from_this<WebViewHost> {
  public:
    // Creates the web view in `parent`, waiting for WebView2 on this thread's message
    // loop, and starts the first navigation. `profile_folder` empty: WebView2's default.
    // Later work (a rebuild, the not-responding offer) runs from `tasks`.
    static Result<std::shared_ptr<WebViewHost>> create(
        HWND parent, const std::optional<std::wstring>& profile_folder,
        const backend::WindowSpec& spec, backend::WindowEvents& events, TaskQueue& tasks);
    // Only create() can make the key, so hosts are always made through it.
    class Key {
        friend class WebViewHost;
        Key() = default;
    };
    WebViewHost(Key, HWND parent, const std::optional<std::wstring>& profile_folder,
                const backend::WindowSpec& spec, backend::WindowEvents& events, TaskQueue& tasks);
    WebViewHost(const WebViewHost&) = delete;
    WebViewHost& operator=(const WebViewHost&) = delete;

    void fit_to(HWND parent) noexcept;
    void focus() noexcept;
    void parent_moved() noexcept;

  private:
    // What one browser process has told. Shared with the handlers of its environment and
    // web view, so that a report that arrives late is read against its own process.
    struct BrowserLife {
        bool failed = false;  // ProcessFailed: the browser process ended
        bool exited = false;  // BrowserProcessExited: it and its helpers are gone
    };
    enum class Phase { building, running, rebuild_pending, rebuilding };

    Result<void> build(const std::string& address);
    Result<void> create_environment();
    void watch_browser_exit();
    Result<void> create_controller();
    Result<void> listen();
    Result<void> add_scripts();
    // Removes the handlers and closes the controller; the environment stays until its
    // browser process has gone (wait_for_browser_exit).
    void release_browser() noexcept;
    [[nodiscard]] bool wait_for_browser_exit(const std::shared_ptr<BrowserLife>& life);

    void process_failed(webview2::COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                        std::optional<int> exit_code, BrowserLife& life);
    // Builds a new environment and web view in the same window and shows the address
    // that was shown. `after_crash`: the browser process ended by itself, and counts
    // against the restart budget.
    void rebuild(bool after_crash);
    void offer();
    void reload_page();
    void probe_page();
    void report(const std::string& line) const;
    [[noreturn]] void give_up(const std::string& why) const;

    HWND parent_ = nullptr;
    std::optional<std::wstring> profile_folder_;
    std::string label_;
    std::string first_address_;
    std::vector<std::string> scripts_;
    backend::WindowEvents& events_;
    TaskQueue& tasks_;

    Phase phase_ = Phase::building;
    std::shared_ptr<BrowserLife> life_;
    // The top-level document's address, as the runtime last reported it.
    std::string shown_address_;
    std::uint64_t navigations_ = 0;
    std::uint64_t probe_generation_ = 0;
    bool offer_showing_ = false;
    BrowserRestartBudget restart_budget_;
    HangOffer hang_offer_;

    com_ptr<webview2::ICoreWebView2Environment> environment_;
    using E5 = webview2::ICoreWebView2Environment5;
    EventRegistration<&E5::add_BrowserProcessExited, &E5::remove_BrowserProcessExited>
        browser_process_exited_;
    com_ptr<webview2::ICoreWebView2> webview_;
    // Closed after the handlers below are removed, before the web view is released.
    OwnedController controller_;
    // Handlers are removed in the reverse order of these members: navigations first.
    using W = webview2::ICoreWebView2;
    EventRegistration<&W::add_ProcessFailed, &W::remove_ProcessFailed> process_failed_;
    EventRegistration<&W::add_SourceChanged, &W::remove_SourceChanged> source_changed_;
    // Where the runtime offers it (ICoreWebView2_18).
    using W18 = webview2::ICoreWebView2_18;
    EventRegistration<&W18::add_LaunchingExternalUriScheme, &W18::remove_LaunchingExternalUriScheme>
        launching_external_uri_scheme_;
    EventRegistration<&W::add_NewWindowRequested, &W::remove_NewWindowRequested>
        new_window_requested_;
    EventRegistration<&W::add_WebMessageReceived, &W::remove_WebMessageReceived>
        web_message_received_;
    EventRegistration<&W::add_NavigationStarting, &W::remove_NavigationStarting>
        navigation_starting_;
};

}  // namespace qv::shell::win32
