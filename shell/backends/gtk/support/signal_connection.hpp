// One signal handler connected to a GObject, disconnected when this object goes: the
// backend's one way to tie a handler to the C++ object it calls (its data is a C++ object,
// not a GObject, so g_signal_connect_object cannot). A class holds its connections as
// members declared after everything their handlers use, so they go first.
//
// It keeps a reference to the instance, so the instance is still there to ask when this
// goes. A widget GTK destroyed meanwhile (gtk_widget_destroy on its window) has already
// lost every handler: that connection is only forgotten.
#pragma once

#include <glib-object.h>

#include <utility>

#include "support/gobject_ptr.hpp"

namespace qv::shell::gtk {

class SignalConnection {
  public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, const char* signal, GCallback handler, gpointer data,
                     GConnectFlags flags = static_cast<GConnectFlags>(0))
        : object_(retain(G_OBJECT(instance))),
          id_(g_signal_connect_data(instance, signal, handler, data, nullptr, flags)) {}
    ~SignalConnection() { reset(); }
    SignalConnection(SignalConnection&& other) noexcept
        : object_(std::move(other.object_)), id_(std::exchange(other.id_, 0)) {}
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::move(other.object_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;

    void reset() noexcept {
        if (object_ && id_ != 0 && g_signal_handler_is_connected(object_.get(), id_)) {
            g_signal_handler_disconnect(object_.get(), id_);
        }
        id_ = 0;
        object_.reset();
    }

  private:
    GObjectPtr<GObject> object_;
    gulong id_ = 0;
};

// A main-loop source removed when this object goes, unless it already ran to its end.
class SourceId {
  public:
    SourceId() = default;
    ~SourceId() { reset(); }
    SourceId(const SourceId&) = delete;
    SourceId& operator=(const SourceId&) = delete;

    void set(guint id) noexcept {
        reset();
        id_ = id;
    }
    // Called by the source's own callback as it runs for the last time.
    void forget() noexcept { id_ = 0; }
    [[nodiscard]] bool pending() const noexcept { return id_ != 0; }
    void reset() noexcept {
        if (id_ != 0) g_source_remove(id_);
        id_ = 0;
    }

  private:
    guint id_ = 0;
};

}  // namespace qv::shell::gtk
