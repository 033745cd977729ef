// The COM objects of the stand-in runtime. Every method logs its call with its
// arguments; methods the program has no business calling answer E_NOTIMPL, logged too.
#include <cstdio>

#include "browser.hpp"
#include "text.hpp"

namespace qv::standin {

namespace {

// Gives the unsupported methods one shared answer. The entry carries "unsupported": true, so a
// reader of the log can tell such a call from a served one, and the caller's out pointer is left
// unwritten because it is never passed in here.
HRESULT not_implemented(Log& log, const char* name) {
    log.call(name, {{"unsupported", true}});
    return E_NOTIMPL;
}

// --- event arguments -------------------------------------------------------------------

class RequestHeaders final : public ComObject<ICoreWebView2HttpRequestHeaders> {
  public:
    // Needs a non-null browser, since each method reaches the log through it without a check. The
    // shared pointer also keeps the browser alive for as long as the program holds the headers.
    explicit RequestHeaders(std::shared_ptr<Browser> b) : b_(std::move(b)) {}
    // Answers as if the request had no headers, whatever name is asked for. ERROR_NOT_FOUND is
    // 1168 (0x490), so the caller sees 0x80070490, and the out string is not written.
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR*) override {
        b_->log().call("headers.GetHeader", {{"name", utf8_or_empty(name)}});
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    }
    HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR,
                                         ICoreWebView2HttpHeadersCollectionIterator**) override {
        return not_implemented(b_->log(), "headers.GetHeaders");
    }
    // Agrees with GetHeader: no name is ever present, not even one passed to SetHeader before. The
    // call is logged before the pointer check, so a call with a null pointer still shows up in the
    // log.
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override {
        b_->log().call("headers.Contains", {{"name", utf8_or_empty(name)}});
        if (!value) return E_POINTER;
        *value = FALSE;
        return S_OK;
    }
    // Accepts the header and records it in the log, but stores nothing. After SetHeader("X-A",
    // "1") succeeds, Contains("X-A") still gives FALSE and GetHeader still reports it as not
    // found.
    HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override {
        b_->log().call("headers.SetHeader",
                       {{"name", utf8_or_empty(name)}, {"value", utf8_or_empty(value)}});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) override {
        b_->log().call("headers.RemoveHeader", {{"name", utf8_or_empty(name)}});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator**) override {
        return not_implemented(b_->log(), "headers.GetIterator");
    }

  private:
    void* find(REFIID iid) override {
        return is<ICoreWebView2HttpRequestHeaders>(iid)
                   ? static_cast<ICoreWebView2HttpRequestHeaders*>(this)
                   : nullptr;
    }
    std::shared_ptr<Browser> b_;
};

// Presents one navigation to the program's handler. The inputs are fixed at construction, while
// the handler's decision goes into the shared Outcome, where it can still be read after this
// object has been released. Both the browser and the outcome must be non-null, as neither is
// checked before use.
class NavigationArgs final : public ComObject<ICoreWebView2NavigationStartingEventArgs> {
  public:
    NavigationArgs(std::shared_ptr<Browser> b, std::wstring uri, bool redirected, bool user,
                   std::uint64_t id, std::shared_ptr<Outcome> outcome)
        : b_(std::move(b)),
          uri_(std::move(uri)),
          redirected_(redirected),
          user_(user),
          id_(id),
          outcome_(std::move(outcome)) {}
    // Writes the log entry when the last reference goes, so a leaked reference shows as a missing
    // "released" event. The body runs before the members are destroyed, so b_ is still usable
    // here.
    ~NavigationArgs() override { b_->log().event("released", {{"object", "navigation_args"}}); }

