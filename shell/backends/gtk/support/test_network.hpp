// Network and device settings of the end-to-end test build of this backend only. The shipped
// backend is compiled without QV_GTK_TEST_NETWORK and has no such switch.
#pragma once

#include <webkit2/webkit2.h>

namespace qv::shell::gtk {

// Test build: sends every request through the proxy named by QV_E2E_PROXY and trusts
// the certificate in the file QV_E2E_CERT for the host names listed, comma-separated,
// in QV_E2E_CERT_HOSTS. Shipped build: does nothing.
void apply_test_network(WebKitWebContext* context, WebKitWebsiteDataManager* manager);

// Test build: WebKit's own made-up camera and microphone stand in for the machine's, which
// a test display has none of. Shipped build: does nothing.
void apply_test_devices(WebKitSettings* settings);

}  // namespace qv::shell::gtk
