// The environment-options object handed to the runtime. The runtime reads it through
// the getters; strings leave it as CoTaskMemAlloc copies that the reader frees.
#pragma once

#include <optional>
#include <string>

#include "com.hpp"
#include "webview2/abi.hpp"

namespace qv::shell::win32 {

// The SDK generation these declarations follow; the runtime learns it from the options.
inline constexpr wchar_t target_compatible_browser_version[] = L"145.0.3800.47";

class EnvironmentOptions final
    : public ComObject<
          webview2::ICoreWebView2EnvironmentOptions, webview2::ICoreWebView2EnvironmentOptions2,
          webview2::ICoreWebView2EnvironmentOptions3, webview2::ICoreWebView2EnvironmentOptions4,
          webview2::ICoreWebView2EnvironmentOptions5, webview2::ICoreWebView2EnvironmentOptions6,
          webview2::ICoreWebView2EnvironmentOptions7, webview2::ICoreWebView2EnvironmentOptions8> {
  public:
    EnvironmentOptions() = default;

    // ICoreWebView2EnvironmentOptions
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) noexcept override;
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) noexcept override;
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) noexcept override;
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) noexcept override;
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) noexcept override;
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) noexcept override;
    HRESULT STDMETHODCALLTYPE
    get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) noexcept override;
    HRESULT STDMETHODCALLTYPE
    put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) noexcept override;
    // ICoreWebView2EnvironmentOptions2
    HRESULT STDMETHODCALLTYPE get_ExclusiveUserDataFolderAccess(BOOL* value) noexcept override;
    HRESULT STDMETHODCALLTYPE put_ExclusiveUserDataFolderAccess(BOOL value) noexcept override;
    // ICoreWebView2EnvironmentOptions3
    HRESULT STDMETHODCALLTYPE get_IsCustomCrashReportingEnabled(BOOL* value) noexcept override;
    HRESULT STDMETHODCALLTYPE put_IsCustomCrashReportingEnabled(BOOL value) noexcept override;
    // ICoreWebView2EnvironmentOptions4: this shell registers no custom schemes.
    HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
        UINT32* count,
        webview2::ICoreWebView2CustomSchemeRegistration*** schemeRegistrations) noexcept override;
    HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(
        UINT32 count,
        webview2::ICoreWebView2CustomSchemeRegistration** schemeRegistrations) noexcept override;
    // ICoreWebView2EnvironmentOptions5
    HRESULT STDMETHODCALLTYPE get_EnableTrackingPrevention(BOOL* value) noexcept override;
    HRESULT STDMETHODCALLTYPE put_EnableTrackingPrevention(BOOL value) noexcept override;
    // ICoreWebView2EnvironmentOptions6
    HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL* value) noexcept override;
    HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL value) noexcept override;
    // ICoreWebView2EnvironmentOptions7
    HRESULT STDMETHODCALLTYPE
    get_ChannelSearchKind(webview2::COREWEBVIEW2_CHANNEL_SEARCH_KIND* value) noexcept override;
    HRESULT STDMETHODCALLTYPE
    put_ChannelSearchKind(webview2::COREWEBVIEW2_CHANNEL_SEARCH_KIND value) noexcept override;
    HRESULT STDMETHODCALLTYPE
    get_ReleaseChannels(webview2::COREWEBVIEW2_RELEASE_CHANNELS* value) noexcept override;
    HRESULT STDMETHODCALLTYPE
    put_ReleaseChannels(webview2::COREWEBVIEW2_RELEASE_CHANNELS value) noexcept override;
    // ICoreWebView2EnvironmentOptions8
    HRESULT STDMETHODCALLTYPE
    get_ScrollBarStyle(webview2::COREWEBVIEW2_SCROLLBAR_STYLE* value) noexcept override;
    HRESULT STDMETHODCALLTYPE
    put_ScrollBarStyle(webview2::COREWEBVIEW2_SCROLLBAR_STYLE value) noexcept override;

  private:
    // Unset strings read as NULL.
    std::optional<std::wstring> additional_browser_arguments_;
    std::optional<std::wstring> language_;
    std::optional<std::wstring> target_compatible_browser_version_{
        target_compatible_browser_version};
    BOOL allow_single_sign_on_ = FALSE;
    BOOL exclusive_user_data_folder_access_ = FALSE;
    BOOL custom_crash_reporting_ = FALSE;
    BOOL tracking_prevention_ = TRUE;
    BOOL browser_extensions_ = FALSE;
    webview2::COREWEBVIEW2_CHANNEL_SEARCH_KIND channel_search_kind_ =
        webview2::COREWEBVIEW2_CHANNEL_SEARCH_KIND_MOST_STABLE;
    // Every channel, the internal one (0x10, outside the public enumeration) included, as
    // WebView2's own options object has it.
    webview2::COREWEBVIEW2_RELEASE_CHANNELS release_channels_ =
        static_cast<webview2::COREWEBVIEW2_RELEASE_CHANNELS>(0x1F);
    webview2::COREWEBVIEW2_SCROLLBAR_STYLE scroll_bar_style_ =
        webview2::COREWEBVIEW2_SCROLLBAR_STYLE_DEFAULT;
};

// The user's default user-interface language as a locale name ("en-US"); empty when
// Windows cannot name it.
[[nodiscard]] std::wstring user_interface_language();

}  // namespace qv::shell::win32
