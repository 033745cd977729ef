// ICoreWebView2_18 of the stand-in: the program only registers for and removes
// LaunchingExternalUriScheme through it (slots 117 and 118 of the chain ICoreWebView2_2
// … _18). The face is built as a plain vtable: every other slot of the chain answers
// E_NOTIMPL and logs that it was called, so a program that calls into the chain by
// mistake is seen, without restating ~60 declarations here.
#include <array>

#include "browser.hpp"
#include "text.hpp"

namespace qv::standin {

struct Face18 {
    const void* const* vtable;
    ICoreWebView2* owner;  // the web view object this face belongs to
    Browser* browser;
};

namespace {

constexpr std::size_t slots = 119;
constexpr std::size_t add_slot = 117;
constexpr std::size_t remove_slot = 118;

Face18* face(void* self) {
    return static_cast<Face18*>(self);
}

HRESULT STDMETHODCALLTYPE query(void* self, REFIID iid, void** out) {
    return face(self)->owner->QueryInterface(iid, out);
}
ULONG STDMETHODCALLTYPE add_ref(void* self) {
    return face(self)->owner->AddRef();
}
ULONG STDMETHODCALLTYPE release(void* self) {
    return face(self)->owner->Release();
}
// The x64 calling convention leaves extra arguments to the caller, so one body serves
// every slot that takes more.
HRESULT STDMETHODCALLTYPE unused_slot(void* self) {
    face(self)->browser->log().call("webview18.unused_slot", {{"unsupported", true}});
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE
add_launching(void* self, ICoreWebView2LaunchingExternalUriSchemeEventHandler* handler,
              EventRegistrationToken* token) {
    Browser& b = *face(self)->browser;
    if (!handler || !token) return E_POINTER;
    token->value = b.launching_external_uri_scheme.add(handler, b.next_token++);
    b.log().call("webview.add_LaunchingExternalUriScheme", {{"token", token->value}});
    return S_OK;
}
HRESULT STDMETHODCALLTYPE remove_launching(void* self, EventRegistrationToken token) {
    Browser& b = *face(self)->browser;
    const bool known = b.launching_external_uri_scheme.remove(token.value);
    b.log().call("webview.remove_LaunchingExternalUriScheme",
                 {{"token", token.value}, {"known", known}});
    return S_OK;
}

const std::array<const void*, slots> vtable = [] {
    std::array<const void*, slots> table{};
    table.fill(reinterpret_cast<const void*>(&unused_slot));
    table[0] = reinterpret_cast<const void*>(&query);
    table[1] = reinterpret_cast<const void*>(&add_ref);
    table[2] = reinterpret_cast<const void*>(&release);
    table[add_slot] = reinterpret_cast<const void*>(&add_launching);
    table[remove_slot] = reinterpret_cast<const void*>(&remove_launching);
    return table;
}();

}  // namespace

WebView18Face::WebView18Face(ICoreWebView2* owner, Browser* browser)
    : storage_(std::make_unique<Face18>(Face18{vtable.data(), owner, browser})) {}

WebView18Face::~WebView18Face() = default;

ICoreWebView2_18* WebView18Face::get() const {
    return reinterpret_cast<ICoreWebView2_18*>(storage_.get());
}

}  // namespace qv::standin
