/*
 * Decides for each server sign-in challenge whether the engine shows its panel or the challenge is
 * cancelled. Two sets carry the decision: shown_ holds the origin and realm pairs asked for since
 * the last commit, turned_down_ the origins whose panel has not led to a sign-in. A retry passes
 * both sets, but not the judgement of the place it comes from.
 */
#include "dialogs/authentication.hpp"

#include <memory>
#include <string>
#include <string_view>

#include "support/e2e_probe.hpp"
#include "support/page_origin.hpp"

namespace qv::shell::gtk {

namespace {

// The origin of the protection space a challenge is for: its scheme (the engine's name
// for the server's type), host and port, the one origin.hpp makes of them.
Origin space_origin(WebKitAuthenticationRequest* request) {
    // Owns the origin until the function returns, since scheme points into it.
    const std::unique_ptr<WebKitSecurityOrigin, decltype(&webkit_security_origin_unref)> origin(
        webkit_authentication_request_get_security_origin(request), &webkit_security_origin_unref);
    const char* scheme = origin ? webkit_security_origin_get_protocol(origin.get()) : nullptr;
    const char* host = webkit_authentication_request_get_host(request);
    if (scheme == nullptr || host == nullptr) return {};
    const std::string_view name(host);
    std::string address = std::string(scheme) + "://";
    address += name.find(':') != std::string_view::npos ? "[" + std::string(name) + "]"
                                                        : std::string(name);
    if (const guint port = webkit_authentication_request_get_port(request); port != 0)
        address += ":" + std::to_string(port);
    return Origin::of(address + "/");
}

}  // namespace

AuthenticationPrompts::AuthenticationPrompts(WebKitWebView* view)
    : view_(view), committed_origin_(page_origin(view)) {
    connections_.emplace_back(view, "authenticate",
                              G_CALLBACK(&AuthenticationPrompts::on_authenticate), this);
}

bool AuthenticationPrompts::shows(WebKitAuthenticationRequest* request) {
    const Origin asking = space_origin(request);
    const char* realm = webkit_authentication_request_get_realm(request);
    const std::string space = asking.serialization() + " " + (realm != nullptr ? realm : "");

    // A challenge can arrive before its document is committed, so the view's current origin counts
    // as top-level too.
    const bool top = asking.same_as(committed_origin_) || asking.same_as(page_origin(view_));
    const DocumentPlace place{.depth = top ? 0U : 1U, .app_origin = false, .top_origin = top};
    const bool retry = webkit_authentication_request_is_retry(request) != FALSE;
    if (judge(Request::sign_in, place, Act::none) != Answer::asks ||
        (!retry && turned_down_.contains(asking.serialization()))) {
        e2e_probe("authentication refused", space);
        return false;
    }
    // Keyed with the realm, while turned_down_ is keyed by origin alone: a panel dismissed for one
    // realm also refuses first challenges from the others there.
    const bool first = shown_.insert(space).second;
    if (!first && !retry) {
        e2e_probe("authentication refused", space);
        return false;
    }
    e2e_probe("authentication shown", space);
    showing_ = asking.serialization();
    // Counted as turned down from the start, as only success is signalled here; on_authenticated
    // takes the mark back.
    turned_down_.insert(showing_);
    load_since_panel_ = false;
    answered_ = SignalConnection(request, "authenticated",
                                 G_CALLBACK(&AuthenticationPrompts::on_authenticated), this);
    return true;
}

void AuthenticationPrompts::on_authenticated(WebKitAuthenticationRequest*, WebKitCredential*,
                                             gpointer data) {
    auto* self = static_cast<AuthenticationPrompts*>(data);
    self->turned_down_.erase(self->showing_);
}

gboolean AuthenticationPrompts::on_authenticate(WebKitWebView*,
                                                WebKitAuthenticationRequest* request,
                                                gpointer data) {
    if (webkit_authentication_request_is_for_proxy(request)) return FALSE;
    if (static_cast<AuthenticationPrompts*>(data)->shows(request)) return FALSE;  // the panel
    // Cancelled and reported as handled, so the engine's default panel does not appear.
    webkit_authentication_request_cancel(request);
    return TRUE;
}

void AuthenticationPrompts::committed(const Origin& origin) {
    committed_origin_ = origin;
    shown_.clear();
    // Showing a panel resets the flag, so a commit without a newer load keeps the refusals and the
    // panel does not come straight back.
    if (load_since_panel_) turned_down_.clear();
}

}  // namespace qv::shell::gtk
