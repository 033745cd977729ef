// Owning wrappers for COM: the thread's apartment, interface pointers, callee-allocated
// strings, and a base for the objects this backend hands to COM (completion and event
// handlers, options).
#pragma once

#include <windows.h>

#include <objbase.h>

#include <atomic>
#include <memory>
#include <string_view>
#include <utility>

#include "entry_barrier.hpp"
#include "webview2/abi.hpp"

namespace qv::shell::win32 {

using webview2::Iid;

// COM initialised for a single-threaded apartment on this thread for as long as the
// object lives.
class ComApartment {
  public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    [[nodiscard]] HRESULT result() const noexcept { return result_; }

  private:
    HRESULT result_;
};

// Owns one reference to a COM interface.
template <class T>
class com_ptr {
  public:
    com_ptr() = default;
    com_ptr(const com_ptr& other) : p_(other.p_) {
        if (p_) p_->AddRef();
    }
    com_ptr(com_ptr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    com_ptr& operator=(com_ptr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~com_ptr() { reset(); }

    // Takes over a reference the caller already owns.
    static com_ptr attach(T* p) noexcept {
        com_ptr result;
        result.p_ = p;
        return result;
    }
    // Adds a reference of its own to a borrowed pointer.
    static com_ptr copy(T* p) noexcept {
        if (p) p->AddRef();
        return attach(p);
    }

    void reset() noexcept {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }
    // For out-parameters: releases what is held and returns the slot to fill.
    T** put() noexcept {
        reset();
        return &p_;
    }

    [[nodiscard]] T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // QueryInterface for U; the HRESULT tells a missing interface (E_NOINTERFACE) apart.
    template <class U>
    HRESULT query(com_ptr<U>& out) const noexcept {
        out.reset();
        if (!p_) return E_POINTER;
        return p_->QueryInterface(Iid<U>::value, reinterpret_cast<void**>(out.put()));
    }
    // Empty when the object does not offer U.
    template <class U>
    [[nodiscard]] com_ptr<U> try_query() const noexcept {
        com_ptr<U> out;
        if (FAILED(query(out))) out.reset();
        return out;
    }

  private:
    T* p_ = nullptr;
};

// A UTF-16 string allocated by the callee with CoTaskMemAlloc.
class cotaskmem_string {
  public:
    cotaskmem_string() = default;
    cotaskmem_string(const cotaskmem_string&) = delete;
    cotaskmem_string& operator=(const cotaskmem_string&) = delete;
    cotaskmem_string(cotaskmem_string&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    cotaskmem_string& operator=(cotaskmem_string&& other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~cotaskmem_string() { CoTaskMemFree(p_); }

    LPWSTR* put() noexcept {
        CoTaskMemFree(std::exchange(p_, nullptr));
        return &p_;
    }
    [[nodiscard]] const wchar_t* get() const noexcept { return p_; }
    [[nodiscard]] std::wstring_view view() const noexcept {
        return p_ ? std::wstring_view(p_) : std::wstring_view();
    }
    // Hands ownership to the caller (for out-parameters of our own COM objects).
    [[nodiscard]] LPWSTR release() noexcept { return std::exchange(p_, nullptr); }

    // A CoTaskMemAlloc copy of `text`; empty when memory runs out.
    static cotaskmem_string copy_of(std::wstring_view text) noexcept;

  private:
    LPWSTR p_ = nullptr;
};

// IUnknown for an object implementing `Interfaces`; the object deletes itself when the
// last reference goes. Create instances with make_com(). Methods that can throw run
// their bodies through guard().
template <class... Interfaces>
class ComObject : public Interfaces... {
  public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) noexcept override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(iid, Iid<IUnknown>::value)) {
            *out = static_cast<IUnknown*>(static_cast<First*>(this));
        } else {
            (offer<Interfaces>(iid, out) || ...);
        }
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() noexcept override {
        const ULONG left = --refs_;
        // COM lifetime: the reference count, not a scope, decides when the object goes.
        if (left == 0) delete this;
        return left;
    }

  protected:
    virtual ~ComObject() = default;

    // The entry point's barrier: `body`'s result, or E_FAIL if it throws. The first
    // exception of this object is reported on standard error, later ones only fail, so
    // that a page that keeps provoking one cannot flood the log.
    template <class F>
    HRESULT guard(const char* where, F&& body) noexcept {
        try {
            return std::forward<F>(body)();
        } catch (...) {
            if (!std::exchange(exception_reported_, true)) report_caught_exception(where);
            return E_FAIL;
        }
    }

  private:
    template <class I>
    bool offer(REFIID iid, void** out) noexcept {
        if (!IsEqualIID(iid, Iid<I>::value)) return false;
        *out = static_cast<I*>(this);
        return true;
    }

    template <class F, class...>
    struct first {
        using type = F;
    };
    using First = typename first<Interfaces...>::type;

    std::atomic<ULONG> refs_{1};
    bool exception_reported_ = false;
};

// Creates a COM object of type T and returns its first reference as interface I.
template <class I, class T, class... Args>
com_ptr<I> make_com(Args&&... args) {
    auto object = std::make_unique<T>(std::forward<Args>(args)...);
    return com_ptr<I>::attach(static_cast<I*>(object.release()));
}

namespace detail {
template <class M>
struct invoke_signature;
template <class I, class A, class B>
struct invoke_signature<HRESULT (STDMETHODCALLTYPE I::*)(A, B)> {
    using first = A;
    using second = B;
};

template <class I, class F>
class Callback final : public ComObject<I> {
    using Signature = invoke_signature<decltype(&I::Invoke)>;

  public:
    explicit Callback(F f) : f_(std::move(f)) {}
    HRESULT STDMETHODCALLTYPE Invoke(typename Signature::first a,
                                     typename Signature::second b) noexcept override {
        return this->guard("a WebView2 handler", [&] { return f_(a, b); });
    }

  private:
    F f_;
};
}  // namespace detail

// A completion or event handler of interface I whose Invoke calls `f`.
template <class I, class F>
com_ptr<I> make_callback(F f) {
    return make_com<I, detail::Callback<I, F>>(std::move(f));
}

}  // namespace qv::shell::win32
