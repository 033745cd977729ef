// Why a top-level load failed, as the offline page and its tries tell failures apart.
#pragma once

namespace qv::shell::gtk {

enum class LoadFailure {
    none,         // not the network's fault (cancelled, refused by policy): the engine's matter
    network,      // no answer from the server: shown, and tried again later
    certificate,  // the server's identity could not be verified: shown, never tried again
};

}  // namespace qv::shell::gtk
