// What the end-to-end tests read of native widgets that no page can see (the find bar's
// count, for one): a line "qv-e2e <name>: <value>" on standard error in the test build of
// the backend, nothing at all in the shipped one.
#pragma once

#include <string_view>

#ifdef QV_GTK_E2E_PROBES
#include <cstdio>
#endif

namespace qv::shell::gtk {

inline void e2e_probe([[maybe_unused]] std::string_view name,
                      [[maybe_unused]] std::string_view value) {
#ifdef QV_GTK_E2E_PROBES
    std::fprintf(stderr, "qv-e2e %.*s: %.*s\n", static_cast<int>(name.size()), name.data(),
                 static_cast<int>(value.size()), value.data());
    std::fflush(stderr);
#endif
}

}  // namespace qv::shell::gtk
