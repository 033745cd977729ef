#include "webview_host.hpp"

#include <cstdio>

#include "browser_arguments.hpp"
#include "browser_settings.hpp"
#include "completion.hpp"
#include "loader/loader.hpp"
#include "message_wait.hpp"
#include "qv/shell/app.hpp"
#include "recovery/not_responding_dialog.hpp"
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

std::string process_failed_kind_name(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    switch (kind) {
        case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
            return "BROWSER_PROCESS_EXITED";
        case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
            return "RENDER_PROCESS_EXITED";
        case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
            return "RENDER_PROCESS_UNRESPONSIVE";
        case COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED:
            return "FRAME_RENDER_PROCESS_EXITED";
        case COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED:
            return "UTILITY_PROCESS_EXITED";
        case COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED:
            return "SANDBOX_HELPER_PROCESS_EXITED";
        case COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED:
            return "GPU_PROCESS_EXITED";
        case COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED:
            return "PPAPI_PLUGIN_PROCESS_EXITED";
        case COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED:
            return "PPAPI_BROKER_PROCESS_EXITED";
        case COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED:
            return "UNKNOWN_PROCESS_EXITED";
    }
    return "kind " + std::to_string(static_cast<int>(kind));
}

}  // namespace

Result<std::shared_ptr<WebViewHost>> WebViewHost::create(
    HWND parent, const std::optional<std::wstring>& profile_folder, const backend::WindowSpec& spec,
    backend::WindowEvents& events, TaskQueue& tasks) {
    auto host = std::make_shared<WebViewHost>(Key{}, parent, profile_folder, spec, events, tasks);
    if (auto built = host->build(spec.first_address); !built) {
        return qv::unexpected(built.error());
    }
    host->phase_ = Phase::running;
    return host;
}

WebViewHost::WebViewHost(Key, HWND parent, const std::optional<std::wstring>& profile_folder,
                         const backend::WindowSpec& spec, backend::WindowEvents& events,
                         TaskQueue& tasks)
    : parent_(parent),
      profile_folder_(profile_folder),
      label_(spec.label),
      first_address_(spec.first_address),
      scripts_(spec.scripts),
      events_(events),
      tasks_(tasks) {}

Result<void> WebViewHost::build(const std::string& address) {
    life_ = std::make_shared<BrowserLife>();
    if (auto done = create_environment(); !done) return done;
    watch_browser_exit();
    if (auto done = create_controller(); !done) return done;
    const HRESULT reached = controller_->get_CoreWebView2(webview_.put());
    if (auto done = check(reached, webview_, "Reaching the web view"); !done) return done;
    com_ptr<ICoreWebView2Settings> settings;
    const HRESULT read = webview_->get_Settings(settings.put());
    if (auto done = check(read, settings, "Reading the web view's settings"); !done) return done;
    if (auto done = apply_browser_settings(settings.get()); !done) return done;
    if (auto done = listen(); !done) return done;
    if (auto done = add_scripts(); !done) return done;
    fit_to(parent_);
    if (auto done = check(controller_->put_IsVisible(TRUE), "Showing the web view"); !done) {
        return done;
    }
    const HRESULT navigated = webview_->Navigate(to_utf16(address).c_str());
    return check(navigated, "Navigating to " + address);
}

Result<void> WebViewHost::create_environment() {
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
    const std::wstring user_data_folder = profile_folder_.value_or(std::wstring());
    if (auto done = check(
            loader::create_environment(user_data_folder.c_str(), options.get(), handler.get()),
            "Creating the WebView2 environment");
        !done) {
        return done;
    }
    auto environment =
        await(handler.completion(), parent_, "the WebView2 environment", &life_->failed);
    if (!environment) return qv::unexpected(environment.error());
    environment_ = std::move(*environment);
    return {};
}

void WebViewHost::watch_browser_exit() {
    // Without ICoreWebView2Environment5 a rebuild waits the longest time instead.
    const auto environment5 = environment_.try_query<ICoreWebView2Environment5>();
    if (!environment5) return;
    auto on_exit = make_callback<ICoreWebView2BrowserProcessExitedEventHandler>(
        [life = life_](ICoreWebView2Environment*, ICoreWebView2BrowserProcessExitedEventArgs*) {
            life->exited = true;
            return S_OK;
        });
    (void)browser_process_exited_.add(environment5, on_exit, "Listening for the browser's exit");
}

