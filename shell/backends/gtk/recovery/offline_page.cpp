/*
 * Sorts the error of a failed load into one of three kinds, and builds the page that tells the
 * user about it. The error's domain decides first; its code matters only within WebKit's network
 * domain. The kind then picks the sentence, while the technical reason is passed on as it came.
 */
#include "recovery/offline_page.hpp"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <algorithm>

#include "profile/translate.hpp"

namespace qv::shell::gtk {

LoadFailure classify_load_failure(const GError* error) {
    // Callers may rely on this: any result but none means the error is not null.
    if (error == nullptr) return LoadFailure::none;
    if (error->domain == G_TLS_ERROR) return LoadFailure::certificate;
    if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_PLUGIN_ERROR ||
        error->domain == WEBKIT_DOWNLOAD_ERROR) {
        return LoadFailure::none;
    }
    if (error->domain == WEBKIT_NETWORK_ERROR) {
        switch (error->code) {
            case WEBKIT_NETWORK_ERROR_CANCELLED:            // another load took its place
            case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL:     // handed off, not loaded
            case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST:  // a local file, not the network
                return LoadFailure::none;
            // A code not listed above counts as the network's, so it gets the page and further
            // tries.
            default:
                return LoadFailure::network;
        }
    }
    // Name resolution, refused, reset or timed-out connections, proxies: GIO's and
    // libsoup's own domains.
    return LoadFailure::network;
}

namespace {

std::string sentence(std::string_view product, LoadFailure failure) {
    if (failure == LoadFailure::certificate) {
        return fill_names(
            tr("{product} cannot verify that it is talking to its own server, so it does not "
               "connect. Someone may be intercepting the connection; check the network you are "
               "on."),
            {{"product", product}});
    }
    // Every kind but certificate ends here, none included, so callers must sort that one out
    // before they ask for a page.
    return fill_names(tr("{product} cannot reach its server. Check your internet connection; "
                         "this page tries again by itself."),
                      {{"product", product}});
}

}  // namespace

std::string offline_page_html(const OfflinePageText& text) {
    // ProductPage only views its text, so this string has to live until product_page_html has
    // returned.
    const std::string words = sentence(text.product_name, text.failure);
    return product_page_html({.product_name = text.product_name,
                              .sentence = words,
                              .detail = text.reason,
                              .button = tr("Try again"),
                              .language = page_language(),
                              .dark = text.dark});
}

}  // namespace qv::shell::gtk
