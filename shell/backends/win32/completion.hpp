// The outcome of an asynchronous WebView2 operation, and the wait for it on this thread's
// message loop.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>

#include "com.hpp"
#include "qv/shell/error.hpp"
#include "win_error.hpp"

namespace qv::shell::win32 {

template <class T>
struct Completion {
    bool done = false;
    HRESULT result = E_PENDING;
    com_ptr<T> value;
};

// The completed handler of interface Handler that records its outcome in a new Completion.
template <class Handler>
class CompletionHandler {
    using Value = std::remove_pointer_t<
        typename detail::invoke_signature<decltype(&Handler::Invoke)>::second>;

  public:
    CompletionHandler()
        : completion_(std::make_shared<Completion<Value>>()),
          handler_(make_callback<Handler>([completion = completion_](HRESULT result, Value* value) {
              completion->done = true;
              completion->result = result;
              completion->value = com_ptr<Value>::copy(value);
              return S_OK;
          })) {}

    [[nodiscard]] Handler* get() const noexcept { return handler_.get(); }
    [[nodiscard]] const std::shared_ptr<Completion<Value>>& completion() const noexcept {
        return completion_;
    }

  private:
    std::shared_ptr<Completion<Value>> completion_;
    com_ptr<Handler> handler_;
};

// Waits until `*done` while `window` exists: a window closed by its user ends the wait as
// a failure, and so does `*browser_ended` (when given) turning true.
Result<void> await(const std::shared_ptr<bool>& done, HWND window, const char* what,
                   const bool* browser_ended = nullptr);

// Waits for `completion`; its value, or the failure that it or the wait ended with.
template <class T>
Result<com_ptr<T>> await(const std::shared_ptr<Completion<T>>& completion, HWND window,
                         const char* what, const bool* browser_ended = nullptr) {
    auto done = std::shared_ptr<bool>(completion, &completion->done);
    if (auto waited = await(done, window, what, browser_ended); !waited) {
        return qv::unexpected(waited.error());
    }
    if (FAILED(completion->result)) {
        return qv::unexpected(hresult_error(std::string("Creating ") + what, completion->result));
    }
    if (!completion->value)
        return qv::unexpected(hresult_error(std::string("Creating ") + what, E_POINTER));
    return completion->value;
}

}  // namespace qv::shell::win32
