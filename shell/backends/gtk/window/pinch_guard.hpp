// Keeps a view's page at its own scale: a pinch on a touchpad or a touch screen does not
// zoom it. WebKitGTK has no setting for this; a zoom gesture of our own on the view,
// run in the capture phase, claims every pinch before the engine's gesture sees it.
#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "support/gobject_ptr.hpp"
#include "support/signal_connection.hpp"

namespace qv::shell::gtk {

class PinchGuard {
  public:
    explicit PinchGuard(GtkWidget* view);
    PinchGuard(const PinchGuard&) = delete;
    PinchGuard& operator=(const PinchGuard&) = delete;

  private:
    static void on_begin(GtkGesture* gesture, GdkEventSequence* sequence, gpointer);
    static gboolean on_event(GtkWidget*, GdkEvent* event, gpointer);

    GtkWidget* view_;
    GObjectPtr<GtkGesture> zoom_;
    std::vector<SignalConnection> connections_;
};

}  // namespace qv::shell::gtk
