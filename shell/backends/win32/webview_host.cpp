#include "webview_host.hpp"

#include "browser_arguments.hpp"
#include "browser_settings.hpp"
#include "loader/loader.hpp"
#include "message_wait.hpp"
#include "text.hpp"
#include "webview2/environment_options.hpp"
#include "win_error.hpp"

namespace qv::shell::win32 {

using namespace webview2;

namespace {

// The outcome of one asynchronous WebView2 operation.
template <class T>
struct Completion {
    bool done = false;
    HRESULT result = E_PENDING;
    com_ptr<T> value;
};

// Waits while `window` exists: a window closed by its user ends the wait as a failure.
Result<void> await(const std::shared_ptr<bool>& done, HWND window, const char* what) {
    switch (pump_messages_until([&] { return *done || !IsWindow(window); })) {
        case WaitOutcome::completed:
            if (!*done) return fail(std::string("The window was closed while waiting for ") + what);
            return {};
        case WaitOutcome::quit:
            return fail(std::string("The message loop ended while waiting for ") + what);
        case WaitOutcome::failed:
            break;
    }
    return qv::unexpected(win32_error(std::string("Waiting for ") + what, GetLastError()));
}

template <class T>
Result<com_ptr<T>> await(const std::shared_ptr<Completion<T>>& completion, HWND window,
                         const char* what) {
    auto done = std::shared_ptr<bool>(completion, &completion->done);
    if (auto waited = await(done, window, what); !waited) return qv::unexpected(waited.error());
    if (FAILED(completion->result)) {
        return qv::unexpected(hresult_error(std::string("Creating ") + what, completion->result));
    }
    if (!completion->value)
        return qv::unexpected(hresult_error(std::string("Creating ") + what, E_POINTER));
    return completion->value;
}

}  // namespace

Result<std::unique_ptr<WebViewHost>> WebViewHost::create(
    HWND parent, const std::optional<std::wstring>& profile_folder, const backend::WindowSpec& spec,
    backend::WindowEvents& events) {
    auto host = std::make_unique<WebViewHost>(Key{});
    if (auto started = host->start(parent, profile_folder, spec, events); !started) {
        return qv::unexpected(started.error());
    }
    return host;
}

Result<void> WebViewHost::start(HWND parent, const std::optional<std::wstring>& profile_folder,
                                const backend::WindowSpec& spec, backend::WindowEvents& events) {
    parent_ = parent;
    if (FAILED(apartment_.result())) {
        return qv::unexpected(hresult_error("Initialising COM", apartment_.result()));
    }
    if (auto done = create_environment(profile_folder); !done) return done;
    if (auto done = create_controller(parent); !done) return done;
    if (const HRESULT hr = controller_->get_CoreWebView2(webview_.put()); FAILED(hr) || !webview_) {
        return qv::unexpected(hresult_error("Reaching the web view", FAILED(hr) ? hr : E_POINTER));
    }
    com_ptr<ICoreWebView2Settings> settings;
    if (const HRESULT hr = webview_->get_Settings(settings.put()); FAILED(hr) || !settings) {
        return qv::unexpected(
            hresult_error("Reading the web view's settings", FAILED(hr) ? hr : E_POINTER));
    }
    if (auto done = apply_browser_settings(settings.get()); !done) return done;
    if (auto done = listen(events); !done) return done;
    if (auto done = add_scripts(spec.scripts); !done) return done;
    fit_to(parent);
    if (const HRESULT hr = controller_->put_IsVisible(TRUE); FAILED(hr)) {
        return qv::unexpected(hresult_error("Showing the web view", hr));
    }
    if (const HRESULT hr = webview_->Navigate(to_utf16(spec.first_address).c_str()); FAILED(hr)) {
        return qv::unexpected(hresult_error("Navigating to " + spec.first_address, hr));
    }
    return {};
}

Result<void> WebViewHost::create_environment(const std::optional<std::wstring>& profile_folder) {
    auto options = make_com<ICoreWebView2EnvironmentOptions, EnvironmentOptions>();
    const std::wstring arguments = to_utf16(browser_arguments({}));
    const std::wstring language = user_interface_language();
    if (const HRESULT hr = options->put_AdditionalBrowserArguments(arguments.c_str()); FAILED(hr)) {
        return qv::unexpected(hresult_error("Setting the browser arguments", hr));
    }
    if (const HRESULT hr = options->put_Language(language.c_str()); FAILED(hr)) {
        return qv::unexpected(hresult_error("Setting the display language", hr));
    }
    if (const HRESULT hr =
            options->put_TargetCompatibleBrowserVersion(target_compatible_browser_version);
        FAILED(hr)) {
        return qv::unexpected(hresult_error("Setting the target browser version", hr));
    }

    auto completion = std::make_shared<Completion<ICoreWebView2Environment>>();
    auto handler = make_callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [completion](HRESULT result, ICoreWebView2Environment* environment) {
            completion->done = true;
            completion->result = result;
            completion->value = com_ptr<ICoreWebView2Environment>::copy(environment);
            return S_OK;
        });
    const std::wstring user_data_folder = profile_folder.value_or(std::wstring());
    if (const HRESULT hr =
            loader::create_environment(user_data_folder.c_str(), options.get(), handler.get());
        FAILED(hr)) {
        return qv::unexpected(hresult_error("Creating the WebView2 environment", hr));
    }
    auto environment = await(completion, parent_, "the WebView2 environment");
    if (!environment) return qv::unexpected(environment.error());
    environment_ = std::move(*environment);
    return {};
}

