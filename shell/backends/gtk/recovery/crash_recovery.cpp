#include "recovery/crash_recovery.hpp"

#include "profile/translate.hpp"
#include "recovery/product_page.hpp"
#include "support/e2e_probe.hpp"

namespace qv::shell::gtk {

namespace {

const char* termination_detail(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "The page's web process ended unexpectedly.";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "The page's web process used more memory than allowed.";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return "The page's web process was ended.";
    }
    return "";
}

}  // namespace

CrashRecovery::CrashRecovery(WebKitWebView* view)
    : view_(view), settings_(gtk_settings_get_default()) {
    if (settings_ != nullptr) {
        connections_.emplace_back(settings_, "notify::gtk-application-prefer-dark-theme",
                                  G_CALLBACK(&CrashRecovery::on_theme_changed), this);
    }
}

void CrashRecovery::show() {
    const char* product = g_get_application_name();
    const std::string name = product != nullptr ? product : "";
    const std::string sentence = fill_names(
        tr("This page of {product} stopped working. Reload it to carry on where you were."),
        {{"product", name}});
    const std::string page = product_page_html({.product_name = name,
                                                .sentence = sentence,
                                                .detail = detail_,
                                                .button = tr("Reload"),
                                                .language = page_language(),
                                                .dark = desktop_is_dark(settings_)});
    showing_page_ = true;
    // The page stands in for the lost address: reloading it loads that address again.
    webkit_web_view_load_alternate_html(view_, page.c_str(), lost_->c_str(), lost_->c_str());
    e2e_probe("crashed", *lost_);
}

void CrashRecovery::web_process_ended(WebKitWebProcessTerminationReason reason,
                                      std::string_view shown) {
    // Only the shell ends a web process itself (a hung page's Reload), and loads the page
    // again at once.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    // A view that never showed anything has nothing to reload.
    if (shown.empty()) return;
    lost_ = shown;
    detail_ = termination_detail(reason);
    show();
}

void CrashRecovery::committed() {
    if (showing_page_) {
        showing_page_ = false;
        return;
    }
    // A real document: the page is back.
    lost_.reset();
}

void CrashRecovery::on_theme_changed(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<CrashRecovery*>(data);
    if (self->lost_ && !self->showing_page_) self->show();
}

}  // namespace qv::shell::gtk
