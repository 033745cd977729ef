// Minimal COM plumbing for the stand-in runtime: a reference-counted base that answers
// QueryInterface for a list of interfaces, and an owning interface pointer. Kept apart
// from the shell's own helpers on purpose, so that a fault there cannot hide here.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "webview2/abi.hpp"

namespace qv::standin {

using webview2::Iid;

// Objects of this DLL still alive: DllCanUnloadNow answers from it, as a COM server does.
inline std::atomic<long> live_objects{0};
// Runtimes (each with its message window) still alive.
inline std::atomic<long> live_runtimes{0};

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(const Ref& other) : p_(other.p_) {
        if (p_) p_->AddRef();
    }
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~Ref() {
        if (p_) p_->Release();
    }
    static Ref adopt(T* p) {
        Ref r;
        r.p_ = p;
        return r;
    }
    static Ref borrow(T* p) {
        if (p) p->AddRef();
        return adopt(p);
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T** put() {
        *this = Ref();
        return &p_;
    }

  private:
    T* p_ = nullptr;
};

// Reference counting and QueryInterface for one object of the stand-in. The object
// lists what it offers in find(); IUnknown is answered through `Primary`.
template <class Primary, class... More>
class ComObject : public Primary, public More... {
  public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = IsEqualIID(iid, Iid<IUnknown>::value) ? static_cast<Primary*>(this) : find(iid);
        query_seen(iid, *out != nullptr);
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        // COM lifetime: the last Release ends the object, whoever holds it.
        if (left == 0) delete this;
        return left;
    }

  protected:
    ComObject() { ++live_objects; }
    virtual ~ComObject() { --live_objects; }
    // The interface pointer for `iid`, or nullptr when this object does not offer it.
    virtual void* find(REFIID iid) = 0;
    virtual void query_seen(REFIID, bool) {}

  private:
    ULONG refs_ = 1;
};

template <class I>
bool is(REFIID iid) {
    return IsEqualIID(iid, Iid<I>::value);
}

template <class H>
class Handlers {
  public:
    std::int64_t add(H* handler, std::int64_t token) {
        list_.emplace_back(token, Ref<H>::borrow(handler));
        return token;
    }
    bool remove(std::int64_t token) {
        for (auto it = list_.begin(); it != list_.end(); ++it) {
            if (it->first == token) {
                list_.erase(it);
                return true;
            }
        }
        return false;
    }
    // A copy, so that a handler may add or remove handlers while it runs.
    [[nodiscard]] std::vector<Ref<H>> snapshot() const {
        std::vector<Ref<H>> out;
        for (const auto& entry : list_)
            out.push_back(entry.second);
        return out;
    }
    void clear() { list_.clear(); }

  private:
    std::vector<std::pair<std::int64_t, Ref<H>>> list_;
};

// Makes an object and hands out its first reference as I.
template <class I, class T, class... Args>
Ref<I> make(Args&&... args) {
    return Ref<I>::adopt(
        static_cast<I*>(std::make_unique<T>(std::forward<Args>(args)...).release()));
}

}  // namespace qv::standin
