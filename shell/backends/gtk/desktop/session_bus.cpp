/*
 * Tries the default application's connection first, then a blocking connect of its own; the
 * outcome, null included, answers later calls.
 */
#include "desktop/session_bus.hpp"

namespace qv::shell::gtk {

GDBusConnection* SessionBus::get() {
    if (fetched_) return bus_.get();
    fetched_ = true;
    GApplication* application = g_application_get_default();
    GDBusConnection* own =
        application != nullptr ? g_application_get_dbus_connection(application) : nullptr;
    if (own != nullptr) {
        // Borrowed from the application, hence the extra reference; g_bus_get_sync already hands
        // one over.
        bus_ = retain(own);
        return bus_.get();
    }
    ErrorOut error;
    bus_ = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!bus_) error_ = error.message();
    return bus_.get();
}

}  // namespace qv::shell::gtk
