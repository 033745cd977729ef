// A URL handler that records what Windows starts it with. The test registers it for the
// schemes the program hands to Windows; every start writes one JSON file, named after
// the process, into the folder "records" beside the executable:
//   {"pid":N,"command_line":"...","argv":["...", ...]}
// argv is split by CommandLineToArgvW, the rule every program built with the usual
// C runtime follows, so an address that brings its own quotes shows up as extra items.
#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <string>

#include "../tools/json_text.hpp"

namespace {

struct LocalFreeDeleter {
    void operator()(wchar_t** p) const noexcept { LocalFree(p); }
};

struct HandleCloser {
    void operator()(HANDLE h) const noexcept { CloseHandle(h); }
};
using UniqueFile = std::unique_ptr<void, HandleCloser>;

std::wstring records_folder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    path.resize(path.find_last_of(L'\\') + 1);
    return path + L"records";
}

std::string record(const wchar_t* command_line) {
    std::string out = "{\"pid\":" + std::to_string(GetCurrentProcessId()) + ",\"command_line\":";
    qv::wine_e2e::append_json_string(out, command_line);
    out += ",\"argv\":[";
    int argc = 0;
    const std::unique_ptr<wchar_t*, LocalFreeDeleter> argv(CommandLineToArgvW(command_line, &argc));
    for (int i = 0; argv && i < argc; ++i) {
        if (i > 0) out += ',';
        qv::wine_e2e::append_json_string(out, argv.get()[i]);
    }
    out += "]}\n";
    return out;
}

// Writes the record under a temporary name and renames it, so a reader never sees half a
// record. A name already taken (Wine reuses process ids, and two starts can share a
// millisecond) takes the next suffix rather than losing a record.
int write_record(const std::wstring& folder, const std::string& text) {
    const std::wstring base = folder + L"\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount64());
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::wstring stem = base + L"-" + std::to_wstring(attempt);
        const std::wstring partial = stem + L".part";
        {
            HANDLE handle = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle == INVALID_HANDLE_VALUE) {
                if (GetLastError() == ERROR_FILE_EXISTS) continue;
                return 2;
            }
            const UniqueFile file(handle);
            DWORD written = 0;
            if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written,
                           nullptr) ||
                written != text.size()) {
                return 3;
            }
        }
        if (MoveFileW(partial.c_str(), (stem + L".json").c_str())) return 0;
        const DWORD error = GetLastError();
        DeleteFileW(partial.c_str());
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return 4;
    }
    return 5;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::wstring folder = records_folder();
    CreateDirectoryW(folder.c_str(), nullptr);
    return write_record(folder, record(GetCommandLineW()));
}
