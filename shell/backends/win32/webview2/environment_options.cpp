/*
 * Holds the settings that the WebView2 runtime reads back through COM getters while an environment
 * is being created. The host fills the object through the setters and then passes it to the
 * loader, so a setter called after that may come too late. Every accessor but the custom-scheme
 * pair goes through one of four helpers: strings are copied in and out, plain values are assigned.
 * Nothing here checks whether a value makes sense.
 */
#include "webview2/environment_options.hpp"

namespace qv::shell::win32 {

namespace {

// An unset string is a success that yields NULL, while a set but empty one goes through the copy.
// The output is cleared first, so a failed copy leaves NULL behind, not a stale pointer.
HRESULT get_string(const std::optional<std::wstring>& stored, LPWSTR* value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    if (!stored) return S_OK;
    cotaskmem_string copy = cotaskmem_string::copy_of(*stored);
    if (!copy.get()) return E_OUTOFMEMORY;
    *value = copy.release();
    return S_OK;
}

HRESULT put_string(std::optional<std::wstring>& stored, LPCWSTR value) {
    if (value) {
        // The new string is built before the old one is replaced, so an allocation that throws
        // leaves the stored value as it was.
        stored = std::wstring(value);
    } else {
        stored.reset();
    }
    return S_OK;
}

// T is deduced from both arguments, so the field and the caller's variable must have exactly the
// same type.
template <class T>
HRESULT get_value(const T& stored, T* value) {
    if (!value) return E_POINTER;
    *value = stored;
    return S_OK;
}

template <class T>
HRESULT put_value(T& stored, T value) {
    stored = value;
    return S_OK;
}

}  // namespace

HRESULT EnvironmentOptions::get_AdditionalBrowserArguments(LPWSTR* value) noexcept {
    return get_string(additional_browser_arguments_, value);
}
HRESULT EnvironmentOptions::put_AdditionalBrowserArguments(LPCWSTR value) noexcept {
    // Copying the text can throw, and an exception leaving a noexcept method would end the
    // program, so the string setters run inside guard. The plain-value setters allocate nothing
    // and go without it.
    return guard("the options' AdditionalBrowserArguments",
                 [&] { return put_string(additional_browser_arguments_, value); });
}
HRESULT EnvironmentOptions::get_Language(LPWSTR* value) noexcept {
    return get_string(language_, value);
}
HRESULT EnvironmentOptions::put_Language(LPCWSTR value) noexcept {
    return guard("the options' Language", [&] { return put_string(language_, value); });
}
HRESULT EnvironmentOptions::get_TargetCompatibleBrowserVersion(LPWSTR* value) noexcept {
    return get_string(target_compatible_browser_version_, value);
}
// NULL clears the version set by the member's initializer; the getter then yields NULL and does
// not fall back to that constant.
HRESULT EnvironmentOptions::put_TargetCompatibleBrowserVersion(LPCWSTR value) noexcept {
    return guard("the options' TargetCompatibleBrowserVersion",
                 [&] { return put_string(target_compatible_browser_version_, value); });
}
HRESULT EnvironmentOptions::get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) noexcept {
    return get_value(allow_single_sign_on_, allow);
}
HRESULT EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) noexcept {
    return put_value(allow_single_sign_on_, allow);
}
HRESULT EnvironmentOptions::get_ExclusiveUserDataFolderAccess(BOOL* value) noexcept {
    return get_value(exclusive_user_data_folder_access_, value);
}
HRESULT EnvironmentOptions::put_ExclusiveUserDataFolderAccess(BOOL value) noexcept {
    return put_value(exclusive_user_data_folder_access_, value);
}
HRESULT EnvironmentOptions::get_IsCustomCrashReportingEnabled(BOOL* value) noexcept {
    return get_value(custom_crash_reporting_, value);
}
HRESULT EnvironmentOptions::put_IsCustomCrashReportingEnabled(BOOL value) noexcept {
    return put_value(custom_crash_reporting_, value);
}
HRESULT EnvironmentOptions::GetCustomSchemeRegistrations(
    UINT32* count,
    webview2::ICoreWebView2CustomSchemeRegistration*** schemeRegistrations) noexcept {
    if (!count || !schemeRegistrations) return E_POINTER;
    *count = 0;
    *schemeRegistrations = nullptr;
    return S_OK;
}
// Refusing every list keeps the getter's answer of zero registrations true.
HRESULT EnvironmentOptions::SetCustomSchemeRegistrations(
    UINT32, webview2::ICoreWebView2CustomSchemeRegistration**) noexcept {
    return E_NOTIMPL;
}
HRESULT EnvironmentOptions::get_EnableTrackingPrevention(BOOL* value) noexcept {
    return get_value(tracking_prevention_, value);
}
HRESULT EnvironmentOptions::put_EnableTrackingPrevention(BOOL value) noexcept {
    return put_value(tracking_prevention_, value);
}
HRESULT EnvironmentOptions::get_AreBrowserExtensionsEnabled(BOOL* value) noexcept {
    return get_value(browser_extensions_, value);
}
HRESULT EnvironmentOptions::put_AreBrowserExtensionsEnabled(BOOL value) noexcept {
    return put_value(browser_extensions_, value);
}
HRESULT EnvironmentOptions::get_ChannelSearchKind(
    webview2::COREWEBVIEW2_CHANNEL_SEARCH_KIND* value) noexcept {
    return get_value(channel_search_kind_, value);
}
HRESULT EnvironmentOptions::put_ChannelSearchKind(
    webview2::COREWEBVIEW2_CHANNEL_SEARCH_KIND value) noexcept {
    return put_value(channel_search_kind_, value);
}
HRESULT EnvironmentOptions::get_ReleaseChannels(
    webview2::COREWEBVIEW2_RELEASE_CHANNELS* value) noexcept {
    return get_value(release_channels_, value);
}
// Replaces the whole mask and merges nothing: after the default 0x1F, putting 0x1 leaves 0x1.
HRESULT EnvironmentOptions::put_ReleaseChannels(
    webview2::COREWEBVIEW2_RELEASE_CHANNELS value) noexcept {
    return put_value(release_channels_, value);
}
HRESULT EnvironmentOptions::get_ScrollBarStyle(
    webview2::COREWEBVIEW2_SCROLLBAR_STYLE* value) noexcept {
    return get_value(scroll_bar_style_, value);
}
HRESULT EnvironmentOptions::put_ScrollBarStyle(
    webview2::COREWEBVIEW2_SCROLLBAR_STYLE value) noexcept {
    return put_value(scroll_bar_style_, value);
}

std::wstring user_interface_language() {
    wchar_t name[32] = {};
    // With the default sort order the LCID is just the language identifier: 0x0409 stays 0x0409
    // and is named "en-US".
    const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
    // Zero means failure; a success counts the terminator, so "en-US" gives 6.
    if (LCIDToLocaleName(locale, name, 32, LOCALE_ALLOW_NEUTRAL_NAMES) == 0) return {};
    return name;
}

}  // namespace qv::shell::win32
