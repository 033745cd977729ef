// https://url.spec.whatwg.org/#concept-basic-url-parser: the steps around the state machine,
// the machine itself, and the states up to the choice between authority and path.
#include "parser.hpp"

#include <cassert>
#include <cstddef>

#include "ascii.hpp"
#include "utf8.hpp"

namespace qv::url {

using detail::SchemeKind;

namespace {

constexpr bool is_tab_or_newline(unsigned char c) noexcept {
    return c == '\t' || c == '\n' || c == '\r';
}

// Steps 1-3 of the basic URL parser:
// 1.3. Remove any leading and trailing C0 control or space from input.
// 3. Remove all ASCII tab or newline from input.
// NOTE: invalid UTF-8 becomes U+FFFD here too (the Standard's input is a string of code
// points), so the state machine only ever sees valid UTF-8. Returns `input` itself when
// nothing changes.
std::string_view preprocess(std::string_view input, std::string& storage) {
    std::size_t begin = 0;
    std::size_t end = input.size();
    while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20)
        --end;
    input = input.substr(begin, end - begin);

    std::size_t i = 0;
    while (i < input.size()) {
        const auto c = static_cast<unsigned char>(input[i]);
        if (is_tab_or_newline(c)) break;
        if (c < 0x80) {
            ++i;
            continue;
        }
        const auto decoded = detail::decode_utf8(input, i);
        if (!decoded.valid) break;
        i += decoded.length;
    }
    if (i == input.size()) return input;

    storage.reserve(input.size() + 8);
    storage.append(input.substr(0, i));
    while (i < input.size()) {
        const auto c = static_cast<unsigned char>(input[i]);
        if (is_tab_or_newline(c)) {
            ++i;
        } else if (c < 0x80) {
            storage.push_back(static_cast<char>(c));
            ++i;
        } else {
            const auto decoded = detail::decode_utf8(input, i);
            if (decoded.valid) {
                storage.append(input.substr(i, decoded.length));
            } else {
                storage.append("\xEF\xBF\xBD");
            }
            i += decoded.length;
        }
    }
    return storage;
}

}  // namespace

expected<Url, ParseError> Parser::run() {
    out_.reserve(input_.size() + (base_ ? base_->serialization_.size() : 0) + 8);
    // 4. Let state be state override if given, or scheme start state otherwise.
    state_ = State::scheme_start;
    // 9. Keep running the following state machine by switching on state. If after a run
    //    pointer points to the EOF code point, go to the next step. Otherwise, increase
    //    pointer by 1 and continue with the state machine.
    for (pointer_ = 0;; ++pointer_) {
        if (const Step step = run_state(at(pointer_)); !step) return unexpected(step.error());
        if (pointer_ >= input_size()) break;
    }
    finish();
    assert(url_.offsets_consistent());
    // 10. Return url.
    return std::move(url_);
}

Parser::Step Parser::run_state(int c) {
    switch (state_) {
        case State::scheme_start:
            return scheme_start_state(c);
        case State::scheme:
            return scheme_state(c);
        case State::no_scheme:
            return no_scheme_state(c);
        case State::special_relative_or_authority:
            return special_relative_or_authority_state(c);
        case State::path_or_authority:
            return path_or_authority_state(c);
        case State::relative:
            return relative_state(c);
        case State::relative_slash:
            return relative_slash_state(c);
        case State::special_authority_slashes:
            return special_authority_slashes_state(c);
        case State::special_authority_ignore_slashes:
            return special_authority_ignore_slashes_state(c);
        case State::authority:
            return authority_state(c);
        case State::host:
            return host_state(c);
        case State::port:
            return port_state(c);
        case State::file:
            return file_state(c);
        case State::file_slash:
            return file_slash_state(c);
        case State::file_host:
            return file_host_state(c);
        case State::path_start:
            return path_start_state(c);
        case State::path:
            return path_state(c);
        case State::opaque_path:
            return opaque_path_state(c);
        case State::query:
            return query_state(c);
        case State::fragment:
            return fragment_state(c);
    }
    return {};
}

// https://url.spec.whatwg.org/#scheme-start-state
Parser::Step Parser::scheme_start_state(int c) {
    // 1. If c is an ASCII alpha, append c, lowercased, to buffer, and set state to scheme
    //    state.
    // NOTE: no buffer; the scheme state reads the scheme from its first code point, so
    //       pointer stays on c.
    if (c != eof && detail::is_ascii_alpha(static_cast<unsigned char>(c))) {
        state_ = State::scheme;
        --pointer_;
        return {};
    }
    // 2. Otherwise, if state override is not given, set state to no scheme state and
    //    decrease pointer by 1.
    state_ = State::no_scheme;
    --pointer_;
    return {};
}

