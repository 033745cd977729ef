/*
 * Joins the retry rules to the web view, the main loop and the desktop's signals. Load events,
 * timer ticks, network and theme changes go into retries_, which answers through show_page, arm,
 * disarm and reload, often before the reporting call has returned. The window has to report
 * starts, failures and commits alike, since the stage kept in retries_ follows from them.
 */
#include "recovery/offline_recovery.hpp"

#include <string_view>
#include <utility>

#include "recovery/offline_page.hpp"
#include "recovery/product_page.hpp"
#include "support/e2e_probe.hpp"

namespace qv::shell::gtk {

OfflineRecovery::OfflineRecovery(WebKitWebView* view, std::string_view app_address, Clock clock)
    : view_(retain(view)),
      clock_(clock),
      monitor_(retain(g_network_monitor_get_default())),
      settings_(retain(gtk_settings_get_default())),
      app_origin_(Origin::of(app_address)) {
    if (monitor_) {
        connections_.emplace_back(monitor_.get(), "network-changed",
                                  G_CALLBACK(&OfflineRecovery::on_network_changed), this);
    }
    // Without settings the page is light and follows no theme.
    if (settings_) {
        for (const char* setting :
             {"notify::gtk-application-prefer-dark-theme", "notify::gtk-theme-name"}) {
            connections_.emplace_back(settings_.get(), setting,
                                      G_CALLBACK(&OfflineRecovery::on_theme_changed), this);
        }
    }
}

bool OfflineRecovery::own_origin(const char* uri) const {
    return uri != nullptr && Origin::of(uri).same_as(app_origin_);
}

bool OfflineRecovery::load_failed(const char* uri, const GError* error) {
    const LoadFailure failure = classify_load_failure(error);
    if (failure == LoadFailure::none || uri == nullptr || !own_origin(uri)) {
        // This load may have run over the offline page, as when a try is cancelled: the page is
        // then idle again and needs a try armed. Without such a load the call changes nothing.
        retries_.stopped();
        return false;
    }
    // Calls show_page before it returns, so the page is already on its way when the engine is told
    // not to show its own.
    retries_.failed({.uri = uri,
                     .failure = failure,
                     .reason = error->message != nullptr ? error->message : ""});
    return true;
}

void OfflineRecovery::committed() {
    retries_.committed();
}

void OfflineRecovery::show_page(const FailedLoad& failed) {
    const char* product = g_get_application_name();
    const std::string page = offline_page_html({.product_name = product ? product : "",
                                                .failure = failed.failure,
                                                .reason = failed.reason,
                                                .dark = desktop_is_dark(settings_.get())});
    // The page stands in for the failed address: it is the document of that address in
    // history, and reloading it loads the address again.
    webkit_web_view_load_alternate_html(view_.get(), page.c_str(), failed.uri.c_str(),
                                        failed.uri.c_str());
}

void OfflineRecovery::arm(unsigned milliseconds) {
    // set() removes the source armed before, so at most one try is pending.
    timer_.set(g_timeout_add(milliseconds, &OfflineRecovery::on_timer, this));
}

void OfflineRecovery::disarm() {
    timer_.reset();
}

void OfflineRecovery::reload() {
    e2e_probe("offline", "tried again by itself");
    // Set ahead of the call, so the flag is there whenever the start is reported.
    own_reload_coming_ = true;
    webkit_web_view_reload(view_.get());
}

gboolean OfflineRecovery::on_timer(gpointer data) {
    auto* self = static_cast<OfflineRecovery*>(data);
    // Forgotten first, as timer() may arm again: forgetting afterwards would lose the new source's
    // id.
    self->timer_.forget();
    self->retries_.timer(self->clock_.now_us());
    return G_SOURCE_REMOVE;
}

void OfflineRecovery::on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
    auto* self = static_cast<OfflineRecovery*>(data);
    // Losing the network changes nothing here. On its return, a last try 300 ms ago makes the next
    // one due in 700 ms.
    if (available) self->retries_.network_available(self->clock_.now_us());
}

void OfflineRecovery::on_theme_changed(GObject*, GParamSpec*, gpointer data) {
    static_cast<OfflineRecovery*>(data)->retries_.theme_changed();
}

void OfflineRecovery::load_started() {
    // Test builds tell the page's own loads over it (its button) from the tries above.
    if (!std::exchange(own_reload_coming_, false) && retries_.page_is_document())
        e2e_probe("offline", "the page loaded again");
    // Ignored while the offline page itself is loading, so its own start is not taken for a try.
    retries_.started();
}

}  // namespace qv::shell::gtk
