/*
 * Asks the platform for the time on each call, keeping none.
 */
#include "support/clock.hpp"

#include "backend.hpp"

namespace qv::shell::gtk {

Clock::TimePoint Clock::now() const {
    return platform_->now();
}

}  // namespace qv::shell::gtk
