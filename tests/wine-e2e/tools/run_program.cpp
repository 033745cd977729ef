// Starts a program as a Windows parent process does and reports its exit status as
// Windows sees it (the full 32-bit code, e.g. 0xC0000409 for a fail-fast exit, which a
// Unix parent of Wine only sees as its low byte). The child inherits the standard
// handles, so its standard error reaches whoever runs this, unless ERRORS names a file:
// then the child's standard error goes there, apart from Wine's own trace, which Wine
// writes to the Unix descriptor and which may split a long line around the child's.
//   run-program PROGRAM.exe [ERRORS]  ->  {"exit_code":N,"exit_hex":"0x........"} on stdout
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

struct HandleCloser {
    void operator()(HANDLE h) const noexcept { CloseHandle(h); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

std::wstring quoted(const wchar_t* text) {
    return L"\"" + std::wstring(text) + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 && argc != 3) {
        std::fputs("usage: run-program PROGRAM.exe [ERRORS]\n", stderr);
        return 2;
    }
    UniqueHandle errors;
    if (argc == 3) {
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        HANDLE file = CreateFileW(argv[2], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "run-program: cannot create %ls: %lu\n", argv[2], GetLastError());
            return 3;
        }
        errors.reset(file);
    }
    std::wstring command_line = quoted(argv[1]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = errors ? errors.get() : GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(argv[1], command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "run-program: CreateProcessW failed: %lu\n", GetLastError());
        return 3;
    }
    const UniqueHandle process_handle(process.hProcess);
    const UniqueHandle thread_handle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    std::printf("{\"exit_code\":%lu,\"exit_hex\":\"0x%08lX\"}\n", code, code);
    return 0;
}
