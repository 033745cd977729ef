#include "offline_recovery.hpp"

#include <gtk/gtk.h>

namespace qv::shell::gtk {

namespace {

// Tries that a change of the network starts come at least this far apart.
constexpr gint64 least_between_tries = G_USEC_PER_SEC;

}  // namespace

OfflineRecovery::OfflineRecovery(WebKitWebView* view)
    : view_(retain(view)),
      monitor_(retain(g_network_monitor_get_default())),
      settings_(retain(gtk_settings_get_default())) {
    if (monitor_) {
        network_handler_ = g_signal_connect(monitor_.get(), "network-changed",
                                            G_CALLBACK(&OfflineRecovery::on_network_changed), this);
    }
    if (settings_) {
        theme_handler_ =
            g_signal_connect(settings_.get(), "notify::gtk-application-prefer-dark-theme",
                             G_CALLBACK(&OfflineRecovery::on_theme_changed), this);
    }
}

OfflineRecovery::~OfflineRecovery() {
    cancel_timer();
    if (network_handler_ != 0) g_signal_handler_disconnect(monitor_.get(), network_handler_);
    if (theme_handler_ != 0) g_signal_handler_disconnect(settings_.get(), theme_handler_);
}

bool OfflineRecovery::load_failed(const char* uri, const GError* error) {
    const LoadFailure failure = classify_load_failure(error);
    if (failure == LoadFailure::none || uri == nullptr) return false;
    cancel_timer();
    const bool again = failed_ && failed_->uri == uri && !failed_->count_afresh;
    const unsigned attempts = again ? failed_->attempts + 1 : 0;
    failed_ = Failed{.uri = uri,
                     .failure = failure,
                     .reason = error->message != nullptr ? error->message : "",
                     .attempts = attempts};
    show();
    if (failure == LoadFailure::network) schedule(retry_delay_seconds(attempts) * 1000);
    return true;
}

void OfflineRecovery::committed() {
    if (showing_page_) {
        showing_page_ = false;
        return;
    }
    // A real document: nothing of the failure stays.
    cancel_timer();
    failed_.reset();
}

void OfflineRecovery::show() {
    const char* product = g_get_application_name();
    const std::string page = offline_page_html({.product_name = product ? product : "",
                                                .failure = failed_->failure,
                                                .reason = failed_->reason,
                                                .dark = desktop_is_dark(settings_.get())});
    showing_page_ = true;
    // The page stands in for the failed address: it is the document of that address in
    // history, and reloading it loads the address again.
    webkit_web_view_load_alternate_html(view_.get(), page.c_str(), failed_->uri.c_str(),
                                        failed_->uri.c_str());
}

void OfflineRecovery::schedule(guint milliseconds) {
    cancel_timer();
    timer_ = g_timeout_add(milliseconds, &OfflineRecovery::on_timer, this);
}

void OfflineRecovery::retry() {
    cancel_timer();
    last_try_ = g_get_monotonic_time();
    webkit_web_view_reload(view_.get());
}

void OfflineRecovery::cancel_timer() noexcept {
    if (timer_ != 0) g_source_remove(timer_);
    timer_ = 0;
}

gboolean OfflineRecovery::on_timer(gpointer data) {
    auto* self = static_cast<OfflineRecovery*>(data);
    self->timer_ = 0;
    if (!self->failed_) return G_SOURCE_REMOVE;
    if (self->showing_page_) {
        // The page is still on its way in; a reload now would stop it unseen.
        self->schedule(100);
    } else {
        self->retry();
    }
    return G_SOURCE_REMOVE;
}

void OfflineRecovery::on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
    auto* self = static_cast<OfflineRecovery*>(data);
    if (!available || !self->failed_ || self->failed_->failure != LoadFailure::network) return;
    // The network is back: try at once (a monitor that reports many changes gets a try a
    // second at most), and from the shortest delay again if that fails.
    self->failed_->count_afresh = true;
    const gint64 since = g_get_monotonic_time() - self->last_try_;
    const gint64 wait = since >= least_between_tries ? 0 : least_between_tries - since;
    self->schedule(static_cast<guint>(wait / 1000));
}

void OfflineRecovery::on_theme_changed(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<OfflineRecovery*>(data);
    if (self->failed_ && !self->showing_page_) self->show();
}

}  // namespace qv::shell::gtk
