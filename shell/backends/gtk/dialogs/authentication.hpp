// Who may ask the user for a name and password: the engine's panel over the page (it
// names the host) only for the top document's own origin (a frame's is refused,
// page_authority.hpp), once for a protection space shown in the top document, and, once
// the user has cancelled a panel, no more for that origin until another top document
// comes, whatever realm its server names next.
//
// WebKitGTK 4.1 does not say which frame or request a challenge (the view's
// "authenticate") comes from, only its protection space: scheme, host and port
// (webkit_authentication_request_get_security_origin, _get_host, _get_port) and realm.
// A challenge is taken as the top document's when that origin is the top document's:
// the committed top-level address's, or, while a top-level load is in progress, that
// load's address (webkit_web_view_get_uri gives it from the load's start). Challenges of
// any other origin, a frame's or a resource's, are cancelled without a panel. Those of
// a proxy are the engine's alone.
//
// The panel's Cancel goes on without credentials and says nothing (the request's
// "authenticated" comes only with credentials); a wrong name or password brings the
// challenge back as a retry (webkit_authentication_request_is_retry), and credentials that
// worked are sent again without a challenge. So a challenge for a space already shown to
// the user in this document that is not a retry was turned down: it is cancelled without
// a panel, as is one that comes while the panel is open, and so is any challenge of an
// origin whose panel got no credentials. The document that a Cancel lets load (the
// server's page for the refusal) is not another top document: the origin stays refused
// in it.
#pragma once

#include <webkit2/webkit2.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "origin.hpp"
#include "page_authority.hpp"
#include "support/signal_connection.hpp"

namespace qv::shell::gtk {

class AuthenticationPrompts {
  public:
    explicit AuthenticationPrompts(WebKitWebView* view);
    AuthenticationPrompts(const AuthenticationPrompts&) = delete;
    AuthenticationPrompts& operator=(const AuthenticationPrompts&) = delete;

    // A top-level load started: its document is another.
    void load_started() noexcept { load_since_panel_ = true; }
    // A top-level document of `address` was committed.
    void committed(const Origin& origin);

  private:
    [[nodiscard]] bool shows(WebKitAuthenticationRequest* request);

    static gboolean on_authenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                    gpointer self);
    static void on_authenticated(WebKitAuthenticationRequest*, WebKitCredential*, gpointer self);

    WebKitWebView* view_;
    // The origin of the committed top-level document.
    Origin committed_origin_;
    // The protection spaces ("origin realm") shown to the user in that document.
    std::set<std::string> shown_;
    // The origin of the panel shown last, and the origins whose panel got no credentials
    // (the user cancelled it, or it is still open), serialised.
    std::string showing_;
    std::set<std::string> turned_down_;
    // A top-level load started since the last panel was shown: its document is another.
    bool load_since_panel_ = true;
    SignalConnection answered_;
    std::vector<SignalConnection> connections_;
};

}  // namespace qv::shell::gtk
