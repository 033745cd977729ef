// The basic URL parser's path, query and fragment states:
// https://url.spec.whatwg.org/#path-start-state to #fragment-state
#include "ascii.hpp"
#include "parser.hpp"
#include "percent_encode.hpp"

namespace qv::url {

using detail::SchemeKind;

namespace {

// https://url.spec.whatwg.org/#single-dot-path-segment
constexpr bool is_single_dot_segment(std::string_view s) noexcept {
    return s == "." || detail::equals_ascii_case_insensitive(s, "%2e");
}

// https://url.spec.whatwg.org/#double-dot-path-segment
constexpr bool is_double_dot_segment(std::string_view s) noexcept {
    switch (s.size()) {
        case 2:
            return s == "..";
        case 4:
            return detail::equals_ascii_case_insensitive(s, ".%2e") ||
                   detail::equals_ascii_case_insensitive(s, "%2e.");
        case 6:
            return detail::equals_ascii_case_insensitive(s, "%2e%2e");
        default:
            return false;
    }
}

}  // namespace

// https://url.spec.whatwg.org/#path-start-state
Parser::Step Parser::path_start_state(int c) {
    if (special()) {
        // 1. If url is special, then: 1.2. Set state to path state. 1.3. If c is neither
        //    U+002F (/) nor U+005C (\), then decrease pointer by 1.
        state_ = State::path;
        if (c != '/' && c != '\\') --pointer_;
    } else if (c == '?') {
        // 2. Otherwise, if state override is not given and c is U+003F (?), set url's query
        //    to the empty string and state to query state.
        begin_query();
        state_ = State::query;
    } else if (c == '#') {
        // 3. Otherwise, if state override is not given and c is U+0023 (#), set url's
        //    fragment to the empty string and state to fragment state.
        begin_fragment();
        state_ = State::fragment;
    } else if (c != eof) {
        // 4. Otherwise, if c is not the EOF code point: 4.1. Set state to path state.
        //    4.2. If c is not U+002F (/), then decrease pointer by 1.
        state_ = State::path;
        if (c != '/') --pointer_;
    }
    return {};
}

// https://url.spec.whatwg.org/#path-state
// NOTE: one run handles one whole segment. Step 2 (percent-encode c with the path
// percent-encode set and append it to buffer) runs as a scan, writing straight into the
// serialisation after the "/" that precedes every segment; step 1 then follows for the
// code point that ends the segment (finish_path_segment).
Parser::Step Parser::path_state(int) {
    out_.push_back('/');
    const std::size_t segment_start = out_.size();
    std::ptrdiff_t end = pointer_;
    while (end < input_size()) {
        const int c = at(end);
        if (is_slash(c) || c == '?' || c == '#') break;
        const auto byte = static_cast<unsigned char>(c);
        if (detail::in_encode_set(byte, detail::path_set)) {
            detail::append_percent_encoded_byte(out_, byte);
        } else {
            out_.push_back(static_cast<char>(byte));
        }
        ++end;
    }
    pointer_ = end;
    // 1. If c is the EOF code point or U+002F (/), or url is special and c is U+005C (\), or
    //    c is U+003F (?) or U+0023 (#), then:
    const int c = at(end);
    finish_path_segment(segment_start, c);
    if (c == '?') {
        // 1.6. If c is U+003F (?), then set url's query to the empty string and state to
        //      query state.
        begin_query();
        state_ = State::query;
    } else if (c == '#') {
        // 1.7. If c is U+0023 (#), then set url's fragment to the empty string and state to
        //      fragment state.
        begin_fragment();
        state_ = State::fragment;
    }
    return {};
}

// https://url.spec.whatwg.org/#path-state, steps 1.2-1.4, for a segment already written
// (after its "/") at `segment_start`; `c` is the code point that ended it.
void Parser::finish_path_segment(std::size_t segment_start, int c) {
    const std::string_view segment(out_.data() + segment_start, out_.size() - segment_start);
    if (is_double_dot_segment(segment)) {
        // 1.2. If buffer is a double-dot URL path segment, then: 1.2.1. Shorten url's path.
        //      1.2.2. If neither c is U+002F (/), nor url is special and c is U+005C (\),
        //      append the empty string to url's path.
        out_.resize(segment_start - 1);
        shorten_path();
        if (!is_slash(c)) out_.push_back('/');
    } else if (is_single_dot_segment(segment)) {
        // 1.3. Otherwise, if buffer is a single-dot URL path segment and if neither c is
        //      U+002F (/), nor url is special and c is U+005C (\), append the empty string
        //      to url's path.
        out_.resize(segment_start - 1);
        if (!is_slash(c)) out_.push_back('/');
    } else if (scheme_ == SchemeKind::file && segment_start - 1 == url_.pathname_start_ &&
               detail::is_windows_drive_letter(segment)) {
        // 1.4. Otherwise, if buffer is not a single-dot URL path segment, then:
        // 1.4.1. If url's scheme is "file", url's path is empty, and buffer is a Windows
        //        drive letter, then replace the second code point in buffer with U+003A (:).
        // 1.4.2. Append buffer to url's path (it is written already).
        out_[segment_start + 1] = ':';
    }
}

// https://url.spec.whatwg.org/#shorten-a-urls-path
void Parser::shorten_path() {
    // 1. Assert: url does not have an opaque path. 2. Let path be url's path.
    const std::string_view path = std::string_view(out_).substr(url_.pathname_start_);
    if (path.empty()) return;
    // 3. If url's scheme is "file", path's size is 1, and path[0] is a normalized Windows
    //    drive letter, then return.
    if (scheme_ == SchemeKind::file && path.size() == 3 &&
        detail::is_normalized_windows_drive_letter(path.substr(1)))
        return;
    // 4. Remove path's last item, if any.
    out_.resize(url_.pathname_start_ + path.rfind('/'));
}

// https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state (the opaque path state)
// NOTE: step 4 runs as a scan to the code point that ends the path; then step 1 or 2
// follows for it.
Parser::Step Parser::opaque_path_state(int) {
    std::ptrdiff_t end = pointer_;
    while (end < input_size()) {
        const int c = at(end);
        if (c == '?' || c == '#') break;
        if (c == ' ') {
            // 3. Otherwise, if c is U+0020 SPACE: 3.1. If remaining starts with U+003F (?)
            //    or U+0023 (#), then append "%20" to url's path. 3.2. Otherwise, append
            //    U+0020 SPACE to url's path.
            const int next = at(end + 1);
            if (next == '?' || next == '#') {
                out_.append("%20");
            } else {
                out_.push_back(' ');
            }
        } else {
            // 4. Otherwise, if c is not the EOF code point: 4.3. UTF-8 percent-encode c using
            //    the C0 control percent-encode set and append the result to url's path.
            const auto byte = static_cast<unsigned char>(c);
            if (detail::in_encode_set(byte, detail::c0_control_set)) {
                detail::append_percent_encoded_byte(out_, byte);
            } else {
                out_.push_back(static_cast<char>(byte));
            }
        }
        ++end;
    }
    pointer_ = end;
    if (at(end) == '?') {
        // 1. If c is U+003F (?), then set url's query to the empty string and state to query
        //    state.
        begin_query();
        state_ = State::query;
    } else if (at(end) == '#') {
        // 2. Otherwise, if c is U+0023 (#), then set url's fragment to the empty string and
        //    state to fragment state.
        begin_fragment();
        state_ = State::fragment;
    }
    return {};
}

// https://url.spec.whatwg.org/#query-state
// NOTE: step 3 (append c to buffer) runs as a scan to "#" or the end of the input; then
// step 2 follows for it.
Parser::Step Parser::query_state(int) {
    std::size_t hash = input_.find('#', static_cast<std::size_t>(pointer_));
    if (hash == std::string_view::npos) hash = input_.size();
    // 2. If c is U+0023 (#) or the EOF code point, then:
    // 2.1. Let queryPercentEncodeSet be the special-query percent-encode set if url is
    //      special; otherwise the query percent-encode set.
    // 2.2. Percent-encode after encoding, with encoding, buffer, and queryPercentEncodeSet,
    //      and append the result to url's query.
    detail::append_percent_encoded(out_,
                                   input_.substr(static_cast<std::size_t>(pointer_),
                                                 hash - static_cast<std::size_t>(pointer_)),
                                   special() ? detail::special_query_set : detail::query_set);
    pointer_ = static_cast<std::ptrdiff_t>(hash);
    if (hash < input_.size()) {
        // 2.4. If c is U+0023 (#), then set url's fragment to the empty string and state to
        //      fragment state.
        begin_fragment();
        state_ = State::fragment;
    }
    return {};
}

// https://url.spec.whatwg.org/#fragment-state
Parser::Step Parser::fragment_state(int) {
    // 1. If c is not the EOF code point: 1.3. UTF-8 percent-encode c using the fragment
    //    percent-encode set and append the result to url's fragment.
    // NOTE: done for every code point up to the end of the input at once.
    detail::append_percent_encoded(out_, rest(), detail::fragment_set);
    pointer_ = input_size();
    return {};
}

void Parser::begin_query() {
    url_.search_start_ = size();
    out_.push_back('?');
}

void Parser::begin_fragment() {
    url_.hash_start_ = size();
    out_.push_back('#');
}

}  // namespace qv::url
