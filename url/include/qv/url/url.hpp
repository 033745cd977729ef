// Absolute URLs as the WHATWG URL Standard defines them: https://url.spec.whatwg.org/
//
// `parse` is the basic URL parser (with or without a base); the accessors mirror the
// getters of the JavaScript `URL` object. Nothing here throws: a parse gives a URL or
// a failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qv/expected.hpp"

namespace qv::url {

// Why a parse failed. The standard itself only knows "failure"; the reasons exist so
// that an error can describe itself to a person.
enum class ParseError : std::uint8_t {
    missing_scheme,  // relative input and no base (or a base with an opaque path)
    invalid_host,    // forbidden code point, empty host of a special URL, ...
    invalid_domain,  // domain-to-ASCII (UTS #46) failed
    invalid_ipv4,
    invalid_ipv6,
    invalid_port,
    invalid_base,
};

[[nodiscard]] std::string_view describe(ParseError error) noexcept;

// https://url.spec.whatwg.org/#host-representation
enum class HostKind : std::uint8_t { none, domain, ipv4, ipv6, opaque, empty };

class Url {
  public:
    // https://url.spec.whatwg.org/#url-serializing (without exclude-fragment)
    [[nodiscard]] std::string_view href() const noexcept { return serialization_; }

    // The scheme without ":"; always lower case ASCII.
    [[nodiscard]] std::string_view scheme() const noexcept;
    [[nodiscard]] std::string protocol() const;  // scheme + ":"
    [[nodiscard]] std::string_view username() const noexcept;
    [[nodiscard]] std::string_view password() const noexcept;
    [[nodiscard]] std::string host() const;  // hostname[:port], "" when the host is null
    [[nodiscard]] std::string_view hostname() const noexcept;  // serialised host, "" when null
    [[nodiscard]] std::string port() const;                    // "" when the port is null
    [[nodiscard]] std::string_view pathname() const noexcept;  // serialised path
    [[nodiscard]] std::string search() const;                  // "" when the query is null or empty
    [[nodiscard]] std::string hash() const;  // "" when the fragment is null or empty
    [[nodiscard]] std::string origin()
        const;  // https://html.spec.whatwg.org/#ascii-serialisation-of-an-origin

    [[nodiscard]] HostKind host_kind() const noexcept { return host_kind_; }
    [[nodiscard]] bool has_host() const noexcept { return host_kind_ != HostKind::none; }
    [[nodiscard]] std::optional<std::uint16_t> port_number() const noexcept { return port_; }
    // The query and fragment without their leading "?" / "#"; nullopt when null.
    [[nodiscard]] std::optional<std::string_view> query() const noexcept;
    [[nodiscard]] std::optional<std::string_view> fragment() const noexcept;
    [[nodiscard]] bool has_opaque_path() const noexcept { return opaque_path_; }
    [[nodiscard]] bool is_special() const noexcept;

    friend bool operator==(const Url& a, const Url& b) noexcept {
        return a.serialization_ == b.serialization_;
    }

  private:
    friend class Parser;

    [[nodiscard]] bool offsets_consistent() const noexcept;

    // The serialisation and the offsets of its components. The parser writes the
    // serialisation once, component after component; the accessors slice it:
    //
    //   https://user:pass@example.com:8080/a/b?q=1#top
    //        ^      ^    ^          ^    ^    ^   ^
    //        |      |    |          |    |    |   hash_start_ ('#')
    //        |      |    |          |    |    search_start_ ('?')
    //        |      |    |          |    pathname_start_
    //        |      |    |          host_end_ (':' before a port, else pathname_start_)
    //        |      |    host_start_ (after '@')
    //        |      username_end_ (':' before a password, else '@')
    //        scheme_end_ (':')
    //
    // Without credentials username_end_ == host_start_ == scheme_end_ + 3 (after "//").
    // Without a host (mailto:a, sc:/p) username_end_ == host_start_ == host_end_ ==
    // scheme_end_ + 1, and pathname_start_ is there too, or 2 further when "/." precedes a
    // path that starts with "//" (https://url.spec.whatwg.org/#url-serializing step 2.2).
    // offsets_consistent() checks this picture; debug builds assert it after every parse.
    std::string serialization_;
    std::uint32_t scheme_end_ = 0;  // index of ':'
    std::uint32_t username_end_ = 0;
    std::uint32_t host_start_ = 0;
    std::uint32_t host_end_ = 0;
    std::uint32_t pathname_start_ = 0;
    std::optional<std::uint32_t> search_start_;  // index of '?'
    std::optional<std::uint32_t> hash_start_;    // index of '#'
    std::optional<std::uint16_t> port_;
    HostKind host_kind_ = HostKind::none;
    bool opaque_path_ = false;
};

// https://url.spec.whatwg.org/#concept-basic-url-parser (no state override).
// `input` is UTF-8; invalid UTF-8 sequences are treated as U+FFFD.
[[nodiscard]] expected<Url, ParseError> parse(std::string_view input, const Url* base = nullptr);

// https://url.spec.whatwg.org/#concept-urlencoded-string-parser for one name or value:
// "+" becomes a space, percent-escapes become bytes, and the bytes are decoded as
// UTF-8 with every invalid sequence replaced by U+FFFD. The result is valid UTF-8.
[[nodiscard]] std::string form_decode(std::string_view encoded);

// https://url.spec.whatwg.org/#concept-domain-to-ascii (beStrict false), for tests and
// tools. `domain` is UTF-8 and already percent-decoded.
[[nodiscard]] expected<std::string, ParseError> domain_to_ascii(std::string_view domain);

}  // namespace qv::url
