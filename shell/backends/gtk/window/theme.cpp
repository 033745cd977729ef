/*
 * Sets GTK's dark-theme preference from the desktop's. The constructor only starts the work: once
 * the session bus arrives, on_bus subscribes to changes and asks for the current value, and
 * on_read and on_changed both pass what they get to apply_portal_value. The GNOME setting is read
 * once, when there is no bus address or the portal's read fails, and is not watched. The callbacks
 * run later, so the destructor cancels what is pending and unsubscribes.
 */
#include "window/theme.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>

namespace qv::shell::gtk {

namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* appearance = "org.freedesktop.appearance";
constexpr const char* color_scheme = "color-scheme";

void prefer_dark(bool dark) {
    if (GtkSettings* settings = gtk_settings_get_default()) {
        g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
    }
}

// The portal's value: 0 no preference, 1 prefer dark, 2 prefer light. Older portals
// wrap it in one more variant.
void apply_portal_value(GVariant* value) {
    // The caller keeps its reference to `value`. Each layer unwrapped here is a new reference,
    // released when the loop goes deeper or at the end. A 1 inside two variants takes two passes.
    GVariant* inner = value;
    while (inner != nullptr && g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
        GVariant* next = g_variant_get_variant(inner);
        if (inner != value) g_variant_unref(inner);
        inner = next;
    }
    // Both 0 and 2 turn the dark preference off; a value of another type leaves it as it was.
    if (inner != nullptr && g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) {
        prefer_dark(g_variant_get_uint32(inner) == 1);
    }
    if (inner != nullptr && inner != value) g_variant_unref(inner);
}

// GNOME without a portal: org.gnome.desktop.interface color-scheme, if installed.
void apply_gnome_setting() {
    // GSettings aborts the program on a missing schema or key, so both are looked up before they
    // are used.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr) return;
    GSettingsSchema* schema =
        g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
    if (schema == nullptr) return;
    const bool has_key = g_settings_schema_has_key(schema, color_scheme);
    g_settings_schema_unref(schema);
    if (!has_key) return;
    auto settings = adopt(g_settings_new("org.gnome.desktop.interface"));
    GCharPtr value(g_settings_get_string(settings.get(), color_scheme));
    prefer_dark(value && std::strcmp(value.get(), "prefer-dark") == 0);
}

}  // namespace

DesktopTheme::DesktopTheme() : cancellable_(adopt(g_cancellable_new())) {
    // Without a session bus GIO would start one of its own that outlives the program.
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        apply_gnome_setting();
        return;
    }
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), &DesktopTheme::on_bus, this);
}

DesktopTheme::~DesktopTheme() {
    g_cancellable_cancel(cancellable_.get());
    if (bus_ && subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

void DesktopTheme::on_bus(GObject*, GAsyncResult* result, gpointer data) {
    ErrorOut error;
    GDBusConnection* bus = g_bus_get_finish(result, error.out());
    if (bus == nullptr) return;  // cancelled or no bus: the default theme stays
    // Read only after the null check: a call the destructor cancelled still ends here, when the
    // object is already gone.
    auto* self = static_cast<DesktopTheme*>(data);
    self->bus_ = adopt(bus);
    // Subscribing before the read is sent leaves no gap in which a change could be missed.
    self->subscription_ = g_dbus_connection_signal_subscribe(
        bus, portal_name, settings_interface, "SettingChanged", portal_path, appearance,
        G_DBUS_SIGNAL_FLAGS_NONE, &DesktopTheme::on_changed, self, nullptr);
    g_dbus_connection_call(bus, portal_name, portal_path, settings_interface, "Read",
                           g_variant_new("(ss)", appearance, color_scheme), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, 2000, self->cancellable_.get(),
                           &DesktopTheme::on_read, self);
}

void DesktopTheme::on_read(GObject* source, GAsyncResult* result, gpointer) {
    ErrorOut error;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out());
    if (reply == nullptr) {
        // A cancelled read means the object is going away, so nothing is applied; other errors,
        // the two-second timeout included, fall back to GNOME's setting.
        if (!g_error_matches(*error.out(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) apply_gnome_setting();
        return;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    apply_portal_value(value);
    g_variant_unref(value);
    g_variant_unref(reply);
}

void DesktopTheme::on_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar*, GVariant* parameters, gpointer) {
    const gchar* name_space = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    // The two strings point into `parameters` and are not freed; `value` is a new reference,
    // released below whether or not the key matches.
    g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
    if (std::strcmp(name_space, appearance) == 0 && std::strcmp(key, color_scheme) == 0) {
        apply_portal_value(value);
    }
    g_variant_unref(value);
}

}  // namespace qv::shell::gtk
