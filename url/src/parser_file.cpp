// The basic URL parser's file states: https://url.spec.whatwg.org/#file-state to
// #file-host-state
#include "ascii.hpp"
#include "parser.hpp"

namespace qv::url {

// https://url.spec.whatwg.org/#file-state
Parser::Step Parser::file_state(int c) {
    // 1. Set url's scheme to "file". 2. Set url's host to the empty string.
    write_scheme("file");
    begin_authority();
    if (c == '/' || c == '\\') {
        // 3. If c is U+002F (/) or U+005C (\), then set state to file slash state (a
        //    validation error for "\").
        state_ = State::file_slash;
        return {};
    }
    if (!base_ || base_->scheme() != "file") {
        // 5. Otherwise, set state to path state, and decrease pointer by 1.
        state_ = State::path;
        --pointer_;
        return {};
    }
    // 4. Otherwise, if base is non-null and base's scheme is "file":
    // 4.1. Set url's host to base's host, url's path to a clone of base's path, and url's
    //      query to base's query.
    if (c == '?') {
        // 4.2. If c is U+003F (?), then set url's query to the empty string and state to
        //      query state.
        copy_base(BasePart::path);
        begin_query();
        state_ = State::query;
    } else if (c == '#') {
        // 4.3. Otherwise, if c is U+0023 (#), set url's fragment to the empty string and
        //      state to fragment state.
        copy_base(BasePart::query);
        begin_fragment();
        state_ = State::fragment;
    } else if (c != eof) {
        // 4.4. Otherwise, if c is not the EOF code point:
        // 4.4.1. Set url's query to null.
        copy_base(BasePart::path);
        if (!detail::starts_with_windows_drive_letter(rest())) {
            // 4.4.2. If the code point substring from pointer to the end of input does not
            //        start with a Windows drive letter, then shorten url's path.
            shorten_path();
        } else {
            // 4.4.3. Otherwise: file-invalid-Windows-drive-letter validation error; set
            //        url's path to « ».
            out_.resize(url_.pathname_start_);
        }
        // 4.4.4. Set state to path state and decrease pointer by 1.
        state_ = State::path;
        --pointer_;
    } else {
        copy_base(BasePart::query);
    }
    return {};
}

// https://url.spec.whatwg.org/#file-slash-state
Parser::Step Parser::file_slash_state(int c) {
    if (c == '/' || c == '\\') {
        // 1. If c is U+002F (/) or U+005C (\), then set state to file host state (a
        //    validation error for "\").
        state_ = State::file_host;
        return {};
    }
    // 2. Otherwise:
    if (base_ && base_->scheme() == "file") {
        // 2.1. If base is non-null and base's scheme is "file", then:
        // 2.1.1. Set url's host to base's host.
        out_.append(base_->hostname());
        url_.host_kind_ = base_->host_kind_;
        url_.host_end_ = url_.pathname_start_ = size();
        // 2.1.2. If the code point substring from pointer to the end of input does not start
        //        with a Windows drive letter and base's path[0] is a normalized Windows
        //        drive letter, then append base's path[0] to url's path.
        // NOTE: a file URL's path is never empty.
        const std::string_view base_path = base_->pathname();
        const std::string_view first =
            base_path.empty() ? base_path : base_path.substr(1, base_path.find('/', 1) - 1);
        if (!detail::starts_with_windows_drive_letter(rest()) &&
            detail::is_normalized_windows_drive_letter(first)) {
            out_.push_back('/');
            out_.append(first);
        }
    }
    // 2.2. Set state to path state, and decrease pointer by 1.
    state_ = State::path;
    --pointer_;
    return {};
}

// https://url.spec.whatwg.org/#file-host-state
// NOTE: step 2 (append c to buffer) runs as a scan to the code point that ends the host;
// then step 1 follows for it.
Parser::Step Parser::file_host_state(int) {
    std::ptrdiff_t end = pointer_;
    while (end < input_size()) {
        const int c = at(end);
        if (c == '/' || c == '\\' || c == '?' || c == '#') break;
        ++end;
    }
    const std::string_view buffer =
        input_.substr(static_cast<std::size_t>(pointer_), static_cast<std::size_t>(end - pointer_));
    // 1. If c is the EOF code point, U+002F (/), U+005C (\), U+003F (?), or U+0023 (#), then
    //    decrease pointer by 1 and then:
    if (detail::is_windows_drive_letter(buffer)) {
        // 1.1. If state override is not given and buffer is a Windows drive letter,
        //      file-invalid-Windows-drive-letter-host validation error, set state to path
        //      state. (The Windows drive letter quirk: buffer is used in the path state.)
        // NOTE: buffer is not kept; the path state reads it again from the input.
        state_ = State::path;
        --pointer_;
        return {};
    }
    if (!buffer.empty()) {
        // 1.3. Otherwise, run these steps:
        // 1.3.1. Let host be the result of host parsing buffer with url is not special.
        // 1.3.2. If host is failure, then return failure.
        if (const Step written = write_host(buffer); !written) return written;
        // 1.3.3. If host is "localhost", then set host to the empty string.
        // 1.3.4. Set url's host to host.
        if (url_.hostname() == "localhost") {
            out_.resize(url_.host_start_);
            url_.host_kind_ = HostKind::empty;
            url_.host_end_ = url_.pathname_start_ = size();
        }
    }
    // 1.2. Otherwise, if buffer is the empty string, then: set url's host to the empty string
    //      (it is already); set state to path start state.
    // 1.3.6. Set buffer to the empty string and state to path start state.
    state_ = State::path_start;
    pointer_ = end - 1;
    return {};
}

}  // namespace qv::url
