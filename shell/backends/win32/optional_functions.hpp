// The functions of Windows that not every supported version has, each declared once with
// its type and its module, and looked up at run time.
#pragma once

#include <windows.h>

#include "system_functions.hpp"

namespace qv::shell::win32::optional {

// user32, Windows 10 1703.
inline const SystemFunction<BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT)> set_process_dpi_awareness_context{
    L"user32.dll", "SetProcessDpiAwarenessContext"};
// user32, Windows Vista.
inline const SystemFunction<BOOL(WINAPI*)()> set_process_dpi_aware{L"user32.dll",
                                                                   "SetProcessDPIAware"};
// user32, Windows 10 1607.
inline const SystemFunction<UINT(WINAPI*)(HWND)> get_dpi_for_window{L"user32.dll",
                                                                    "GetDpiForWindow"};
inline const SystemFunction<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>
    adjust_window_rect_ex_for_dpi{L"user32.dll", "AdjustWindowRectExForDpi"};

// shcore, Windows 8.1; the int arguments are shellscalingapi.h's enumerations.
inline const SystemFunction<HRESULT(WINAPI*)(int)> set_process_dpi_awareness{
    L"shcore.dll", "SetProcessDpiAwareness"};
inline const SystemFunction<HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*)> get_dpi_for_monitor{
    L"shcore.dll", "GetDpiForMonitor"};

// ntdll: the version without the compatibility shims of GetVersionEx.
inline const SystemFunction<LONG(WINAPI*)(OSVERSIONINFOW*)> rtl_get_version{L"ntdll.dll",
                                                                            "RtlGetVersion"};

// uxtheme's unnamed export 132: whether applications should be dark.
inline const SystemFunction<bool(WINAPI*)()> should_apps_use_dark_mode{L"uxtheme.dll",
                                                                       MAKEINTRESOURCEA(132)};

}  // namespace qv::shell::win32::optional
