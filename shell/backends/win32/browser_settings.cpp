#include "browser_settings.hpp"

#include <functional>
#include <string>

#include "com.hpp"
#include "win_error.hpp"

namespace qv::shell::win32 {

using namespace webview2;

namespace {

// Sets one BOOL property through the settings interface I that declares it. Runtimes
// older than I do not offer it (E_NOINTERFACE): the setting is then skipped.
template <class I>
Result<void> set(const com_ptr<ICoreWebView2Settings>& settings,
                 HRESULT (STDMETHODCALLTYPE I::*put)(BOOL), BOOL value, const char* name) {
    com_ptr<I> target;
    const HRESULT found = settings.query(target);
    if (found == E_NOINTERFACE) return {};
    if (auto done = check(found, std::string("Reaching the setting ") + name); !done) return done;
    return check((target.get()->*put)(value), std::string("Setting ") + name);
}

}  // namespace

Result<void> apply_browser_settings(ICoreWebView2Settings* web_view_settings) {
    const auto settings = com_ptr<ICoreWebView2Settings>::copy(web_view_settings);
    using S = ICoreWebView2Settings;
    // No user agent of our own and the browser's keyboard shortcuts left on, so nothing
    // is set through ICoreWebView2Settings2 and 3.
    const std::function<Result<void>()> steps[] = {
        [&] { return set(settings, &S::put_IsStatusBarEnabled, FALSE, "IsStatusBarEnabled"); },
        [&] {
            return set(settings, &S::put_AreDefaultContextMenusEnabled, TRUE,
                       "AreDefaultContextMenusEnabled");
        },
        [&] { return set(settings, &S::put_IsZoomControlEnabled, FALSE, "IsZoomControlEnabled"); },
        [&] { return set(settings, &S::put_AreDevToolsEnabled, FALSE, "AreDevToolsEnabled"); },
        [&] { return set(settings, &S::put_IsScriptEnabled, TRUE, "IsScriptEnabled"); },
        [&] {
            return set(settings, &ICoreWebView2Settings4::put_IsGeneralAutofillEnabled, TRUE,
                       "IsGeneralAutofillEnabled");
        },
        [&] {
            return set(settings, &ICoreWebView2Settings5::put_IsPinchZoomEnabled, FALSE,
                       "IsPinchZoomEnabled");
        },
        [&] {
            return set(settings, &ICoreWebView2Settings6::put_IsSwipeNavigationEnabled, FALSE,
                       "IsSwipeNavigationEnabled");
        },
        [&] {
            return set(settings, &ICoreWebView2Settings9::put_IsNonClientRegionSupportEnabled, TRUE,
                       "IsNonClientRegionSupportEnabled");
        },
    };
    for (const auto& step : steps) {
        if (auto done = step(); !done) return done;
    }
    return {};
}

}  // namespace qv::shell::win32
