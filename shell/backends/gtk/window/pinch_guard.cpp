/*
 * Stops pinches at the view by two routes: a zoom gesture that claims its touch sequences when it
 * begins, and an event handler that swallows touchpad pinch events. Neither handler needs the
 * object, so both are connected with null data.
 */
#include "window/pinch_guard.hpp"

namespace qv::shell::gtk {

PinchGuard::PinchGuard(GtkWidget* view) : view_(view), zoom_(adopt(gtk_gesture_zoom_new(view))) {
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(zoom_.get()),
                                               GTK_PHASE_CAPTURE);
    connections_.emplace_back(zoom_.get(), "begin", G_CALLBACK(&PinchGuard::on_begin), nullptr);
    gtk_widget_add_events(view_, GDK_TOUCHPAD_GESTURE_MASK);
    // A touchpad pinch that reaches the view past the gesture still stops here.
    connections_.emplace_back(view_, "event", G_CALLBACK(&PinchGuard::on_event), nullptr);
}

void PinchGuard::on_begin(GtkGesture* gesture, GdkEventSequence*, gpointer) {
    // Claiming a sequence cancels it for the other gestures it would still reach.
    gtk_gesture_set_state(gesture, GTK_EVENT_SEQUENCE_CLAIMED);
}

gboolean PinchGuard::on_event(GtkWidget*, GdkEvent* event, gpointer) {
    return gdk_event_get_event_type(event) == GDK_TOUCHPAD_PINCH ? GDK_EVENT_STOP
                                                                 : GDK_EVENT_PROPAGATE;
}

}  // namespace qv::shell::gtk