Result<void> WebViewHost::create_controller() {
    const CompletionHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> handler;
    if (auto done = check(environment_->CreateCoreWebView2Controller(parent_, handler.get()),
                          "Creating the WebView2 controller");
        !done) {
        return done;
    }
    auto controller =
        await(handler.completion(), parent_, "the WebView2 controller", &life_->failed);
    if (!controller) return qv::unexpected(controller.error());
    controller_ = std::move(*controller);
    return {};
}

Result<void> WebViewHost::listen() {
    auto on_navigation = make_callback<ICoreWebView2NavigationStartingEventHandler>(
        [this, &events = events_](ICoreWebView2* sender,
                                  ICoreWebView2NavigationStartingEventArgs* args) {
            ++navigations_;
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
        [&events = events_](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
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

    auto on_source = make_callback<ICoreWebView2SourceChangedEventHandler>(
        [this](ICoreWebView2* sender, ICoreWebView2SourceChangedEventArgs*) {
            shown_address_ = current_source(sender);
            return S_OK;
        });
    if (auto done = source_changed_.add(webview_, on_source, "Listening for the shown address");
        !done) {
        return done;
    }

    auto on_failure = make_callback<ICoreWebView2ProcessFailedEventHandler>(
        [this, life = life_](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
            COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
            if (const HRESULT hr = args->get_ProcessFailedKind(&kind); FAILED(hr)) return hr;
            std::optional<int> exit_code;
            const auto args2 = com_ptr<ICoreWebView2ProcessFailedEventArgs>::copy(args)
                                   .try_query<ICoreWebView2ProcessFailedEventArgs2>();
            if (int code = 0; args2 && SUCCEEDED(args2->get_ExitCode(&code))) exit_code = code;
            process_failed(kind, exit_code, *life);
            return S_OK;
        });
    if (auto done = process_failed_.add(webview_, on_failure, "Listening for process failures");
        !done) {
        return done;
    }

    // A frame's navigation to a scheme registered with Windows (mailto:, ms-msdt:, …) does
    // not pass NavigationStarting; WebView2 would ask the user and start the handler
    // itself. Cancel it always and hand off only what the shell's rule allows. A runtime
    // without the event has no such road to bypass.
    if (auto webview18 = webview_.try_query<ICoreWebView2_18>()) {
        auto on_launch = make_callback<ICoreWebView2LaunchingExternalUriSchemeEventHandler>(
            [&events = events_](ICoreWebView2* sender,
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

Result<void> WebViewHost::add_scripts() {
    const std::vector<std::string>& scripts = scripts_;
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
    if (auto waited = await(std::shared_ptr<bool>(pending, &pending->done), parent_,
                            "the page scripts", &life_->failed);
        !waited) {
        return waited;
    }
    return check(pending->first_failure, "Adding a page script");
}

void WebViewHost::release_browser() noexcept {
    navigation_starting_.reset();
    web_message_received_.reset();
    new_window_requested_.reset();
    launching_external_uri_scheme_.reset();
    source_changed_.reset();
    process_failed_.reset();
    controller_ = com_ptr<ICoreWebView2Controller>();
    webview_ = com_ptr<ICoreWebView2>();
}

bool WebViewHost::wait_for_browser_exit(const std::shared_ptr<BrowserLife>& life) {
    // A new environment on the same user data folder may only be made once the old
    // browser process has let go of it (Microsoft: wait for BrowserProcessExited). A
    // runtime that never says so is waited for this long.
    constexpr std::chrono::seconds longest_wait{5};
    const WaitOutcome outcome =
        pump_messages_until([&] { return life->exited || !IsWindow(parent_); }, longest_wait);
    browser_process_exited_.reset();
    environment_ = com_ptr<ICoreWebView2Environment>();
    return (outcome == WaitOutcome::completed || outcome == WaitOutcome::timed_out) &&
           IsWindow(parent_);
}

void WebViewHost::process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                                 std::optional<int> exit_code, BrowserLife& life) {
    const std::string line = "WebView2 ProcessFailed " + process_failed_kind_name(kind) +
                             ", exit code " +
                             (exit_code ? std::to_string(*exit_code) : std::string("unknown"));
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) {
        if (phase_ != Phase::running) return;
        const HangOffer::Verdict verdict = hang_offer_.unresponsive(RecoveryClock::now());
        // Raised every few seconds while the page hangs: said once per hang.
        if (verdict.first_report) report(line);
        if (verdict.offer) {
            tasks_.post([weak = weak_from_this()] {
                if (const auto self = weak.lock()) self->offer();
            });
        }
        return;
    }
    report(line);
    // A render process that ended keeps WebView2's error page; frames' and helpers'
    // processes are started again by WebView2 itself.
    if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) return;
    life.failed = true;
    // During a build, the build's own wait sees it.
    if (phase_ != Phase::running) return;
    phase_ = Phase::rebuild_pending;
    tasks_.post([weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->rebuild(true);
    });
}

void WebViewHost::rebuild(bool after_crash) {
    const auto keep = shared_from_this();
    // The offer closes first (it sees the phase) and rebuilds once it has.
    if (offer_showing_ || !IsWindow(parent_)) return;
    hang_offer_.reloaded();
    phase_ = Phase::rebuilding;
    // A document that died with its browser (blob:, data:) cannot be asked for again.
    const std::string address =
        shown_address_.starts_with("https://") ? shown_address_ : first_address_;
    for (;;) {
        if (after_crash && restart_budget_.browser_ended(RecoveryClock::now()) ==
                               BrowserRestartBudget::Verdict::give_up) {
            give_up("the browser process ended " + std::to_string(restart_budget_.ends_in_a_row()) +
                    " times in a row, each within " +
                    std::to_string(BrowserRestartBudget::streak_gap.count()) +
                    " s of the one before");
        }
        const auto old = life_;
        release_browser();
        // The window closed, or the loop ended: the program is ending anyway.
        if (!wait_for_browser_exit(old)) return;
        auto built = build(address);
        if (built) break;
        if (built.error().kind() == Error::Kind::closed_by_user) return;
        // Ended again while it was being built: another end in a row.
        if (life_->failed) {
            after_crash = true;
            continue;
        }
        give_up("could not rebuild the web view: " + built.error().text());
    }
    phase_ = Phase::running;
    fit_to(parent_);
    if (GetActiveWindow() == parent_) focus();
}

void WebViewHost::offer() {
    const auto keep = shared_from_this();
    if (phase_ != Phase::running || offer_showing_ || !IsWindow(parent_)) {
        hang_offer_.dismissed();
        return;
    }
    probe_page();
    offer_showing_ = true;
    const NotRespondingChoice choice = show_not_responding_dialog(parent_, [this] {
        return hang_offer_.close_requested() || phase_ != Phase::running || !IsWindow(parent_);
    });
    offer_showing_ = false;
    switch (choice) {
        case NotRespondingChoice::wait:
            hang_offer_.waited(RecoveryClock::now());
            break;
        case NotRespondingChoice::reload:
            hang_offer_.reloaded();
            break;
        case NotRespondingChoice::dismissed:
            hang_offer_.dismissed();
            break;
    }
    if (!IsWindow(parent_)) return;
    if (phase_ == Phase::rebuild_pending) {
        rebuild(true);
    } else if (choice == NotRespondingChoice::reload && phase_ == Phase::running) {
        reload_page();
    }
}

void WebViewHost::reload_page() {
    // A page that answers Reload starts a navigation soon; one whose process stays stuck
    // gets a new browser instead, which ends the stuck process with the old one.
    constexpr std::chrono::seconds reload_answer_wait{5};
    const std::uint64_t before = navigations_;
    if (webview_ && SUCCEEDED(webview_->Reload())) {
        const WaitOutcome outcome = pump_messages_until(
            [&] {
                return navigations_ != before || phase_ != Phase::running || !IsWindow(parent_);
            },
            reload_answer_wait);
        if (outcome != WaitOutcome::timed_out) return;
    }
    if (phase_ != Phase::running || !IsWindow(parent_)) return;
    report("the page did not answer Reload; starting a new browser");
    rebuild(false);
}

void WebViewHost::probe_page() {
    if (!webview_) return;
    // The script runs only once the page's process answers again; an answer to an older
    // probe (a page since replaced) is not this page's.
    const std::uint64_t generation = ++probe_generation_;
    auto on_answer = make_callback<ICoreWebView2ExecuteScriptCompletedHandler>(
        [weak = weak_from_this(), generation](HRESULT result, LPCWSTR) {
            const auto self = weak.lock();
            if (self && SUCCEEDED(result) && generation == self->probe_generation_) {
                self->hang_offer_.answered();
            }
            return S_OK;
        });
    (void)webview_->ExecuteScript(L"0", on_answer.get());
}

void WebViewHost::report(const std::string& line) const {
    std::fprintf(stderr, "window %s: %s\n", label_.c_str(), line.c_str());
    std::fflush(stderr);
}

void WebViewHost::give_up(const std::string& why) const {
    fail_fast("window " + label_ + ": " + why + "; giving up");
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
