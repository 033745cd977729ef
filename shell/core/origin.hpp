// The origin of an address, made in one place for every part of the shell: what a page is
// named by (the permission prompt, a notification's first line), what its answers are kept
// under, and what decides that two addresses are of one site (the sign-in panel, the
// offline page, an own-origin page).
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "qv/url/url.hpp"

namespace qv::shell {

// https://url.spec.whatwg.org/#concept-url-origin, held as its ASCII serialisation
// (https://html.spec.whatwg.org/#ascii-serialisation-of-an-origin): scheme "://" host,
// then ":" port when it is not the scheme's default, the host in ASCII (punycode), an IPv6
// address in brackets. A tuple origin belongs to http, https, ws, wss and ftp addresses,
// and to a blob: address whose path is an http(s) address (its origin); every other
// address (file:, data:, about:, another scheme, one that does not parse) has an opaque
// origin, serialised "null".
class Origin {
  public:
    // An opaque origin.
    Origin() = default;

    [[nodiscard]] static Origin of(const url::Url& address);
    [[nodiscard]] static Origin of(std::string_view address);

    [[nodiscard]] bool opaque() const noexcept { return serialization_ == opaque_serialization; }
    [[nodiscard]] const std::string& serialization() const noexcept { return serialization_; }
    // The host as the serialisation holds it; empty for an opaque origin.
    [[nodiscard]] std::string_view host() const noexcept;

    // https://html.spec.whatwg.org/#same-origin. Each opaque origin here is a new one,
    // made from an address that names no site: it is the same as no origin, itself
    // included.
    [[nodiscard]] bool same_as(const Origin& other) const noexcept {
        return !opaque() && serialization_ == other.serialization_;
    }

  private:
    static constexpr std::string_view opaque_serialization = "null";

    explicit Origin(std::string serialization) : serialization_(std::move(serialization)) {}

    std::string serialization_{opaque_serialization};
};

// Of one scheme and one tuple origin: what decides an own-origin page. A blob: address is
// of the blob scheme, not of its origin's.
[[nodiscard]] bool same_origin(const url::Url& a, const url::Url& b);

// `address` parses and is of the origin of `frontend_location`; false for anything
// that does not parse.
[[nodiscard]] bool is_own_origin(std::string_view frontend_location, std::string_view address);

}  // namespace qv::shell
