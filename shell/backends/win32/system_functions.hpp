// Functions of Windows that not every supported version has, looked up at run time.
#pragma once

#include <windows.h>

#include <bit>

#include "handles.hpp"

namespace qv::shell::win32 {

// A function of a system DLL, declared once with its type (see optional_functions.hpp).
template <class F>
struct SystemFunction {
    const wchar_t* module;
    const char* name;  // or an ordinal, made with MAKEINTRESOURCEA

    // The function from its module when the process has that loaded already (user32,
    // ntdll, ...), or null.
    [[nodiscard]] F loaded() const noexcept {
        const HMODULE handle = GetModuleHandleW(module);
        if (!handle) return nullptr;
        return std::bit_cast<F>(GetProcAddress(handle, name));
    }
};

// A system DLL loaded for as long as the object lives.
class SystemLibrary {
  public:
    explicit SystemLibrary(const wchar_t* name)
        : module_(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {}

    // `function` of this library, or null; valid while the object lives.
    template <class F>
    F find(const SystemFunction<F>& function) const noexcept {
        if (!module_) return nullptr;
        return std::bit_cast<F>(GetProcAddress(module_.get(), function.name));
    }

  private:
    unique_hmodule module_;
};

// The build number of the running Windows (GetVersionEx reports a compatibility version
// to executables without a supportedOS manifest, RtlGetVersion does not).
[[nodiscard]] DWORD windows_build();

}  // namespace qv::shell::win32
