#include "browser_settings.hpp"

#include <string>

#include "com.hpp"
#include "qv_browser_settings.hpp"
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
    // No user agent of our own and the browser's keyboard shortcuts left on, so nothing
    // is set through ICoreWebView2Settings2 and 3.
#define QV_SET(Interface, Name, Value, Level)                                     \
    if (auto done = set(settings, &Interface::put_##Name, Value, #Name); !done) { \
        return done;                                                              \
    }
    QV_BROWSER_SETTINGS(QV_SET)
#undef QV_SET
    return {};
}

}  // namespace qv::shell::win32
