#include "web_process/frame_print.hpp"

#include <webkit2/webkit-web-extension.h>

#include "support/gobject_ptr.hpp"

namespace qv::shell::gtk {

namespace {

// Whether the frame's document has the same origin as the top document. Read as the
// document's window object is made, before any script of its own runs; the top document
// of another origin is out of reach (reading its origin throws), and one that can be
// reached is of the same origin (or domain) as the frame, so whatever it says of itself
// is said by a document as trusted as the frame.
constexpr const char* same_origin_as_top = R"((() => {
  try {
    return self.origin !== "null" && top.origin === self.origin;
  } catch (error) {
    return false;
  }
})())";

// JSC passes the function's user data after its (no) arguments.
void do_nothing(gpointer) {}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame,
                              gpointer) {
    if (webkit_frame_is_main_frame(frame)) return;
    const GObjectPtr<JSCContext> context(
        webkit_frame_get_js_context_for_script_world(frame, world));
    if (!context) return;
    const GObjectPtr<JSCValue> same(jsc_context_evaluate(context.get(), same_origin_as_top, -1));
    if (same && jsc_value_is_boolean(same.get()) && jsc_value_to_boolean(same.get())) return;
    const GObjectPtr<JSCValue> global(jsc_context_get_global_object(context.get()));
    const GObjectPtr<JSCValue> nothing(jsc_value_new_function(
        context.get(), "print", G_CALLBACK(&do_nothing), nullptr, nullptr, G_TYPE_NONE, 0));
    jsc_value_object_define_property_data(
        global.get(), "print",
        static_cast<JSCValuePropertyFlags>(JSC_VALUE_PROPERTY_CONFIGURABLE |
                                           JSC_VALUE_PROPERTY_WRITABLE),
        nothing.get());
}

}  // namespace

void withhold_print_from_foreign_frames() {
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(&on_window_object_cleared), nullptr);
}

}  // namespace qv::shell::gtk
