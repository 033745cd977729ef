#include "host.hpp"

#include "ascii.hpp"
#include "percent_decode.hpp"
#include "percent_encode.hpp"

namespace qv::url::detail {

namespace {

// https://url.spec.whatwg.org/#concept-opaque-host-parser
expected<HostKind, ParseError> parse_opaque_host(std::string_view input, std::string& out) {
    // 1. If input contains a forbidden host code point, then return failure.
    for (const char ch : input) {
        if (is_forbidden_host_code_point(static_cast<unsigned char>(ch)))
            return unexpected(ParseError::invalid_host);
    }
    // 2-3 are validation errors only. 4. UTF-8 percent-encode with the C0 control set.
    append_percent_encoded(out, input, c0_control_set);
    return input.empty() ? HostKind::empty : HostKind::opaque;
}

// Appends the ASCII lower case of `input` when the URL Standard's domain-to-ASCII step 1
// applies to it (ASCII, no "%" to decode, no label starting with "xn--"), and reports
// whether it did.
// NOTE: this is step 1 of https://url.spec.whatwg.org/#concept-domain-to-ascii taken
// before percent-decoding so that the common host costs no copy; anything else goes
// through domain_to_ascii.
bool append_plain_ascii_domain(std::string_view input, std::string& out) {
    bool label_start = true;
    for (std::size_t i = 0; i < input.size(); ++i) {
        const auto c = static_cast<unsigned char>(input[i]);
        if (c >= 0x80 || c == '%') return false;
        if (label_start && (c == 'x' || c == 'X') && i + 3 < input.size() &&
            equals_ascii_case_insensitive(input.substr(i, 4), "xn--"))
            return false;
        label_start = c == '.';
    }
    const std::size_t start = out.size();
    out.resize(start + input.size());
    for (std::size_t i = 0; i < input.size(); ++i)
        out[start + i] = static_cast<char>(to_ascii_lower(static_cast<unsigned char>(input[i])));
    return true;
}

}  // namespace

expected<HostKind, ParseError> parse_host(std::string_view input, bool is_opaque,
                                          std::string& out) {
    // 1. If input starts with "[": it must end with "]" and hold an IPv6 address.
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') return unexpected(ParseError::invalid_ipv6);
        const auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return unexpected(ParseError::invalid_ipv6);
        out.push_back('[');
        serialize_ipv6(*address, out);
        out.push_back(']');
        return HostKind::ipv6;
    }
    // 2. If isOpaque is true, then return the result of opaque-host parsing input.
    if (is_opaque) return parse_opaque_host(input, out);

    // 3-5. domain = UTF-8 decode without BOM (U+FFFD on error) of percent-decode(input);
    // asciiDomain = domain to ASCII(domain, false).
    const std::size_t start = out.size();
    if (!append_plain_ascii_domain(input, out)) {
        // NOTE: domain to ASCII decodes its UTF-8 as "UTF-8 decode without BOM" does (every
        // maximal subpart of an ill-formed sequence is one U+FFFD), so the percent-decoded
        // bytes, or the input itself when it has no "%", go to it without being decoded and
        // encoded once more here.
        std::string bytes;
        const bool escaped = input.find('%') != std::string_view::npos;
        if (escaped) append_percent_decoded(bytes, input);
        auto ascii = domain_to_ascii(escaped ? std::string_view(bytes) : input);
        if (!ascii) return unexpected(ParseError::invalid_domain);
        out.append(*ascii);
    }
    const std::string_view ascii_domain(out.data() + start, out.size() - start);
    // Part of domain to ASCII: an empty result or a forbidden domain code point fails.
    if (ascii_domain.empty()) return unexpected(ParseError::invalid_domain);
    for (const char ch : ascii_domain) {
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(ch)))
            return unexpected(ParseError::invalid_host);
    }
    // 6. If asciiDomain ends in a number, then return the result of IPv4 parsing it.
    if (ends_in_number(ascii_domain)) {
        const auto address = parse_ipv4(ascii_domain);
        if (!address) return unexpected(ParseError::invalid_ipv4);
        out.resize(start);
        serialize_ipv4(*address, out);
        return HostKind::ipv4;
    }
    // 7. Return asciiDomain.
    return HostKind::domain;
}

}  // namespace qv::url::detail
