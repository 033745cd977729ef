#include "browser.hpp"

#include "text.hpp"

namespace qv::standin {

bool Browser::raise_navigation_starting(const std::wstring& uri, bool redirected, std::uint64_t id,
                                        bool user) {
    auto outcome = std::make_shared<Outcome>();
    const auto handlers = navigation_starting.snapshot();
    json results = json::array();
    if (!closed && webview) {
        // One arguments object for every handler, as WebView2 does.
        auto args = make_navigation_args(shared_from_this(), uri, redirected, user, id, outcome);
        // Marks in Wine's relay trace: no hand-off may start between them.
        OutputDebugStringW(L"qv-standin: handlers begin");
        for (const auto& handler : handlers)
            results.push_back(hresult_text(handler->Invoke(webview, args.get())));
        OutputDebugStringW(L"qv-standin: handlers end");
    }
    log().event("navigation_starting", {{"uri", utf8(uri)},
                                        {"redirected", redirected},
                                        {"user_initiated", user},
                                        {"id", id},
                                        {"handlers", handlers.size()},
                                        {"cancel", outcome->cancel},
                                        {"cancel_puts", outcome->cancel_puts},
                                        {"handler_results", results}});
    if (!outcome->cancel) source = uri;
    return outcome->cancel;
}

bool Browser::raise_launching_external(const std::wstring& uri, bool user_initiated) {
    auto outcome = std::make_shared<Outcome>();
    const auto handlers = launching_external_uri_scheme.snapshot();
    if (!closed && webview) {
        auto args = make_launching_args(shared_from_this(), uri, user_initiated, outcome);
        OutputDebugStringW(L"qv-standin: handlers begin");
        for (const auto& handler : handlers)
            handler->Invoke(webview, args.get());
        OutputDebugStringW(L"qv-standin: handlers end");
    }
    // Without Cancel WebView2 would ask the user and start the scheme's handler itself.
    log().event("launching_external_uri_scheme", {{"uri", utf8(uri)},
                                                  {"user_initiated", user_initiated},
                                                  {"handlers", handlers.size()},
                                                  {"cancel", outcome->cancel}});
    return outcome->cancel;
}

void Browser::navigate_requested(std::wstring uri) {
    std::weak_ptr<Browser> weak = shared_from_this();
    runtime->dispatcher().post([weak, uri = std::move(uri)] {
        const auto self = weak.lock();
        if (!self || self->closed) return;
        self->raise_navigation_starting(uri, false, ++self->navigation_id);
        if (!self->session_started) start_session(self);
    });
}

void Browser::close() {
    if (closed) return;
    closed = true;
    navigation_starting.clear();
    web_message_received.clear();
    new_window_requested.clear();
    document_title_changed.clear();
    launching_external_uri_scheme.clear();
    if (host) {
        DestroyWindow(host);
        host = nullptr;
    }
}

}  // namespace qv::standin
