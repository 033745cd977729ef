// A handler added to a COM event source, removed again when the registration goes.
#pragma once

#include <windows.h>

#include <string_view>
#include <utility>

#include "com.hpp"
#include "qv/shell/error.hpp"
#include "win_error.hpp"

namespace qv::shell::win32 {

namespace detail {
template <class M>
struct event_source;
template <class I>
struct event_source<HRESULT (STDMETHODCALLTYPE I::*)(EventRegistrationToken)> {
    using type = I;
};
}  // namespace detail

// The event of `Add` and `Remove`, members of one event source interface. Holds the
// source and the token while a handler is added.
template <auto Add, auto Remove>
class EventRegistration {
    using Source = typename detail::event_source<decltype(Remove)>::type;

  public:
    EventRegistration() = default;
    EventRegistration(const EventRegistration&) = delete;
    EventRegistration& operator=(const EventRegistration&) = delete;
    ~EventRegistration() { reset(); }

    // Adds `handler` to `source`, removing the handler added before; `what` names the
    // step in the error.
    template <class Handler>
    Result<void> add(const com_ptr<Source>& source, const com_ptr<Handler>& handler,
                     std::string_view what) {
        reset();
        EventRegistrationToken token{};
        if (auto added = check((source.get()->*Add)(handler.get(), &token), what); !added) {
            return added;
        }
        source_ = source;
        token_ = token;
        return {};
    }

    void reset() noexcept {
        if (const com_ptr<Source> source = std::exchange(source_, {})) {
            (void)(source.get()->*Remove)(token_);
        }
    }

  private:
    com_ptr<Source> source_;
    EventRegistrationToken token_{};
};

}  // namespace qv::shell::win32