    // Hands out a fresh copy on each call, which under the WebView2 contract the caller frees with
    // CoTaskMemFree. A null copy is taken as a failed allocation and becomes E_OUTOFMEMORY.
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        b_->log().call("navigation_args.get_Uri");
        if (!uri) return E_POINTER;
        *uri = cotaskmem_copy(uri_);
        return *uri ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
        b_->log().call("navigation_args.get_IsUserInitiated");
        if (!value) return E_POINTER;
        *value = user_ ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override {
        b_->log().call("navigation_args.get_IsRedirected");
        if (!value) return E_POINTER;
        *value = redirected_ ? TRUE : FALSE;
        return S_OK;
    }
    // Builds a new headers object on each call, so two calls give different pointers and nothing
    // carries over from one to the other.
    HRESULT STDMETHODCALLTYPE
    get_RequestHeaders(ICoreWebView2HttpRequestHeaders** headers) override {
        b_->log().call("navigation_args.get_RequestHeaders");
        if (!headers) return E_POINTER;
        // The local Ref keeps the object alive until the function returns. The explicit AddRef
        // adds the reference that the caller owns and must release, as COM requires for a returned
        // interface.
        auto made = make<ICoreWebView2HttpRequestHeaders, RequestHeaders>(b_);
        *headers = made.get();
        (*headers)->AddRef();
        return S_OK;
    }
    // Reads the decision back from the shared Outcome, so it reflects the latest put_Cancel, or
    // the value the outcome was created with if there was none.
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
        b_->log().call("navigation_args.get_Cancel");
        if (!cancel) return E_POINTER;
        *cancel = outcome_->cancel ? TRUE : FALSE;
        return S_OK;
    }
    // The last call wins, but every call is counted, including those that pass FALSE. Calling it
    // with TRUE and then FALSE leaves cancel false and raises cancel_puts by 2, which tells a
    // handler that changed its mind from one that never answered.
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        b_->log().call("navigation_args.put_Cancel", {{"value", cancel != FALSE}});
        outcome_->cancel = cancel != FALSE;
        ++outcome_->cancel_puts;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
        b_->log().call("navigation_args.get_NavigationId");
        if (!id) return E_POINTER;
        *id = id_;
        return S_OK;
    }

  private:
    // The cast to the interface has to come before the conversion to void*, because the receiver
    // will use the raw pointer as that interface. A null result means that the interface is not
    // offered by this class.
    void* find(REFIID iid) override {
        return is<ICoreWebView2NavigationStartingEventArgs>(iid)
                   ? static_cast<ICoreWebView2NavigationStartingEventArgs*>(this)
                   : nullptr;
    }
    // Logs only the interfaces that were refused, which shows when a program probes for a newer
    // version of the arguments. Successful queries leave no entry.
    void query_seen(REFIID iid, bool offered) override {
        if (!offered) b_->log().call("navigation_args.QueryInterface", {{"iid", iid_text(iid)}});
    }
    std::shared_ptr<Browser> b_;
    std::wstring uri_;
    bool redirected_;
    bool user_;
    std::uint64_t id_;
    std::shared_ptr<Outcome> outcome_;
};

// Carries one message from the page. The JSON value is kept as parsed, and each getter converts it
// to text on demand.
class MessageArgs final : public ComObject<ICoreWebView2WebMessageReceivedEventArgs> {
  public:
    MessageArgs(std::shared_ptr<Browser> b, std::wstring source, json message)
        : b_(std::move(b)), source_(std::move(source)), message_(std::move(message)) {}
    ~MessageArgs() override { b_->log().event("released", {{"object", "message_args"}}); }

    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override {
        b_->log().call("message_args.get_Source");
        if (!value) return E_POINTER;
        *value = cotaskmem_copy(source_);
        return *value ? S_OK : E_OUTOFMEMORY;
    }
    // Serialises the value, so a string keeps its quotes and escapes: the message hi comes out as
    // "hi" in quotes. TryGetWebMessageAsString gives the same message without them.
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) override {
        b_->log().call("message_args.get_WebMessageAsJson");
        if (!value) return E_POINTER;
        *value = cotaskmem_copy(utf16(message_.dump()));
        return *value ? S_OK : E_OUTOFMEMORY;
    }
    // Works only for a message that is itself a JSON string. An object such as {"a":1} or a number
    // such as 5 gives E_INVALIDARG. The out pointer is cleared first, so the caller finds null
    // rather than an old value on that path.
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override {
        b_->log().call("message_args.TryGetWebMessageAsString");
        if (!value) return E_POINTER;
        *value = nullptr;
        if (!message_.is_string()) return E_INVALIDARG;
        *value = cotaskmem_copy(utf16(message_.get<std::string>()));
        return *value ? S_OK : E_OUTOFMEMORY;
    }

  private:
    void* find(REFIID iid) override {
        return is<ICoreWebView2WebMessageReceivedEventArgs>(iid)
                   ? static_cast<ICoreWebView2WebMessageReceivedEventArgs*>(this)
                   : nullptr;
    }
    std::shared_ptr<Browser> b_;
    std::wstring source_;
    json message_;
};

// Completion is only recorded. The object has no link to the event arguments or their outcome, so
// Complete changes no decision, and repeated calls each succeed and each add a log entry.
class Deferral final : public ComObject<ICoreWebView2Deferral> {
  public:
    explicit Deferral(std::shared_ptr<Browser> b) : b_(std::move(b)) {}
    HRESULT STDMETHODCALLTYPE Complete() override {
        b_->log().call("deferral.Complete");
        return S_OK;
    }

