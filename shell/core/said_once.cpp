/*
 * Writes one line to standard error, then swallows later ones, whatever their text, until said_ is
 * cleared.
 */
#include "said_once.hpp"

#include <cstdio>

namespace qv::shell {

bool SaidOnce::say(std::string_view line) {
    if (said_) return false;
    said_ = true;
    std::fprintf(stderr, "%s%.*s\n", prefix_.c_str(), static_cast<int>(line.size()), line.data());
    std::fflush(stderr);
    return true;
}

bool SaidOnce::say(std::string_view line, Clock::time_point now) {
    if (quiet_ && last_ && now - *last_ >= *quiet_) said_ = false;
    // Swallowed calls count too: with 5 s of quiet, calls at 0, 4 and 8 s write once.
    last_ = now;
    return say(line);
}

}  // namespace qv::shell
