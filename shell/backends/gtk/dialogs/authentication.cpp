#include "dialogs/authentication.hpp"

#include <memory>
#include <string_view>

#include "support/e2e_probe.hpp"

namespace qv::shell::gtk {

namespace {

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = g_ascii_tolower(c);
    return result;
}

int default_port(std::string_view scheme) {
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "http" || scheme == "ws") return 80;
    return -1;
}

std::string origin(std::string_view scheme, std::string_view host, int port) {
    const std::string name = lower(scheme);
    if (port <= 0) port = default_port(name);
    return name + "://" + lower(host) + ":" + std::to_string(port);
}

// The origin of an http(s) address; empty for any other (an opaque origin matches none).
std::string origin_of(const char* address) {
    if (address == nullptr) return {};
    const std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(
        g_uri_parse(address, G_URI_FLAGS_NONE, nullptr), &g_uri_unref);
    if (!uri) return {};
    const char* scheme = g_uri_get_scheme(uri.get());
    const char* host = g_uri_get_host(uri.get());
    if (scheme == nullptr || host == nullptr || default_port(lower(scheme)) < 0) return {};
    return origin(scheme, host, g_uri_get_port(uri.get()));
}

}  // namespace

AuthenticationPrompts::AuthenticationPrompts(WebKitWebView* view)
    : view_(view), committed_origin_(origin_of(webkit_web_view_get_uri(view))) {
    connections_.emplace_back(view, "authenticate",
                              G_CALLBACK(&AuthenticationPrompts::on_authenticate), this);
}

bool AuthenticationPrompts::shows(WebKitAuthenticationRequest* request) {
    const std::unique_ptr<WebKitSecurityOrigin, decltype(&webkit_security_origin_unref)>
        space_origin(webkit_authentication_request_get_security_origin(request),
                     &webkit_security_origin_unref);
    const char* protocol = webkit_security_origin_get_protocol(space_origin.get());
    const std::string asking =
        origin(protocol != nullptr ? protocol : "", webkit_authentication_request_get_host(request),
               static_cast<int>(webkit_authentication_request_get_port(request)));
    const char* realm = webkit_authentication_request_get_realm(request);
    const std::string space = asking + " " + (realm != nullptr ? realm : "");

    const std::string loading = origin_of(webkit_web_view_get_uri(view_));
    const bool top = asking == committed_origin_ || asking == loading;
    const DocumentPlace place{.depth = top ? 0U : 1U, .app_origin = false, .top_origin = top};
    const bool retry = webkit_authentication_request_is_retry(request) != FALSE;
    if (judge(Request::sign_in, place, Act::none) != Answer::asks ||
        (!retry && turned_down_.contains(asking))) {
        e2e_probe("authentication refused", space);
        return false;
    }
    const bool first = shown_.insert(space).second;
    if (!first && !retry) {
        e2e_probe("authentication refused", space);
        return false;
    }
    e2e_probe("authentication shown", space);
    showing_ = asking;
    turned_down_.insert(asking);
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
    webkit_authentication_request_cancel(request);
    return TRUE;
}

void AuthenticationPrompts::committed(std::string_view address) {
    committed_origin_ = origin_of(std::string(address).c_str());
    shown_.clear();
    if (load_since_panel_) turned_down_.clear();
}

}  // namespace qv::shell::gtk