  private:
    void* find(REFIID iid) override {
        return is<ICoreWebView2Deferral>(iid) ? static_cast<ICoreWebView2Deferral*>(this) : nullptr;
    }
    std::shared_ptr<Browser> b_;
};

// Presents an attempt to open a link with an external scheme. As with navigation arguments, the
// handler's answer is written to the shared Outcome, so it outlives this object.
class LaunchingArgs final : public ComObject<ICoreWebView2LaunchingExternalUriSchemeEventArgs> {
  public:
    LaunchingArgs(std::shared_ptr<Browser> b, std::wstring uri, bool user_initiated,
                  std::shared_ptr<Outcome> outcome)
        : b_(std::move(b)),
          uri_(std::move(uri)),
          user_initiated_(user_initiated),
          outcome_(std::move(outcome)) {}
    ~LaunchingArgs() override { b_->log().event("released", {{"object", "launching_args"}}); }

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        b_->log().call("launching_args.get_Uri");
        if (!uri) return E_POINTER;
        *uri = cotaskmem_copy(uri_);
        return *uri ? S_OK : E_OUTOFMEMORY;
    }
    // The origin is a fixed value that does not depend on the launched URI or on the page, so a
    // test can compare against it directly.
    HRESULT STDMETHODCALLTYPE get_InitiatingOrigin(LPWSTR* origin) override {
        b_->log().call("launching_args.get_InitiatingOrigin");
        if (!origin) return E_POINTER;
        *origin = cotaskmem_copy(L"https://frame.example");
        return *origin ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
        b_->log().call("launching_args.get_IsUserInitiated");
        if (!value) return E_POINTER;
        *value = user_initiated_ ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
        b_->log().call("launching_args.get_Cancel");
        if (!cancel) return E_POINTER;
        *cancel = outcome_->cancel ? TRUE : FALSE;
        return S_OK;
    }
    // Uses the same two outcome fields as NavigationArgs::put_Cancel. An Outcome shared between
    // both kinds of arguments would therefore mix their decisions and counts, so each event needs
    // its own.
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        b_->log().call("launching_args.put_Cancel", {{"value", cancel != FALSE}});
        outcome_->cancel = cancel != FALSE;
        ++outcome_->cancel_puts;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
        b_->log().call("launching_args.GetDeferral");
        if (!deferral) return E_POINTER;
        *deferral = make<ICoreWebView2Deferral, Deferral>(b_).get();
        (*deferral)->AddRef();
        return S_OK;
    }

  private:
    void* find(REFIID iid) override {
        return is<ICoreWebView2LaunchingExternalUriSchemeEventArgs>(iid)
                   ? static_cast<ICoreWebView2LaunchingExternalUriSchemeEventArgs*>(this)
                   : nullptr;
    }
    std::shared_ptr<Browser> b_;
    std::wstring uri_;
    bool user_initiated_;
    std::shared_ptr<Outcome> outcome_;
};

// Presents a request for a new window. The handler can answer in two independent ways, by
// supplying a window or by marking the request handled, and each lands in its own field of the
// shared Outcome.
class NewWindowArgs final : public ComObject<ICoreWebView2NewWindowRequestedEventArgs> {
  public:
    NewWindowArgs(std::shared_ptr<Browser> b, std::wstring uri, std::shared_ptr<Outcome> outcome)
        : b_(std::move(b)), uri_(std::move(uri)), outcome_(std::move(outcome)) {}
    ~NewWindowArgs() override { b_->log().event("released", {{"object", "new_window_args"}}); }

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        b_->log().call("new_window_args.get_Uri");
        if (!uri) return E_POINTER;
        *uri = cotaskmem_copy(uri_);
        return *uri ? S_OK : E_OUTOFMEMORY;
    }
    // Keeps only whether a window was supplied, not the pointer, so no reference is taken and
    // get_NewWindow cannot return it. A later call with null sets new_window back to false.
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* window) override {
        b_->log().call("new_window_args.put_NewWindow", {{"null", window == nullptr}});
        outcome_->new_window = window != nullptr;
        return S_OK;
    }
    // Null with S_OK means that no window is set. This is the answer even after put_NewWindow was
    // given one.
    HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** window) override {
        b_->log().call("new_window_args.get_NewWindow");
        if (!window) return E_POINTER;
        *window = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        b_->log().call("new_window_args.put_Handled", {{"value", handled != FALSE}});
        outcome_->handled = handled != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
        b_->log().call("new_window_args.get_Handled");
        if (!handled) return E_POINTER;
        *handled = outcome_->handled ? TRUE : FALSE;
        return S_OK;
    }
    // Every new window request counts as started by the user. Unlike the navigation and launching
    // arguments, this class takes no such flag in its constructor.
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
        b_->log().call("new_window_args.get_IsUserInitiated");
        if (!value) return E_POINTER;
        *value = TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
        b_->log().call("new_window_args.GetDeferral");
        if (!deferral) return E_POINTER;
        // The named Ref must outlive the AddRef below: it holds the deferral until the caller's
        // own reference has been counted.
        auto made = make<ICoreWebView2Deferral, Deferral>(b_);
        *deferral = made.get();
        (*deferral)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures**) override {
        return not_implemented(b_->log(), "new_window_args.get_WindowFeatures");
    }

  private:
    void* find(REFIID iid) override {
        return is<ICoreWebView2NewWindowRequestedEventArgs>(iid)
                   ? static_cast<ICoreWebView2NewWindowRequestedEventArgs*>(this)
                   : nullptr;
    }
    std::shared_ptr<Browser> b_;
    std::wstring uri_;
    std::shared_ptr<Outcome> outcome_;
};

