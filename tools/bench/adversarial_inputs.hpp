// Inputs a hostile page can make the program parse: navigation addresses (a page can
// navigate anywhere, and every hand-off target it sends is parsed again) and command
// bridge messages, in families built to hit the parts whose cost could grow faster than
// the input. Each family makes an input of about a given size in bytes; the plain
// baselines make an ASCII input of exactly that size that takes the same road.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace qv::bench {

enum class Target : unsigned char { navigation, bridge };

struct Family {
    std::string_view name;
    Target target;
    std::string (*make)(std::size_t size);
};

[[nodiscard]] std::span<const Family> adversarial_families();

// A hand-off navigation whose target has an ASCII host of the length that makes the whole
// address `size` bytes long.
[[nodiscard]] std::string plain_navigation(std::size_t size);
// A bridge message whose one argument is an ASCII string, `size` bytes in all.
[[nodiscard]] std::string plain_bridge_message(std::size_t size);

}  // namespace qv::bench
