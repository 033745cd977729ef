// Light or dark window frames and widgets, following the desktop's colour-scheme
// preference: the XDG desktop portal's org.freedesktop.appearance color-scheme, read at
// start and followed when it changes; GNOME's own setting when no portal answers.
#pragma once

#include <gio/gio.h>

#include "support/gobject_ptr.hpp"

namespace qv::shell::gtk {

class DesktopTheme {
  public:
    DesktopTheme();
    ~DesktopTheme();
    DesktopTheme(const DesktopTheme&) = delete;
    DesktopTheme& operator=(const DesktopTheme&) = delete;

  private:
    static void on_bus(GObject* source, GAsyncResult* result, gpointer self);
    static void on_read(GObject* source, GAsyncResult* result, gpointer self);
    static void on_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                           GVariant* parameters, gpointer self);

    GObjectPtr<GCancellable> cancellable_;
    GObjectPtr<GDBusConnection> bus_;
    guint subscription_ = 0;
};

}  // namespace qv::shell::gtk
