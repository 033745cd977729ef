// The controller of a web view, closed when its owner lets go of it.
#pragma once

#include <utility>

#include "com.hpp"
#include "webview2/abi.hpp"

namespace qv::shell::win32 {

class OwnedController {
  public:
    OwnedController() = default;
    OwnedController(const OwnedController&) = delete;
    OwnedController& operator=(const OwnedController&) = delete;
    // Closing releases the browser and every handler it still holds.
    ~OwnedController() {
        if (controller_) (void)controller_->Close();
    }

    OwnedController& operator=(com_ptr<webview2::ICoreWebView2Controller> controller) noexcept {
        if (controller_) (void)controller_->Close();
        controller_ = std::move(controller);
        return *this;
    }

    webview2::ICoreWebView2Controller* operator->() const noexcept { return controller_.get(); }
    explicit operator bool() const noexcept { return static_cast<bool>(controller_); }

  private:
    com_ptr<webview2::ICoreWebView2Controller> controller_;
};

}  // namespace qv::shell::win32
