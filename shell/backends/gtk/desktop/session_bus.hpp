// A window's connection to the desktop's session bus, for the features that talk D-Bus (the
// notifications, the file manager): fetched once, the first time one of them needs it, and
// kept, or its absence kept, for the window's life.
#pragma once

#include <gio/gio.h>

#include <string>

#include "support/gobject_ptr.hpp"

namespace qv::shell::gtk {

class SessionBus {
  public:
    SessionBus() = default;
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // The bus (the application's own connection when it has one); null when there is
    // none, and error() says why.
    [[nodiscard]] GDBusConnection* get();
    [[nodiscard]] const std::string& error() const noexcept { return error_; }

  private:
    bool fetched_ = false;
    GObjectPtr<GDBusConnection> bus_;
    std::string error_;
};

}  // namespace qv::shell::gtk