Result<void> WebViewHost::create_controller(HWND parent) {
    auto completion = std::make_shared<Completion<ICoreWebView2Controller>>();
    auto handler = make_callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [completion](HRESULT result, ICoreWebView2Controller* controller) {
            completion->done = true;
            completion->result = result;
            completion->value = com_ptr<ICoreWebView2Controller>::copy(controller);
            return S_OK;
        });
    if (const HRESULT hr = environment_->CreateCoreWebView2Controller(parent, handler.get());
        FAILED(hr)) {
        return qv::unexpected(hresult_error("Creating the WebView2 controller", hr));
    }
    auto controller = await(completion, parent_, "the WebView2 controller");
    if (!controller) return qv::unexpected(controller.error());
    controller_ = std::move(*controller);
    return {};
}

Result<void> WebViewHost::listen(backend::WindowEvents& events) {
    EventRegistrationToken token{};
    auto on_navigation = make_callback<ICoreWebView2NavigationStartingEventHandler>(
        [&events](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            cotaskmem_string uri;
            if (const HRESULT hr = args->get_Uri(uri.put()); FAILED(hr)) return hr;
            BOOL user_initiated = FALSE;
            if (FAILED(args->get_IsUserInitiated(&user_initiated))) user_initiated = FALSE;
            // NavigationStarting is the top-level document's own: Chromium lets another
            // frame navigate the top-level document only with the user's activation.
            const backend::NavigationFacts facts{.frame = backend::NavigatingFrame::top,
                                                 .user_gesture = user_initiated != FALSE,
                                                 .by_top_document = true};
            const bool proceed = events.navigation_starting(to_utf8(uri.view()), facts).proceed;
            return args->put_Cancel(proceed ? FALSE : TRUE);
        });
    if (const HRESULT hr = webview_->add_NavigationStarting(on_navigation.get(), &token);
        FAILED(hr)) {
        return qv::unexpected(hresult_error("Listening for navigations", hr));
    }
    navigation_starting_ = token;

    auto on_message = make_callback<ICoreWebView2WebMessageReceivedEventHandler>(
        [&events](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
            // The sender's address as the engine reports it, never one the page wrote.
            cotaskmem_string source;
            if (const HRESULT hr = args->get_Source(source.put()); FAILED(hr)) return hr;
            cotaskmem_string message;
            // Bridge messages are strings; anything else is no bridge message.
            if (FAILED(args->TryGetWebMessageAsString(message.put()))) return S_OK;
            const std::string reply =
                events.bridge_message(to_utf8(source.view()), to_utf8(message.view()));
            if (reply.empty()) return S_OK;
            return sender->PostWebMessageAsString(to_utf16(reply).c_str());
        });
    if (const HRESULT hr = webview_->add_WebMessageReceived(on_message.get(), &token); FAILED(hr)) {
        return qv::unexpected(hresult_error("Listening for bridge messages", hr));
    }
    web_message_received_ = token;

    // The shell never opens a window of its own: page scripts turn new-window requests
    // of the top-level document into hand-offs, everything else is dropped here.
    auto on_new_window = make_callback<ICoreWebView2NewWindowRequestedEventHandler>(
        [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            return args->put_Handled(TRUE);
        });
    if (const HRESULT hr = webview_->add_NewWindowRequested(on_new_window.get(), &token);
        FAILED(hr)) {
        return qv::unexpected(hresult_error("Listening for new-window requests", hr));
    }
    new_window_requested_ = token;

    // A frame's navigation to a scheme registered with Windows (mailto:, ms-msdt:, …) does
    // not pass NavigationStarting; WebView2 would ask the user and start the handler
    // itself. Cancel it always and hand off only what the shell's rule allows. A runtime
    // without the event has no such road to bypass.
    if (auto webview18 = webview_.try_query<ICoreWebView2_18>()) {
        auto on_launch = make_callback<ICoreWebView2LaunchingExternalUriSchemeEventHandler>(
            [&events](ICoreWebView2*, ICoreWebView2LaunchingExternalUriSchemeEventArgs* args) {
                const HRESULT cancelled = args->put_Cancel(TRUE);
                cotaskmem_string uri;
                if (FAILED(args->get_Uri(uri.put()))) return cancelled;
                BOOL user_initiated = FALSE;
                if (FAILED(args->get_IsUserInitiated(&user_initiated))) user_initiated = FALSE;
                const backend::NavigationFacts facts{.frame = backend::NavigatingFrame::child,
                                                     .user_gesture = user_initiated != FALSE,
                                                     .by_top_document = false};
                (void)events.navigation_starting(to_utf8(uri.view()), facts);
                return cancelled;
            });
        if (const HRESULT hr = webview18->add_LaunchingExternalUriScheme(on_launch.get(), &token);
            FAILED(hr)) {
            return qv::unexpected(hresult_error("Listening for external scheme launches", hr));
        }
        webview18_ = std::move(webview18);
        launching_external_uri_scheme_ = token;
    }
    return {};
}