// Implements the second version of the interface, which extends the first, so one object serves
// programs written for either. Only the kind and the exit code are given; the reason is derived
// from the kind.
class ProcessFailedArgs final : public ComObject<ICoreWebView2ProcessFailedEventArgs2> {
  public:
    ProcessFailedArgs(std::shared_ptr<Browser> b, COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                      int exit_code)
        : b_(std::move(b)), kind_(kind), exit_code_(exit_code) {}

    HRESULT STDMETHODCALLTYPE
    get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* value) override {
        b_->log().call("process_failed_args.get_ProcessFailedKind");
        if (!value) return E_POINTER;
        *value = kind_;
        return S_OK;
    }
    // Derived so that it cannot contradict the kind: an unresponsive renderer gives UNRESPONSIVE,
    // and every other kind, such as an exited browser process, gives CRASHED.
    HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_PROCESS_FAILED_REASON* value) override {
        b_->log().call("process_failed_args.get_Reason");
        if (!value) return E_POINTER;
        *value = kind_ == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE
                     ? COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE
                     : COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ExitCode(int* value) override {
        b_->log().call("process_failed_args.get_ExitCode");
        if (!value) return E_POINTER;
        *value = exit_code_;
        return S_OK;
    }
    // Succeeds with a null string, so the caller has to be ready for null even when the result is
    // S_OK.
    HRESULT STDMETHODCALLTYPE get_ProcessDescription(LPWSTR* value) override {
        b_->log().call("process_failed_args.get_ProcessDescription");
        if (!value) return E_POINTER;
        *value = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    get_FrameInfosForFailedProcess(ICoreWebView2FrameInfoCollection**) override {
        return not_implemented(b_->log(), "process_failed_args.get_FrameInfosForFailedProcess");
    }

  private:
    // Both identifiers get the same pointer. That works because the second interface derives from
    // the first, so its method table begins with the methods of the first.
    void* find(REFIID iid) override {
        if (is<ICoreWebView2ProcessFailedEventArgs>(iid) ||
            is<ICoreWebView2ProcessFailedEventArgs2>(iid)) {
            return static_cast<ICoreWebView2ProcessFailedEventArgs2*>(this);
        }
        return nullptr;
    }
    std::shared_ptr<Browser> b_;
    COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
    int exit_code_;
};

// Takes the log directly instead of a browser, so it can report an exit without keeping a browser
// alive.
class BrowserExitedArgs final : public ComObject<ICoreWebView2BrowserProcessExitedEventArgs> {
  public:
    BrowserExitedArgs(Log& log, bool failed) : log_(log), failed_(failed) {}
    HRESULT STDMETHODCALLTYPE
    get_BrowserProcessExitKind(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND* value) override {
        log_.call("browser_exited_args.get_BrowserProcessExitKind");
        if (!value) return E_POINTER;
        *value = failed_ ? COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_FAILED
                         : COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_NORMAL;
        return S_OK;
    }
    // Reports the process this DLL is loaded into, so the id names a live process and the same one
    // on every call.
    HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) override {
        log_.call("browser_exited_args.get_BrowserProcessId");
        if (!value) return E_POINTER;
        *value = GetCurrentProcessId();
        return S_OK;
    }

  private:
    void* find(REFIID iid) override {
        return is<ICoreWebView2BrowserProcessExitedEventArgs>(iid)
                   ? static_cast<ICoreWebView2BrowserProcessExitedEventArgs*>(this)
                   : nullptr;
    }
    // A plain reference, not an owning one: the log has to outlive this object, including any
    // reference the program keeps after its handler returns.
    Log& log_;
    bool failed_;
};

