// Code that Windows or WebView2 calls (COM methods, window procedures) runs beneath
// frames that are not C++: an exception must stop at the entry point, never unwind
// into them.
#pragma once

namespace qv::shell::win32 {

// Writes one line to standard error describing the exception being handled, caught at
// `where`. Only to be called inside a catch block.
void report_caught_exception(const char* where) noexcept;

}  // namespace qv::shell::win32
