// The basic URL parser's authority states: slashes, credentials, host and port.
// https://url.spec.whatwg.org/#special-authority-slashes-state to #port-state
#include <charconv>

#include "ascii.hpp"
#include "host.hpp"
#include "parser.hpp"
#include "percent_encode.hpp"

namespace qv::url {

std::ptrdiff_t Parser::component_end() const noexcept {
    std::ptrdiff_t end = pointer_;
    while (end < input_size()) {
        const int c = at(end);
        if (is_slash(c) || c == '?' || c == '#') break;
        ++end;
    }
    return end;
}

// https://url.spec.whatwg.org/#special-authority-slashes-state
Parser::Step Parser::special_authority_slashes_state(int c) {
    // 1. If c is U+002F (/) and remaining starts with U+002F (/), then set state to special
    //    authority ignore slashes state and increase pointer by 1.
    // 2. Otherwise, special-scheme-missing-following-solidus validation error, set state to
    //    special authority ignore slashes state and decrease pointer by 1.
    state_ = State::special_authority_ignore_slashes;
    if (c == '/' && remaining() == '/') {
        ++pointer_;
    } else {
        --pointer_;
    }
    return {};
}

// https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
Parser::Step Parser::special_authority_ignore_slashes_state(int c) {
    // 1. If c is neither U+002F (/) nor U+005C (\), then set state to authority state and
    //    decrease pointer by 1.
    // 2. Otherwise, special-scheme-missing-following-solidus validation error.
    if (c != '/' && c != '\\') {
        state_ = State::authority;
        --pointer_;
    }
    return {};
}

// https://url.spec.whatwg.org/#authority-state
// NOTE: the Standard appends code points to buffer until the authority ends (step 3) and
// turns buffer into credentials at each "@" (step 1). Here the authority is scanned to its
// end at once (step 2's code points); if it holds an "@", everything before the last one is
// the credentials, and the host state starts after it.
Parser::Step Parser::authority_state(int) {
    begin_authority();
    const std::ptrdiff_t end = component_end();
    const std::string_view authority =
        input_.substr(static_cast<std::size_t>(pointer_), static_cast<std::size_t>(end - pointer_));
    const std::size_t at_sign = authority.rfind('@');
    if (at_sign == std::string_view::npos) {
        // 2.2. Decrease pointer by buffer's code point length + 1, set buffer to the empty
        //      string, and set state to host state.
        --pointer_;
        state_ = State::host;
        return {};
    }
    // 2.1. If atSignSeen is true and buffer is the empty string, host-missing validation
    //      error, return failure.
    if (at_sign + 1 == authority.size()) return unexpected(ParseError::invalid_host);
    // 1. If c is U+0040 (@): 1.2-1.4 the buffer becomes url's username and password.
    write_credentials(authority.substr(0, at_sign));
    pointer_ += static_cast<std::ptrdiff_t>(at_sign);
    state_ = State::host;
    return {};
}

// https://url.spec.whatwg.org/#host-state
// NOTE: step 4 (append c to buffer, tracking insideBrackets) runs as a scan to the code
// point that ends the host; then step 2 or step 3 follows for it.
Parser::Step Parser::host_state(int) {
    std::ptrdiff_t end = pointer_;
    bool inside_brackets = false;
    while (end < input_size()) {
        const int c = at(end);
        if (c == ':' && !inside_brackets) break;
        if (is_slash(c) || c == '?' || c == '#') break;
        if (c == '[') inside_brackets = true;
        if (c == ']') inside_brackets = false;
        ++end;
    }
    const std::string_view buffer =
        input_.substr(static_cast<std::size_t>(pointer_), static_cast<std::size_t>(end - pointer_));
    if (at(end) == ':') {
        // 2. Otherwise, if c is U+003A (:) and insideBrackets is false, then:
        // 2.1. If buffer is the empty string, host-missing validation error, return failure.
        if (buffer.empty()) return unexpected(ParseError::invalid_host);
        // 2.3. Let host be the result of host parsing buffer with url is not special.
        // 2.4. If host is failure, then return failure.
        if (const Step written = write_host(buffer); !written) return written;
        // 2.5. Set url's host to host, buffer to the empty string, and state to port state.
        state_ = State::port;
        pointer_ = end;
        return {};
    }
    // 3. Otherwise, if c is the EOF code point, U+002F (/), U+003F (?), or U+0023 (#), or
    //    url is special and c is U+005C (\), then decrease pointer by 1, and then:
    // 3.1. If url is special and buffer is the empty string, host-missing validation error,
    //      return failure.
    if (special() && buffer.empty()) return unexpected(ParseError::invalid_host);
    // 3.3. Let host be the result of host parsing buffer with url is not special.
    // 3.4. If host is failure, then return failure.
    if (const Step written = write_host(buffer); !written) return written;
    // 3.5. Set url's host to host, buffer to the empty string, and state to path start state.
    state_ = State::path_start;
    pointer_ = end - 1;
    return {};
}

// https://url.spec.whatwg.org/#port-state
// NOTE: step 1 (append ASCII digits to buffer) runs as a scan; a value above 2^16 - 1 fails
// at once, as step 2.1.2 would when the port ends.
Parser::Step Parser::port_state(int) {
    std::ptrdiff_t end = pointer_;
    std::uint32_t port = 0;
    while (end < input_size() && detail::is_ascii_digit(static_cast<unsigned char>(at(end)))) {
        port = port * 10 + static_cast<std::uint32_t>(at(end) - '0');
        if (port > 65535) return unexpected(ParseError::invalid_port);
        ++end;
    }
    // 3. Otherwise (c is none of those below), port-invalid validation error, return failure.
    const int c = at(end);
    if (c != eof && !is_slash(c) && c != '?' && c != '#')
        return unexpected(ParseError::invalid_port);
    // 2. Otherwise, if c is the EOF code point, U+002F (/), U+003F (?), or U+0023 (#), or url
    //    is special and c is U+005C (\):
    // 2.1. If buffer is not the empty string: 2.1.1 let port be its value; 2.1.3. set url's
    //      port to null, if port is url's scheme's default port; otherwise to port.
    if (end > pointer_ && detail::default_port(scheme_) != port) {
        url_.port_ = static_cast<std::uint16_t>(port);
        out_.push_back(':');
        char digits[5];
        const auto [digits_end, ec] = std::to_chars(digits, digits + 5, port);
        (void)ec;
        out_.append(digits, digits_end);
    }
    url_.pathname_start_ = size();
    // 2.3. Set state to path start state and decrease pointer by 1.
    state_ = State::path_start;
    pointer_ = end - 1;
    return {};
}

// url's host becomes non-null: "//" precedes the credentials and the host.
void Parser::begin_authority() {
    out_.append("//");
    url_.username_end_ = url_.host_start_ = url_.host_end_ = url_.pathname_start_ = size();
    url_.host_kind_ = HostKind::empty;
}

// https://url.spec.whatwg.org/#authority-state step 1.2-1.4 for the whole credentials:
// everything before the last "@" of the authority. Every "@" but the last is part of them
// (the Standard prepends "%40" to the buffer for each one, which is what the userinfo
// percent-encode set does to "@"); the first ":" splits the username from the password.
void Parser::write_credentials(std::string_view credentials) {
    const std::size_t colon = credentials.find(':');
    const std::string_view username = credentials.substr(0, colon);
    detail::append_percent_encoded(out_, username, detail::userinfo_set);
    url_.username_end_ = size();
    if (colon != std::string_view::npos && colon + 1 < credentials.size()) {
        out_.push_back(':');
        detail::append_percent_encoded(out_, credentials.substr(colon + 1), detail::userinfo_set);
    }
    if (size() != url_.host_start_) out_.push_back('@');
    url_.host_start_ = url_.host_end_ = url_.pathname_start_ = size();
}

// Host-parses `buffer` (with isOpaque = url is not special) into url's host.
Parser::Step Parser::write_host(std::string_view buffer) {
    const auto kind = detail::parse_host(buffer, !special(), out_);
    if (!kind) return unexpected(kind.error());
    url_.host_kind_ = *kind;
    url_.host_end_ = url_.pathname_start_ = size();
    return {};
}

}  // namespace qv::url