// Has no state and no access to a log, so reading it leaves no entry. Each source change is
// reported as a new document.
class SourceChangedArgs final : public ComObject<ICoreWebView2SourceChangedEventArgs> {
  public:
    HRESULT STDMETHODCALLTYPE get_IsNewDocument(BOOL* value) override {
        if (!value) return E_POINTER;
        *value = TRUE;
        return S_OK;
    }

  private:
    void* find(REFIID iid) override {
        return is<ICoreWebView2SourceChangedEventArgs>(iid)
                   ? static_cast<ICoreWebView2SourceChangedEventArgs*>(this)
                   : nullptr;
    }
};

}  // namespace

// The classes above are local to this file, so other files create them through these functions.
// The result is typed as the first version of the interface, and a handler reaches the reason and
// exit code by querying for the second.
Ref<ICoreWebView2ProcessFailedEventArgs> make_process_failed_args(
    std::shared_ptr<Browser> browser, COREWEBVIEW2_PROCESS_FAILED_KIND kind, int exit_code) {
    return make<ICoreWebView2ProcessFailedEventArgs, ProcessFailedArgs>(std::move(browser), kind,
                                                                        exit_code);
}

Ref<ICoreWebView2BrowserProcessExitedEventArgs> make_browser_exited_args(Log& log, bool failed) {
    return make<ICoreWebView2BrowserProcessExitedEventArgs, BrowserExitedArgs>(log, failed);
}

Ref<ICoreWebView2SourceChangedEventArgs> make_source_changed_args() {
    return make<ICoreWebView2SourceChangedEventArgs, SourceChangedArgs>();
}

// The caller should pass a copy of its outcome pointer and keep one itself, as that is how it
// learns what the handler decided.
Ref<ICoreWebView2NavigationStartingEventArgs> make_navigation_args(
    std::shared_ptr<Browser> browser, std::wstring uri, bool redirected, bool user,
    std::uint64_t id, std::shared_ptr<Outcome> outcome) {
    return make<ICoreWebView2NavigationStartingEventArgs, NavigationArgs>(
        std::move(browser), std::move(uri), redirected, user, id, std::move(outcome));
}

// The message may be any JSON value. Its type decides whether TryGetWebMessageAsString succeeds,
// so a test picks that path by choosing a string or something else.
Ref<ICoreWebView2WebMessageReceivedEventArgs> make_message_args(std::shared_ptr<Browser> browser,
                                                                std::wstring source, json message) {
    return make<ICoreWebView2WebMessageReceivedEventArgs, MessageArgs>(
        std::move(browser), std::move(source), std::move(message));
}

Ref<ICoreWebView2NewWindowRequestedEventArgs> make_new_window_args(
    std::shared_ptr<Browser> browser, std::wstring uri, std::shared_ptr<Outcome> outcome) {
    return make<ICoreWebView2NewWindowRequestedEventArgs, NewWindowArgs>(
        std::move(browser), std::move(uri), std::move(outcome));
}

Ref<ICoreWebView2LaunchingExternalUriSchemeEventArgs> make_launching_args(
    std::shared_ptr<Browser> browser, std::wstring uri, bool user_initiated,
    std::shared_ptr<Outcome> outcome) {
    return make<ICoreWebView2LaunchingExternalUriSchemeEventArgs, LaunchingArgs>(
        std::move(browser), std::move(uri), user_initiated, std::move(outcome));
}

// Formats an interface id in lower case without braces. IUnknown, for example, becomes
// 00000000-0000-0000-c000-000000000046.
std::string iid_text(REFIID iid) {
    // The text has 32 hex digits and 4 dashes, and with the terminating null it needs 37 of the 40
    // characters, so it is never cut short.
    char text[40];
    std::snprintf(text, sizeof text, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  static_cast<unsigned long>(iid.Data1), iid.Data2, iid.Data3, iid.Data4[0],
                  iid.Data4[1], iid.Data4[2], iid.Data4[3], iid.Data4[4], iid.Data4[5],
                  iid.Data4[6], iid.Data4[7]);
    return text;
}

}  // namespace qv::standin
