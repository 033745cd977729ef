// The permission answers of the web context's profile, kept with the context so every
// window of the process shares them.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

#include "origin.hpp"
#include "permissions/permission_store.hpp"

namespace qv::shell::gtk {

// Loads the answers in `file` and keeps them with `context`, those of `own_origin` (the
// application's) too whatever its scheme; the notification answers go to the engine
// whenever it starts a web process, so a page reads the right Notification.permission
// before it asks.
void keep_permissions(WebKitWebContext* context, std::filesystem::path file,
                      const Origin& own_origin);

// The answers kept with `context`, or null when keep_permissions() was not called.
[[nodiscard]] PermissionStore* permissions_of(WebKitWebContext* context) noexcept;

}  // namespace qv::shell::gtk
