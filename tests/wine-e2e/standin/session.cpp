// The scripted session: a list of steps from session.json, each run from its own task on
// the UI thread's message queue, so the program's message loop is what drives it.
//   {"do":"navigate","uri":U,"redirects":[R1,...],"user":B}
//                                                    navigation started by the page, by
//                                                    the user's gesture unless "user" is
//                                                    false (IsUserInitiated)
//   {"do":"message","source":S,"string":T}          chrome.webview.postMessage(T)
//   {"do":"message","source":S,"json":V}            postMessage of a non-string value
//   {"do":"new_window","uri":U}                      window.open / target=_blank
//   {"do":"navigate_each","uris":[U1,...]}           navigations started one after the
//                                                    other within one message
//   {"do":"launch_external","uri":U,"user":B}        a frame's navigation to a scheme
//                                                    registered with Windows
//   any step may carry "pause_ms": the next step waits that long
//   {"do":"probe","tag":X}                           window facts into the log
//   {"do":"resize","width":W,"height":H}             SetWindowPos on the top-level window
//   {"do":"close"}                                   WM_CLOSE to the top-level window
//   {"do":"close","then_navigate":U}                 the same, then a navigation started
//                                                    by the page before the close is
//                                                    handled, then the thread's COM
//                                                    apartment into the log once the
//                                                    hand-off it earns has run
//   {"do":"dpi_changed","dpi":D,"width":W,"height":H}
//                                                    WM_DPICHANGED as Windows sends it when
//                                                    the window moves to a monitor of DPI D,
//                                                    suggesting a W x H rectangle in place
#include "browser.hpp"
#include "text.hpp"

namespace qv::standin {

namespace {

json rect_json(const RECT& r) {
    return {{"left", r.left}, {"top", r.top}, {"right", r.right}, {"bottom", r.bottom}};
}

HWND top_level(const Browser& b) {
    return b.parent ? GetAncestor(b.parent, GA_ROOT) : nullptr;
}

void navigate(Browser& b, const json& step) {
    const std::uint64_t id = ++b.navigation_id;
    const bool user = step.value("user", true);
    bool cancelled =
        b.raise_navigation_starting(utf16(step.at("uri").get<std::string>()), false, id, user);
    for (const auto& redirect : step.value("redirects", json::array())) {
        if (cancelled) break;
        cancelled = b.raise_navigation_starting(utf16(redirect.get<std::string>()), true, id, user);
    }
}

void message(Browser& b, const json& step) {
    const std::wstring source = utf16(step.at("source").get<std::string>());
    const json value = step.contains("string") ? step["string"] : step.at("json");
    const auto handlers = b.web_message_received.snapshot();
    b.log().event("web_message_begin",
                  {{"source", utf8(source)}, {"message", value}, {"handlers", handlers.size()}});
    if (!b.closed && b.webview) {
        auto args = make_message_args(b.shared_from_this(), source, value);
        for (const auto& handler : handlers)
            handler->Invoke(b.webview, args.get());
    }
    b.log().event("web_message_end", {{"source", utf8(source)}});
}

void new_window(Browser& b, const json& step) {
    const std::wstring uri = utf16(step.at("uri").get<std::string>());
    const auto handlers = b.new_window_requested.snapshot();
    auto outcome = std::make_shared<Outcome>();
    if (!b.closed && b.webview) {
        auto args = make_new_window_args(b.shared_from_this(), uri, outcome);
        for (const auto& handler : handlers)
            handler->Invoke(b.webview, args.get());
    }
    // Without Handled or NewWindow WebView2 would open a pop-up window of its own.
    b.log().event("new_window_requested",
                  {{"uri", utf8(uri)},
                   {"handlers", handlers.size()},
                   {"handled", outcome->handled},
                   {"new_window", outcome->new_window},
                   {"default_popup", !outcome->handled && !outcome->new_window}});
}

void resize(Browser& b, const json& step) {
    const HWND top = top_level(b);
    RECT before{};
    GetWindowRect(top, &before);
    SetWindowPos(top, nullptr, 0, 0, step.at("width").get<int>(), step.at("height").get<int>(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT window{};
    RECT client{};
    GetWindowRect(top, &window);
    GetClientRect(top, &client);
    b.log().event("resized", {{"asked", {step["width"], step["height"]}},
                              {"window", rect_json(window)},
                              {"client", rect_json(client)},
                              {"bounds", rect_json(b.bounds)},
                              {"bounds_set", b.bounds_set}});
}

void dpi_changed(Browser& b, const json& step) {
    const HWND top = top_level(b);
    RECT suggested{};
    GetWindowRect(top, &suggested);
    suggested.right = suggested.left + step.at("width").get<int>();
    suggested.bottom = suggested.top + step.at("height").get<int>();
    const auto dpi = static_cast<WORD>(step.at("dpi").get<int>());
    SendMessageW(top, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    RECT window{};
    GetWindowRect(top, &window);
    b.log().event("dpi_changed",
                  {{"suggested", rect_json(suggested)}, {"window", rect_json(window)}});
}

void next_step(const std::shared_ptr<Browser>& b, std::size_t index, unsigned pause_ms = 0);

void run_step(const std::shared_ptr<Browser>& b, std::size_t index) {
    const json& steps = b->runtime->session().at("steps");
    if (index >= steps.size()) {
        b->log().event("session_end");
        return;
    }
    const json& step = steps[index];
    const std::string action = step.at("do").get<std::string>();
    b->log().event("step", {{"index", index}, {"step", step}});
    if (action == "navigate") {
        navigate(*b, step);
    } else if (action == "message") {
        message(*b, step);
    } else if (action == "new_window") {
        new_window(*b, step);
    } else if (action == "probe") {
        json facts = probe_window(*b);
        facts["tag"] = step.value("tag", "");
        b->log().event("window", std::move(facts));
    } else if (action == "resize") {
        resize(*b, step);
    } else if (action == "dpi_changed") {
        dpi_changed(*b, step);
    } else if (action == "navigate_each") {
        for (const auto& uri : step.at("uris"))
            b->raise_navigation_starting(utf16(uri.get<std::string>()), false, ++b->navigation_id);
    } else if (action == "launch_external") {
        b->raise_launching_external(utf16(step.at("uri").get<std::string>()),
                                    step.value("user", false));
    } else if (action == "close") {
        PostMessageW(top_level(*b), WM_CLOSE, 0, 0);
        if (step.contains("then_navigate")) {
            b->raise_navigation_starting(utf16(step["then_navigate"].get<std::string>()), false,
                                         ++b->navigation_id);
            // Queued behind the close and the program's posted hand-off.
            b->runtime->dispatcher().post([runtime = b->runtime] {
                runtime->log().event("after_close", {{"apartment", apartment_name()}});
            });
        }
    }
    next_step(b, index + 1, step.value("pause_ms", 0u));
}

// A queued step must not keep the web view alive: a program that has closed and released
// it may unload this DLL right away.
void next_step(const std::shared_ptr<Browser>& b, std::size_t index, unsigned pause_ms) {
    std::weak_ptr<Browser> weak = b;
    auto task = [weak, index] {
        if (const auto alive = weak.lock(); alive && !alive->closed) run_step(alive, index);
    };
    if (pause_ms == 0) {
        b->runtime->dispatcher().post(std::move(task));
    } else {
        b->runtime->dispatcher().post_after(pause_ms, std::move(task));
    }
}

}  // namespace

void start_session(const std::shared_ptr<Browser>& browser) {
    if (browser->session_started) return;
    browser->session_started = true;
    browser->log().event("session_start");
    next_step(browser, 0);
}

}  // namespace qv::standin