Result<void> WebViewHost::add_scripts(const std::vector<std::string>& scripts) {
    // A script applies to documents created after its completion has arrived, so the
    // first navigation waits for all of them.
    struct Pending {
        std::size_t left = 0;
        HRESULT first_failure = S_OK;
        bool done = false;
    };
    auto pending = std::make_shared<Pending>();
    pending->left = scripts.size();
    pending->done = scripts.empty();
    for (const std::string& script : scripts) {
        auto handler =
            make_callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
                [pending](HRESULT result, LPCWSTR) {
                    if (FAILED(result) && SUCCEEDED(pending->first_failure)) {
                        pending->first_failure = result;
                    }
                    pending->done = --pending->left == 0;
                    return S_OK;
                });
        if (const HRESULT hr = webview_->AddScriptToExecuteOnDocumentCreated(
                to_utf16(script).c_str(), handler.get());
            FAILED(hr)) {
            return qv::unexpected(hresult_error("Adding a page script", hr));
        }
    }
    if (auto waited =
            await(std::shared_ptr<bool>(pending, &pending->done), parent_, "the page scripts");
        !waited) {
        return waited;
    }
    if (FAILED(pending->first_failure)) {
        return qv::unexpected(hresult_error("Adding a page script", pending->first_failure));
    }
    return {};
}

void WebViewHost::fit_to(HWND parent) noexcept {
    RECT client{};
    if (controller_ && GetClientRect(parent, &client)) {
        // A failure leaves the old bounds; the next resize tries again.
        (void)controller_->put_Bounds(client);
    }
}

void WebViewHost::focus() noexcept {
    if (controller_) (void)controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void WebViewHost::parent_moved() noexcept {
    if (controller_) (void)controller_->NotifyParentWindowPositionChanged();
}

WebViewHost::~WebViewHost() {
    if (webview_) {
        if (navigation_starting_) (void)webview_->remove_NavigationStarting(*navigation_starting_);
        if (web_message_received_) {
            (void)webview_->remove_WebMessageReceived(*web_message_received_);
        }
        if (new_window_requested_) {
            (void)webview_->remove_NewWindowRequested(*new_window_requested_);
        }
    }
    if (webview18_ && launching_external_uri_scheme_) {
        (void)webview18_->remove_LaunchingExternalUriScheme(*launching_external_uri_scheme_);
    }
    // Closing releases the browser and every handler it still holds.
    if (controller_) (void)controller_->Close();
}

}  // namespace qv::shell::win32
