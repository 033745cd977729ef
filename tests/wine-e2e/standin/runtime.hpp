// The stand-in runtime's shared state: the session it plays (read from session.json
// beside the DLL), the log it writes, and the UI thread's task queue through which every
// completion and event is delivered, as the real runtime does through the message loop.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "com_object.hpp"

namespace qv::standin {

using nlohmann::json;

// Shared by every runtime the process creates (a program that rebuilds its web view
// creates one per environment): one numbering and one clock for the whole log, and the
// step of the session that the next web view plays from.
inline std::atomic<std::uint64_t> log_sequence{0};
inline std::atomic<ULONGLONG> log_start{0};
inline std::atomic<std::size_t> session_resume_step{0};

// The COM apartment of the calling thread: "sta", "mta", "other" or "none".
const char* apartment_name();

// One JSON object per line, written straight to the file: a fail-fast exit loses nothing.
class Log {
  public:
    explicit Log(const std::wstring& path);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void write(json entry);
    // {"call": name, ...fields}
    void call(const char* name, json fields = json::object());
    // {"event": name, ...fields}
    void event(const char* name, json fields = json::object());

  private:
    HANDLE file_;
};

// Runs tasks on the thread that created it, one per posted window message.
class Dispatcher {
  public:
    Dispatcher();
    ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    void post(std::function<void()> task);
    void post_after(unsigned milliseconds, std::function<void()> task);

  private:
    static LRESULT CALLBACK window_proc(HWND, UINT, WPARAM, LPARAM);
    void run_next();
    void run_timer(UINT_PTR id);

    HWND window_ = nullptr;
    std::deque<std::function<void()>> tasks_;
    std::deque<std::pair<UINT_PTR, std::function<void()>>> timers_;
    UINT_PTR next_timer_ = 1;
};

struct Faults {
    long environment_call = S_OK;  // returned by the entry point itself
    long environment = S_OK;       // reported to the completion handler
    long controller_call = S_OK;
    long controller = S_OK;
    std::string refuse_setting;         // e.g. "IsZoomControlEnabled": its put_ fails
    int settings_level = 9;             // highest ICoreWebView2SettingsN offered
    unsigned environment_delay_ms = 0;  // a cold start: the completion comes this late
    // The user closes the program's window this long after the entry point was called
    // (WM_CLOSE, as the close box sends it); 0: never.
    unsigned close_window_after_ms = 0;
    // A quit message arrives on the thread this long after the entry point was called,
    // with no window closed (as another part of the process might post one); 0: never.
    unsigned quit_after_ms = 0;
    int webview_level = 18;  // 18: ICoreWebView2_18 offered; less: none of the chain
    // "scripts": the browser process ends when the program adds its first page script,
    // before the first build is done.
    std::string browser_exit_at;
};

class Runtime {
  public:
    Runtime(std::wstring folder, json session);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    Log& log() { return log_; }
    Dispatcher& dispatcher() { return dispatcher_; }
    const json& session() const { return session_; }
    const Faults& faults() const { return faults_; }
    const std::wstring& folder() const { return folder_; }

    // The environment object handed out (not owned), its BrowserProcessExited handlers,
    // how many web views of it are open, and whether its browser process has ended.
    webview2::ICoreWebView2Environment* environment = nullptr;
    Handlers<webview2::ICoreWebView2BrowserProcessExitedEventHandler> browser_exited;
    int open_webviews = 0;
    bool browser_ended = false;
    bool exited_raised = false;
    std::int64_t next_token = 1;
    // Raises BrowserProcessExited with `failed` as its kind, once.
    void raise_browser_exited(bool failed);

  private:
    std::wstring folder_;
    json session_;
    Faults faults_;
    Log log_;
    Dispatcher dispatcher_;
};

}  // namespace qv::standin