// https://url.spec.whatwg.org/#scheme-state
// NOTE: step 1 (append scheme code points to buffer) runs as a scan to the first code point
// that is not one; then step 2 or step 3 follows for that code point.
Parser::Step Parser::scheme_state(int) {
    std::ptrdiff_t end = pointer_;
    while (end < input_size()) {
        const auto ch = static_cast<unsigned char>(input_[static_cast<std::size_t>(end)]);
        if (!detail::is_ascii_alphanumeric(ch) && ch != '+' && ch != '-' && ch != '.') break;
        ++end;
    }
    if (at(end) != ':') {
        // 3. Otherwise, if state override is not given, set buffer to the empty string,
        //    state to no scheme state, and start over (from the first code point in input).
        state_ = State::no_scheme;
        pointer_ = -1;
        return {};
    }
    // 2. Otherwise, if c is U+003A (:), then:
    // 2.2. Set url's scheme to buffer.
    write_scheme(input_.substr(0, static_cast<std::size_t>(end)));
    pointer_ = end;
    if (scheme_ == SchemeKind::file) {
        // 2.5. If url's scheme is "file", then set state to file state.
        state_ = State::file;
    } else if (special() && base_ && base_->scheme() == url_.scheme()) {
        // 2.6. Otherwise, if url is special, base is non-null, and base's scheme is url's
        //      scheme: set state to special relative or authority state.
        state_ = State::special_relative_or_authority;
    } else if (special()) {
        // 2.7. Otherwise, if url is special, set state to special authority slashes state.
        state_ = State::special_authority_slashes;
    } else if (remaining() == '/') {
        // 2.8. Otherwise, if remaining starts with an U+002F (/), set state to path or
        //      authority state and increase pointer by 1.
        state_ = State::path_or_authority;
        ++pointer_;
    } else {
        // 2.9. Otherwise, set url's path to the empty string and set state to opaque path
        //      state.
        url_.opaque_path_ = true;
        state_ = State::opaque_path;
    }
    return {};
}

// https://url.spec.whatwg.org/#no-scheme-state
Parser::Step Parser::no_scheme_state(int c) {
    // 1. If base is null, or base has an opaque path and c is not U+0023 (#),
    //    missing-scheme-non-relative-URL validation error, return failure.
    if (!base_ || (base_->opaque_path_ && c != '#')) return unexpected(ParseError::missing_scheme);
    if (base_->opaque_path_) {
        // 2. Otherwise, if base has an opaque path and c is U+0023 (#), set url's scheme to
        //    base's scheme, url's path to base's path, url's query to base's query, url's
        //    fragment to the empty string, and set state to fragment state.
        copy_base(BasePart::query);
        begin_fragment();
        state_ = State::fragment;
        return {};
    }
    // 3. Otherwise, if base's scheme is not "file", set state to relative state and
    //    decrease pointer by 1.
    // 4. Otherwise, set state to file state and decrease pointer by 1.
    state_ = base_->scheme() != "file" ? State::relative : State::file;
    --pointer_;
    return {};
}

// https://url.spec.whatwg.org/#special-relative-or-authority-state
Parser::Step Parser::special_relative_or_authority_state(int c) {
    if (c == '/' && remaining() == '/') {
        // 1. If c is U+002F (/) and remaining starts with U+002F (/), then set state to
        //    special authority ignore slashes state and increase pointer by 1.
        state_ = State::special_authority_ignore_slashes;
        ++pointer_;
    } else {
        // 2. Otherwise, special-scheme-missing-following-solidus validation error, set
        //    state to relative state and decrease pointer by 1.
        state_ = State::relative;
        --pointer_;
    }
    return {};
}

// https://url.spec.whatwg.org/#path-or-authority-state
Parser::Step Parser::path_or_authority_state(int c) {
    if (c == '/') {
        // 1. If c is U+002F (/), then set state to authority state.
        state_ = State::authority;
    } else {
        // 2. Otherwise, set state to path state, and decrease pointer by 1.
        state_ = State::path;
        --pointer_;
    }
    return {};
}

