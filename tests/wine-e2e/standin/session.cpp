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
//   {"do":"browser_exit","order":O,"exit_code":N,"close_window_after_ms":T}
//                                                    the browser process ends (O: see
//                                                    Browser::end_browser_process); the
//                                                    session goes on in the next web view;
//                                                    with T, WM_CLOSE reaches the window T ms
//                                                    later
//   {"do":"hang","repeats":N,"every_ms":T,"reload":"answered"|"ignored"}
//                                                    the page stops answering: ProcessFailed
//                                                    (unresponsive) now and N times more
//   {"do":"recover"}                                 the page answers again
//   {"do":"offer","press":B,"screenshot":P}         waits for a window owned by the
//                                                    program's window, logs what it shows,
//                                                    waits for the file P (the rig's
//                                                    screenshot) if given, clicks button B
//   {"do":"offer_gone","within_ms":T}               whether that window goes within T ms
#include <cwchar>
#include <string>
#include <vector>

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

// The visible window that the program's window owns (a dialog), if any.
HWND owned_window(const Browser& b) {
    struct Search {
        HWND owner;
        HWND found;
    } search{top_level(b), nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) == s->owner) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring window_text(HWND window) {
    wchar_t text[512] = L"";
    GetWindowTextW(window, text, 512);
    return text;
}

std::wstring class_of(HWND window) {
    wchar_t name[128] = L"";
    GetClassNameW(window, name, 128);
    return name;
}

std::vector<HWND> children(HWND window) {
    std::vector<HWND> out;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

std::wstring without_ampersand(std::wstring text) {
    std::erase(text, L'&');
    return text;
}

void press_button(HWND dialog, const std::wstring& label) {
    for (HWND child : children(dialog)) {
        if (_wcsicmp(class_of(child).c_str(), L"Button") == 0 &&
            without_ampersand(window_text(child)) == label) {
            PostMessageW(child, BM_CLICK, 0, 0);
            return;
        }
    }
}

void offer_step(const std::shared_ptr<Browser>& b, std::size_t index, const json& step,
                ULONGLONG started, bool shot_asked) {
    const HWND dialog = owned_window(*b);
    const ULONGLONG waited = GetTickCount64() - started;
    std::weak_ptr<Browser> weak = b;
    const auto again = [&](unsigned ms, bool shot) {
        b->runtime->dispatcher().post_after(ms, [weak, index, step, started, shot] {
            if (const auto alive = weak.lock(); alive && !alive->closed) {
                offer_step(alive, index, step, started, shot);
            }
        });
    };
    if (!dialog) {
        if (waited < 8000) return again(100, shot_asked);
        b->log().event("offer", {{"found", false}, {"waited_ms", waited}});
        return next_step(b, index + 1, step.value("pause_ms", 0u));
    }
    const std::wstring marker = utf16(step.value("screenshot", std::string()));
    if (!marker.empty() && !shot_asked) {
        b->log().event("offer_screenshot", {{"marker", utf8(marker)}});
        return again(100, true);
    }
    if (!marker.empty() && GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES &&
        waited < 15000) {
        return again(100, true);
    }
    json texts = json::array();
    json buttons = json::array();
    for (HWND child : children(dialog)) {
        if (!IsWindowVisible(child)) continue;
        const std::wstring text = without_ampersand(window_text(child));
        if (text.empty()) continue;
        (_wcsicmp(class_of(child).c_str(), L"Button") == 0 ? buttons : texts).push_back(utf8(text));
    }
    const HWND owner = top_level(*b);
    int owned = 0;
    std::pair<HWND, int*> owner_and_count{owner, &owned};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            auto* count = reinterpret_cast<std::pair<HWND, int*>*>(data);
            if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) == count->first) {
                ++*count->second;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&owner_and_count));
    b->log().event("offer", {{"found", true},
                             {"owned_windows", owned},
                             {"waited_ms", waited},
                             {"title", utf8(window_text(dialog))},
                             {"texts", texts},
                             {"buttons", buttons},
                             {"owner_enabled", IsWindowEnabled(owner) != FALSE},
                             {"press", step.value("press", "")}});
    if (step.contains("press")) press_button(dialog, utf16(step["press"].get<std::string>()));
    next_step(b, index + 1, step.value("pause_ms", 0u));
}

void offer_gone_step(const std::shared_ptr<Browser>& b, std::size_t index, const json& step,
                     ULONGLONG started) {
    const ULONGLONG waited = GetTickCount64() - started;
    const bool gone = owned_window(*b) == nullptr;
    if (!gone && waited < step.value("within_ms", 3000u)) {
        std::weak_ptr<Browser> weak = b;
        b->runtime->dispatcher().post_after(100, [weak, index, step, started] {
            if (const auto alive = weak.lock(); alive && !alive->closed) {
                offer_gone_step(alive, index, step, started);
            }
        });
        return;
    }
    b->log().event("offer_gone", {{"gone", gone}, {"waited_ms", waited}});
    next_step(b, index + 1, step.value("pause_ms", 0u));
}

void hang(Browser& b, const json& step) {
    b.hung = true;
    const std::uint64_t generation = ++b.hang_generation;
    b.reload_mode = step.value("reload", std::string("answered"));
    b.unresponsive();
    const unsigned every = step.value("every_ms", 1000u);
    std::weak_ptr<Browser> weak = b.shared_from_this();
    for (unsigned i = 1; i <= step.value("repeats", 0u); ++i) {
        b.runtime->dispatcher().post_after(every * i, [weak, generation] {
            const auto alive = weak.lock();
            if (alive && alive->hang_generation == generation) alive->unresponsive();
        });
    }
}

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
    } else if (action == "browser_exit") {
        session_resume_step = index + 1;
        if (const unsigned after = step.value("close_window_after_ms", 0u); after > 0) {
            // The user closes the window while the program is getting a new browser.
            const HWND top = top_level(*b);
            b->runtime->dispatcher().post_after(after, [runtime = b->runtime, top] {
                runtime->log().event("window_closed_by_user", {{"windows", {"QUARVEL"}}});
                PostMessageW(top, WM_CLOSE, 0, 0);
            });
        }
        b->end_browser_process(step.value("order", std::string("failed_first")),
                               step.value("exit_code", -1073741819));
        return;
    } else if (action == "hang") {
        hang(*b, step);
    } else if (action == "recover") {
        b->hung = false;
        ++b->hang_generation;
        b->release_held_scripts(true);
    } else if (action == "offer") {
        offer_step(b, index, step, GetTickCount64(), false);
        return;
    } else if (action == "offer_gone") {
        offer_gone_step(b, index, step, GetTickCount64());
        return;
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
    // A web view that closes before it gets here leaves this step to the next one.
    session_resume_step = index;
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
    browser->log().event("session_start", {{"from_step", session_resume_step.load()}});
    next_step(browser, session_resume_step);
}

}  // namespace qv::standin
