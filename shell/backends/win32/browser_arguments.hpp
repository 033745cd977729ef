// The additional command-line arguments handed to the browser of the web view.
#pragma once

namespace qv::shell::win32 {

// Edge features that have no place in an embedded application window are off (its own
// out-of-process web and PDF UI, SmartScreen checks of every navigation), and pages may
// start audio and video without a user gesture.
inline constexpr wchar_t browser_arguments[] =
    L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
    L"--autoplay-policy=no-user-gesture-required";

}  // namespace qv::shell::win32
