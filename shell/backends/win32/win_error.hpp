// Error values made from Windows error codes.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "qv/shell/error.hpp"

namespace qv::shell::win32 {

// Windows' own description of a Win32 error code or HRESULT, without the line break at
// its end; empty when Windows has none.
[[nodiscard]] std::string system_message(DWORD code);

// "<what> failed: HRESULT 0x80070002 (The system cannot find the file specified.)"
[[nodiscard]] Error hresult_error(std::string_view what, HRESULT hr);
// "<what> failed: Windows error 2 (The system cannot find the file specified.)"
[[nodiscard]] Error win32_error(std::string_view what, DWORD code);

// Nothing when `hr` succeeded, else hresult_error(what, hr).
[[nodiscard]] inline Result<void> check(HRESULT hr, std::string_view what) {
    if (FAILED(hr)) return qv::unexpected(hresult_error(what, hr));
    return {};
}
// As above for a call that hands out an interface: a success without one is E_POINTER.
template <class Pointer>
[[nodiscard]] Result<void> check(HRESULT hr, const Pointer& out, std::string_view what) {
    return check(SUCCEEDED(hr) && !out ? E_POINTER : hr, what);
}

}  // namespace qv::shell::win32
