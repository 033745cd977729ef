#include "permissions/permission_profile.hpp"

#include <memory>
#include <utility>

namespace qv::shell::gtk {

namespace {

constexpr const char* store_key = "qv-permission-store";

struct OriginList {
    GList* list = nullptr;
    OriginList() = default;
    OriginList(const OriginList&) = delete;
    OriginList& operator=(const OriginList&) = delete;
    ~OriginList() {
        g_list_free_full(list, [](gpointer origin) {
            webkit_security_origin_unref(static_cast<WebKitSecurityOrigin*>(origin));
        });
    }
    void add(const std::string& origin) {
        list = g_list_prepend(list, webkit_security_origin_new_for_uri(origin.c_str()));
    }
};

// Hands the engine the notification answers kept so far, for a web process about to
// start: the first one, and any later one (after a crash), with this run's answers too.
void supply_notification_answers(WebKitWebContext* context, gpointer data) {
    const auto& store = *static_cast<const PermissionStore*>(data);
    OriginList allowed;
    OriginList blocked;
    for (const auto& [key, answer] : store.answers()) {
        if (key.second != PermissionKind::notifications) continue;
        (answer == Answer::allow ? allowed : blocked).add(key.first);
    }
    webkit_web_context_initialize_notification_permissions(context, allowed.list, blocked.list);
}

}  // namespace

void keep_permissions(WebKitWebContext* context, std::filesystem::path file,
                      const Origin& own_origin) {
    auto store = std::make_unique<PermissionStore>(PermissionStore::load(
        std::move(file), own_origin.opaque() ? std::string() : own_origin.serialization()));
    // The store lives as long as the context, which emits the signal.
    g_signal_connect(context, "initialize-notification-permissions",
                     G_CALLBACK(&supply_notification_answers), store.get());
    g_object_set_data_full(G_OBJECT(context), store_key, store.release(), [](gpointer data) {
        std::unique_ptr<PermissionStore>(static_cast<PermissionStore*>(data));
    });
}

PermissionStore* permissions_of(WebKitWebContext* context) noexcept {
    return static_cast<PermissionStore*>(g_object_get_data(G_OBJECT(context), store_key));
}

}  // namespace qv::shell::gtk