// https://url.spec.whatwg.org/#relative-state
Parser::Step Parser::relative_state(int c) {
    // 1. Assert: base's scheme is not "file". 2. Set url's scheme to base's scheme.
    // NOTE: the scheme is written with whatever else step 5.1 takes from base.
    scheme_ = detail::scheme_kind(base_->scheme());
    if (is_slash(c)) {
        // 3. If c is U+002F (/), then set state to relative slash state.
        // 4. Otherwise, if url is special and c is U+005C (\), invalid-reverse-solidus
        //    validation error, set state to relative slash state.
        copy_base(BasePart::scheme);
        state_ = State::relative_slash;
        return {};
    }
    // 5. Otherwise:
    // 5.1. Set url's username, password, host, port, path (a clone) and query to base's.
    if (c == '?') {
        // 5.2. If c is U+003F (?), then set url's query to the empty string, and state to
        //      query state.
        copy_base(BasePart::path);
        begin_query();
        state_ = State::query;
    } else if (c == '#') {
        // 5.3. Otherwise, if c is U+0023 (#), set url's fragment to the empty string and
        //      state to fragment state.
        copy_base(BasePart::query);
        begin_fragment();
        state_ = State::fragment;
    } else if (c != eof) {
        // 5.4. Otherwise, if c is not the EOF code point:
        // 5.4.1. Set url's query to null. 5.4.2. Shorten url's path.
        // 5.4.3. Set state to path state and decrease pointer by 1.
        copy_base(BasePart::path);
        shorten_path();
        state_ = State::path;
        --pointer_;
    } else {
        copy_base(BasePart::query);
    }
    return {};
}

// https://url.spec.whatwg.org/#relative-slash-state
Parser::Step Parser::relative_slash_state(int c) {
    if (special() && (c == '/' || c == '\\')) {
        // 1. If url is special and c is U+002F (/) or U+005C (\), then set state to special
        //    authority ignore slashes state (a validation error for "\").
        state_ = State::special_authority_ignore_slashes;
    } else if (c == '/') {
        // 2. Otherwise, if c is U+002F (/), then set state to authority state.
        state_ = State::authority;
    } else {
        // 3. Otherwise, set url's username to base's username, url's password to base's
        //    password, url's host to base's host, url's port to base's port, state to path
        //    state, and then, decrease pointer by 1.
        copy_base(BasePart::authority);
        state_ = State::path;
        --pointer_;
    }
    return {};
}

// Sets url's scheme (ASCII lower-cased) with no host and an empty path.
void Parser::write_scheme(std::string_view scheme) {
    out_.clear();
    for (const char c : scheme)
        out_.push_back(static_cast<char>(detail::to_ascii_lower(static_cast<unsigned char>(c))));
    url_.scheme_end_ = size();
    out_.push_back(':');
    url_.username_end_ = url_.host_start_ = url_.host_end_ = url_.pathname_start_ = size();
    scheme_ = detail::scheme_kind(std::string_view(out_).substr(0, url_.scheme_end_));
}

// Copies the base URL's components up to and including `part` (scheme; + username,
// password, host, port; + path; + query).
void Parser::copy_base(BasePart part) {
    const Url& base = *base_;
    const std::string& from = base.serialization_;
    out_.clear();
    scheme_ = detail::scheme_kind(base.scheme());
    if (part == BasePart::scheme) {
        write_scheme(base.scheme());
        return;
    }
    const std::uint32_t authority_end =
        base.has_host() ? base.pathname_start_ : base.scheme_end_ + 1;
    out_.append(from, 0, authority_end);
    url_.scheme_end_ = base.scheme_end_;
    url_.username_end_ = base.username_end_;
    url_.host_start_ = base.host_start_;
    url_.host_end_ = base.host_end_;
    url_.port_ = base.port_;
    url_.host_kind_ = base.host_kind_;
    url_.pathname_start_ = size();
    if (part == BasePart::authority) return;

    const std::size_t query_end = base.hash_start_.value_or(from.size());
    const std::size_t path_end = base.search_start_.value_or(query_end);
    out_.append(from, base.pathname_start_, path_end - base.pathname_start_);
    url_.opaque_path_ = base.opaque_path_;
    if (part == BasePart::path || !base.search_start_) return;
    url_.search_start_ = size();
    out_.append(from, *base.search_start_, query_end - *base.search_start_);
}

// https://url.spec.whatwg.org/#url-serializing step 2.2-3: a URL without host whose path
// starts with an empty segment gets "/." before its path, so that it parses again into
// the same URL instead of into one with a host.
void Parser::finish() {
    if (url_.opaque_path_ || url_.host_kind_ != HostKind::none) return;
    const std::string_view path = std::string_view(out_).substr(url_.pathname_start_);
    if (path.size() < 2 || path[0] != '/' || path[1] != '/') return;
    out_.insert(url_.pathname_start_, "/.");
    url_.pathname_start_ += 2;
    if (url_.search_start_) *url_.search_start_ += 2;
    if (url_.hash_start_) *url_.hash_start_ += 2;
}

expected<Url, ParseError> parse(std::string_view input, const Url* base) {
    // Only a default-constructed Url has an empty serialisation; it is no URL to resolve
    // against.
    if (base && base->href().empty()) return unexpected(ParseError::invalid_base);
    std::string storage;
    return Parser(preprocess(input, storage), base).run();
}

}  // namespace qv::url
