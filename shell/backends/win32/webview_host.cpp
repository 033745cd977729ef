#include "webview_host.hpp"

#include "browser_arguments.hpp"
#include "browser_settings.hpp"
#include "completion.hpp"
#include "loader/loader.hpp"
#include "text.hpp"
#include "webview2/environment_options.hpp"
#include "win_error.hpp"

namespace qv::shell::win32 {

using namespace webview2;

namespace {

// The address of the document the web view shows, as the runtime reports it; empty when
// it reports none (then no document is the application's).
std::string current_source(ICoreWebView2* webview) {
    cotaskmem_string source;
    if (webview == nullptr || FAILED(webview->get_Source(source.put()))) return {};
    return to_utf8(source.view());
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
    if (auto done = create_environment(profile_folder); !done) return done;
    if (auto done = create_controller(parent); !done) return done;
    const HRESULT reached = controller_->get_CoreWebView2(webview_.put());
    if (auto done = check(reached, webview_, "Reaching the web view"); !done) return done;
    com_ptr<ICoreWebView2Settings> settings;
    const HRESULT read = webview_->get_Settings(settings.put());
    if (auto done = check(read, settings, "Reading the web view's settings"); !done) return done;
    if (auto done = apply_browser_settings(settings.get()); !done) return done;
    if (auto done = listen(events); !done) return done;
    if (auto done = add_scripts(spec.scripts); !done) return done;
    fit_to(parent);
    if (auto done = check(controller_->put_IsVisible(TRUE), "Showing the web view"); !done) {
        return done;
    }
    const HRESULT navigated = webview_->Navigate(to_utf16(spec.first_address).c_str());
    return check(navigated, "Navigating to " + spec.first_address);
}

Result<void> WebViewHost::create_environment(const std::optional<std::wstring>& profile_folder) {
    auto options = make_com<ICoreWebView2EnvironmentOptions, EnvironmentOptions>();
    const std::wstring language = user_interface_language();
    if (auto done = check(options->put_AdditionalBrowserArguments(browser_arguments),
                          "Setting the browser arguments");
        !done) {
        return done;
    }
    if (auto done = check(options->put_Language(language.c_str()), "Setting the display language");
        !done) {
        return done;
    }
    if (auto done =
            check(options->put_TargetCompatibleBrowserVersion(target_compatible_browser_version),
                  "Setting the target browser version");
        !done) {
        return done;
    }

    const CompletionHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> handler;
    const std::wstring user_data_folder = profile_folder.value_or(std::wstring());
    if (auto done = check(
            loader::create_environment(user_data_folder.c_str(), options.get(), handler.get()),
            "Creating the WebView2 environment");
        !done) {
        return done;
    }
    auto environment = await(handler.completion(), parent_, "the WebView2 environment");
    if (!environment) return qv::unexpected(environment.error());
    environment_ = std::move(*environment);
    return {};
}

Result<void> WebViewHost::create_controller(HWND parent) {
    const CompletionHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> handler;
    if (auto done = check(environment_->CreateCoreWebView2Controller(parent, handler.get()),
                          "Creating the WebView2 controller");
        !done) {
        return done;
    }
    auto controller = await(handler.completion(), parent_, "the WebView2 controller");
    if (!controller) return qv::unexpected(controller.error());
    controller_ = std::move(*controller);
    return {};
}

Result<void> WebViewHost::listen(backend::WindowEvents& events) {
    auto on_navigation = make_callback<ICoreWebView2NavigationStartingEventHandler>(
        [&events](ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) {
            // Cancelled until the shell has decided: a failure on the way, an exception
            // stopped at the handler's boundary included, leaves it cancelled.
            if (const HRESULT hr = args->put_Cancel(TRUE); FAILED(hr)) return hr;
            cotaskmem_string uri;
            if (const HRESULT hr = args->get_Uri(uri.put()); FAILED(hr)) return hr;
            BOOL user_initiated = FALSE;
            if (FAILED(args->get_IsUserInitiated(&user_initiated))) user_initiated = FALSE;
            // NavigationStarting is the top-level document's own: Chromium lets a frame of
            // another origin navigate the top-level document only with the user's
            // activation. Which document that is the runtime tells (Source); without it,
            // it is nobody's own.
            const std::string top_document = current_source(sender);
            const backend::NavigationFacts facts{.frame = backend::NavigatingFrame::top,
                                                 .user_gesture = user_initiated != FALSE,
                                                 .by_top_document = true,
                                                 .redirect = false,
                                                 .input_in_frame = false,
                                                 .top_document = top_document};
            const bool proceed = events.navigation_starting(to_utf8(uri.view()), facts).proceed;
            return proceed ? args->put_Cancel(FALSE) : S_OK;
        });
    if (auto done = navigation_starting_.add(webview_, on_navigation, "Listening for navigations");
        !done) {
        return done;
    }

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
    if (auto done =
            web_message_received_.add(webview_, on_message, "Listening for bridge messages");
        !done) {
        return done;
    }

    // The shell never opens a window of its own: page scripts turn new-window requests
    // of the top-level document into hand-offs, everything else is dropped here.
    auto on_new_window = make_callback<ICoreWebView2NewWindowRequestedEventHandler>(
        [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            return args->put_Handled(TRUE);
        });
    if (auto done =
            new_window_requested_.add(webview_, on_new_window, "Listening for new-window requests");
        !done) {
        return done;
    }

    // A frame's navigation to a scheme registered with Windows (mailto:, ms-msdt:, …) does
    // not pass NavigationStarting; WebView2 would ask the user and start the handler
    // itself. Cancel it always and hand off only what the shell's rule allows. A runtime
    // without the event has no such road to bypass.
    if (auto webview18 = webview_.try_query<ICoreWebView2_18>()) {
        auto on_launch = make_callback<ICoreWebView2LaunchingExternalUriSchemeEventHandler>(
            [&events](ICoreWebView2* sender,
                      ICoreWebView2LaunchingExternalUriSchemeEventArgs* args) {
                const HRESULT cancelled = args->put_Cancel(TRUE);
                cotaskmem_string uri;
                if (FAILED(args->get_Uri(uri.put()))) return cancelled;
                BOOL user_initiated = FALSE;
                if (FAILED(args->get_IsUserInitiated(&user_initiated))) user_initiated = FALSE;
                // Chromium's activation is a frame's own: the user's input landed in it.
                const std::string top_document = current_source(sender);
                const backend::NavigationFacts facts{.frame = backend::NavigatingFrame::child,
                                                     .user_gesture = user_initiated != FALSE,
                                                     .by_top_document = false,
                                                     .redirect = false,
                                                     .input_in_frame = user_initiated != FALSE,
                                                     .top_document = top_document};
                (void)events.navigation_starting(to_utf8(uri.view()), facts);
                return cancelled;
            });
        return launching_external_uri_scheme_.add(webview18, on_launch,
                                                  "Listening for external scheme launches");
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
        if (auto done = check(webview_->AddScriptToExecuteOnDocumentCreated(
                                  to_utf16(script).c_str(), handler.get()),
                              "Adding a page script");
            !done) {
            return done;
        }
    }
    if (auto waited =
            await(std::shared_ptr<bool>(pending, &pending->done), parent_, "the page scripts");
        !waited) {
        return waited;
    }
    return check(pending->first_failure, "Adding a page script");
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

}  // namespace qv::shell::win32
