// Entry points of the stand-in runtime DLL, installed by the tests where an installed
// WebView2 runtime keeps EmbeddedBrowserWebView.dll. The session to play and the log to
// write are named by session.json beside the DLL, so the program under test is not
// told anything.
#include <objbase.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "browser.hpp"
#include "text.hpp"

namespace {

std::wstring module_folder() {
    HMODULE self = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&module_folder), &self);
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L'\\'));
}

qv::standin::json read_session(const std::wstring& folder) {
    std::ifstream file(std::filesystem::path(folder + L"\\session.json"), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    auto session = qv::standin::json::parse(text, nullptr, false);
    return session.is_object() ? session : qv::standin::json::object();
}

// The process's WEBVIEW2_* variables: a program that relies on none sets none.
qv::standin::json webview2_variables() {
    qv::standin::json out = qv::standin::json::object();
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* entry = block; entry && *entry; entry += wcslen(entry) + 1) {
        const std::wstring text(entry);
        if (text.rfind(L"WEBVIEW2_", 0) != 0) continue;
        const auto equals = text.find(L'=');
        out[qv::standin::utf8(text.substr(0, equals))] =
            qv::standin::utf8(equals == std::wstring::npos ? L"" : text.substr(equals + 1));
    }
    if (block) FreeEnvironmentStringsW(block);
    return out;
}

BOOL CALLBACK collect_window(HWND window, LPARAM out) {
    wchar_t title[256] = L"";
    GetWindowTextW(window, title, 256);
    reinterpret_cast<qv::standin::json*>(out)->push_back(
        {{"title", qv::standin::utf8(title)}, {"visible", IsWindowVisible(window) != FALSE}});
    return TRUE;
}

// What the user's click on the close box does to a visible top-level window of the thread.
BOOL CALLBACK close_visible_window(HWND window, LPARAM out) {
    if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER) != nullptr) return TRUE;
    wchar_t title[256] = L"";
    GetWindowTextW(window, title, 256);
    reinterpret_cast<qv::standin::json*>(out)->push_back(qv::standin::utf8(title));
    PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(
        bool check_running_instance, int runtime_type, PCWSTR user_data_folder, IUnknown* options,
        qv::webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    using namespace qv::standin;
    // A runtime keeps itself loaded: the loader releases its own reference as soon as this
    // returns (it may, because DllCanUnloadNow is exported).
    HMODULE pinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&module_folder), &pinned);
    const std::wstring folder = module_folder();
    auto runtime = std::make_shared<Runtime>(folder, read_session(folder));
    json windows = json::array();
    EnumThreadWindows(GetCurrentThreadId(), collect_window, reinterpret_cast<LPARAM>(&windows));
    runtime->log().call(
        "CreateWebViewEnvironmentWithOptionsInternal",
        {{"check_running_instance", check_running_instance},
         {"runtime_type", runtime_type},
         {"user_data_folder", user_data_folder ? json(utf8(user_data_folder)) : json(nullptr)},
         {"user_data_folder_exists",
          user_data_folder && (GetFileAttributesW(user_data_folder) & FILE_ATTRIBUTE_DIRECTORY) &&
              GetFileAttributesW(user_data_folder) != INVALID_FILE_ATTRIBUTES},
         {"options", read_options(options)},
         {"handler", handler != nullptr},
         {"apartment", apartment_name()},
         {"runtime_folder", utf8(folder)},
         {"thread_windows", windows},
         {"webview2_variables", webview2_variables()}});
    if (!handler) return E_POINTER;

    const Faults& faults = runtime->faults();
    if (FAILED(faults.environment_call)) return faults.environment_call;
    auto keep =
        Ref<qv::webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::borrow(
            handler);
    if (faults.close_window_after_ms > 0) {
        runtime->dispatcher().post_after(faults.close_window_after_ms, [runtime] {
            json closed = json::array();
            EnumThreadWindows(GetCurrentThreadId(), close_visible_window,
                              reinterpret_cast<LPARAM>(&closed));
            runtime->log().event("window_closed_by_user", {{"windows", closed}});
        });
    }
    if (faults.quit_after_ms > 0) {
        runtime->dispatcher().post_after(faults.quit_after_ms, [runtime] {
            runtime->log().event("quit_posted");
            PostQuitMessage(0);
        });
    }
    auto complete = [runtime, keep] {
        const HRESULT outcome = runtime->faults().environment;
        runtime->log().event("environment_completed", {{"hr", hresult_text(outcome)}});
        if (FAILED(outcome)) {
            keep->Invoke(outcome, nullptr);
            return;
        }
        Ref<qv::webview2::ICoreWebView2Environment> environment = make_environment(runtime);
        keep->Invoke(S_OK, environment.get());
    };
    if (faults.environment_delay_ms > 0) {
        runtime->dispatcher().post_after(faults.environment_delay_ms, std::move(complete));
    } else {
        runtime->dispatcher().post(std::move(complete));
    }
    return S_OK;
}

// Notes in the log when the DLL leaves the process: unloaded by FreeLibrary while the
// process goes on, or detached at process exit. Unloading it while anything it handed out
// is alive leaves the process calling into freed code.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    using namespace qv::standin;
    if (reason != DLL_PROCESS_DETACH) return TRUE;
    const json session = read_session(module_folder());
    Log log(utf16(session.value("log", std::string("standin-log.jsonl"))));
    log.event(reserved ? "dll_detached_at_exit" : "dll_unloaded",
              {{"objects_alive", live_objects.load()}, {"runtimes_alive", live_runtimes.load()}});
    return TRUE;
}

// Unloadable only when nothing it handed out, and no runtime with its window, is alive.
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE DllCanUnloadNow() {
    return qv::standin::live_objects == 0 && qv::standin::live_runtimes == 0 ? S_OK : S_FALSE;
}
