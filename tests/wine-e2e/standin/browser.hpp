// What one web view of the stand-in is: its host window, bounds, the address of its
// document, the handlers the program registered, and the scripted session it plays.
// The COM objects (controller, web view, settings) are thin faces over this state.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "com_object.hpp"
#include "runtime.hpp"

namespace qv::standin {

using namespace qv::webview2;

struct Browser : std::enable_shared_from_this<Browser> {
    explicit Browser(std::shared_ptr<Runtime> rt) : runtime(std::move(rt)) {}
    ~Browser() { close(); }
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    std::shared_ptr<Runtime> runtime;
    HWND parent = nullptr;  // the window the program gave the controller
    HWND host = nullptr;    // the web view's own child window inside it
    RECT bounds{};
    bool bounds_set = false;
    bool visible = true;
    bool closed = false;
    std::wstring source = L"about:blank";
    std::uint64_t navigation_id = 0;
    bool session_started = false;
    std::int64_t next_token = 1;
    int next_script = 1;
    ICoreWebView2* webview = nullptr;  // not owned: the controller owns the web view

    Handlers<ICoreWebView2NavigationStartingEventHandler> navigation_starting;
    Handlers<ICoreWebView2WebMessageReceivedEventHandler> web_message_received;
    Handlers<ICoreWebView2NewWindowRequestedEventHandler> new_window_requested;
    Handlers<ICoreWebView2DocumentTitleChangedEventHandler> document_title_changed;
    Handlers<ICoreWebView2LaunchingExternalUriSchemeEventHandler> launching_external_uri_scheme;
    Handlers<ICoreWebView2ProcessFailedEventHandler> process_failed;
    Handlers<ICoreWebView2SourceChangedEventHandler> source_changed;

    // The page's render process stops answering ("hang" step) until "recover" or a
    // Reload it answers ("answered"; "ignored": it does not).
    bool hung = false;
    std::uint64_t hang_generation = 0;
    std::string reload_mode = "answered";
    // ExecuteScript completions held while the page does not answer.
    std::vector<Ref<ICoreWebView2ExecuteScriptCompletedHandler>> held_scripts;

    Log& log() { return runtime->log(); }

    // Raises NavigationStarting; returns whether a handler cancelled the navigation.
    // `user`: IsUserInitiated, as for the user's gestures and the program's own Navigate.
    bool raise_navigation_starting(const std::wstring& uri, bool redirected, std::uint64_t id,
                                   bool user = true);
    // Raises LaunchingExternalUriScheme (a frame's navigation to a scheme registered with
    // Windows); returns whether a handler cancelled it.
    bool raise_launching_external(const std::wstring& uri, bool user_initiated);
    // The program asked to navigate: the event follows later, from the message loop.
    void navigate_requested(std::wstring uri);
    // Raises ProcessFailed with `kind` to the handlers registered now.
    void raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind, int exit_code);
    // The browser process ends: the controller closed, then ProcessFailed and
    // BrowserProcessExited in `order` ("failed_first", "exited_first", or "no_exited_event").
    void end_browser_process(const std::string& order, int exit_code);
    void unresponsive();
    // Completes the held ExecuteScript calls: run (the page answered) or failed.
    void release_held_scripts(bool run);
    void close();
};

// The web view's ICoreWebView2_18 (webview18.cpp), sharing the web view's lifetime.
struct Face18;
class WebView18Face {
  public:
    WebView18Face(ICoreWebView2* owner, Browser* browser);
    ~WebView18Face();
    WebView18Face(const WebView18Face&) = delete;
    WebView18Face& operator=(const WebView18Face&) = delete;
    [[nodiscard]] ICoreWebView2_18* get() const;

  private:
    std::unique_ptr<Face18> storage_;
};

// Plays the session's steps one after another, each from its own posted task.
void start_session(const std::shared_ptr<Browser>& browser);

// Window facts as seen from inside the process, for the log.
json probe_window(const Browser& browser);

// The objects the runtime hands out.
Ref<ICoreWebView2Environment> make_environment(std::shared_ptr<Runtime> runtime);
Ref<ICoreWebView2Controller> make_controller(std::shared_ptr<Browser> browser);
Ref<ICoreWebView2> make_webview(std::shared_ptr<Browser> browser);
Ref<ICoreWebView2Settings> make_settings(std::shared_ptr<Browser> browser);
// What the program did with one event's arguments.
struct Outcome {
    bool cancel = false;
    bool handled = false;
    bool new_window = false;
    int cancel_puts = 0;
};

Ref<ICoreWebView2NavigationStartingEventArgs> make_navigation_args(
    std::shared_ptr<Browser> browser, std::wstring uri, bool redirected, bool user,
    std::uint64_t id, std::shared_ptr<Outcome> outcome);
Ref<ICoreWebView2WebMessageReceivedEventArgs> make_message_args(std::shared_ptr<Browser> browser,
                                                                std::wstring source, json message);
Ref<ICoreWebView2LaunchingExternalUriSchemeEventArgs> make_launching_args(
    std::shared_ptr<Browser> browser, std::wstring uri, bool user_initiated,
    std::shared_ptr<Outcome> outcome);
Ref<ICoreWebView2ProcessFailedEventArgs> make_process_failed_args(
    std::shared_ptr<Browser> browser, COREWEBVIEW2_PROCESS_FAILED_KIND kind, int exit_code);
Ref<ICoreWebView2BrowserProcessExitedEventArgs> make_browser_exited_args(Log& log, bool failed);
Ref<ICoreWebView2SourceChangedEventArgs> make_source_changed_args();
Ref<ICoreWebView2NewWindowRequestedEventArgs> make_new_window_args(
    std::shared_ptr<Browser> browser, std::wstring uri, std::shared_ptr<Outcome> outcome);

// Reads the program's environment options object into the log entry.
json read_options(IUnknown* options);

std::string iid_text(REFIID iid);

}  // namespace qv::standin
