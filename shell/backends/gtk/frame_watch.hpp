// What the shell's script in every frame (scripts/frame_watch.js) reports of a window's
// view: where the user's last input landed, and the top-level navigations that a
// document of the top-level document's origin started. Both come from the engine (trusted
// events, the Navigation API), never from a page.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <string_view>

#include "held_navigations.hpp"
#include "signal_connection.hpp"

namespace qv::shell::gtk {

class FrameWatch {
  public:
    // Adds the script to `content`, in `world`, where its handler alone can be reached.
    FrameWatch(WebKitUserContentManager* content, const char* world);
    ~FrameWatch();
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    // The last input event went to a frame rather than to the top-level document.
    [[nodiscard]] bool input_in_frame() const noexcept { return input_in_frame_; }
    // The top-level document's origin started a navigation of it to `address` (and this
    // answer uses that report up).
    [[nodiscard]] bool started_by_top_origin(std::string_view address, std::int64_t now);
    // A new top-level document: what the old one started is over.
    void committed() noexcept;

  private:
    struct Nothing {};

    static gboolean on_message(WebKitUserContentManager*, JSCValue* message,
                               WebKitScriptMessageReply* reply, gpointer self);

    WebKitUserContentManager* content_;
    const char* world_;
    bool input_in_frame_ = false;
    held::Table<Nothing> started_;
    // Last: it points at the members above.
    SignalConnection message_;
};

}  // namespace qv::shell::gtk
