#pragma once

#include <string>
#include <utility>

#include "qv/expected.hpp"

namespace qv::shell {

// An error of the shell or of code running inside it, described as text.
class Error {
  public:
    // A failure, or a window's build given up because its user closed the window while
    // the build waited: a close, which ends the program as any close of its last window
    // does, not a failure to report.
    enum class Kind { failure, closed_by_user };

    Error() = default;
    explicit Error(std::string text, Kind kind = Kind::failure)
        : text_(std::move(text)), kind_(kind) {}

    [[nodiscard]] const std::string& text() const noexcept { return text_; }
    [[nodiscard]] Kind kind() const noexcept { return kind_; }

  private:
    std::string text_;
    Kind kind_ = Kind::failure;
};

template <class T>
using Result = qv::expected<T, Error>;

inline qv::unexpected<Error> fail(std::string text) {
    return qv::unexpected(Error(std::move(text)));
}

}  // namespace qv::shell
