// The basic URL parser's state machine: https://url.spec.whatwg.org/#concept-basic-url-parser
//
// One member per state, named after it, carrying the Standard's steps (parser_*.cpp). The
// parser writes the serialisation of the URL directly, component after component, in the
// order the serialiser would emit them, and records where each component starts (the
// picture in qv/url/url.hpp).
//
// NOTE: where the Standard collects a "buffer" code point by code point, the states scan
// ahead to the end of the component and handle it in one step; the outcome is the same
// because those states do nothing else until the component ends. Input is handled as UTF-8
// bytes: every non-ASCII byte falls in every percent-encode set and in none of the ASCII
// classes, so percent-encoding byte by byte equals encoding code point by code point.
// There is no state override (the setters of the JavaScript URL object are not offered),
// and the encoding is always UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "qv/expected.hpp"
#include "qv/url/url.hpp"
#include "scheme.hpp"

namespace qv::url {

class Parser {
  public:
    // `input` has been through steps 1-3 of the basic URL parser (see parser.cpp).
    Parser(std::string_view input, const Url* base) noexcept : input_(input), base_(base) {}

    // Steps 4-10: the state machine, then the URL.
    expected<Url, ParseError> run();

  private:
    // One value per state of the basic URL parser (the hostname state is the host state:
    // they differ only with a state override).
    enum class State : std::uint8_t {
        scheme_start,
        scheme,
        no_scheme,
        special_relative_or_authority,
        path_or_authority,
        relative,
        relative_slash,
        special_authority_slashes,
        special_authority_ignore_slashes,
        authority,
        host,
        port,
        file,
        file_slash,
        file_host,
        path_start,
        path,
        opaque_path,
        query,
        fragment,
    };

    // What a state's steps end in: go on with the state machine, or return failure.
    using Step = expected<void, ParseError>;

    // "c", the code point pointer points at: a byte of the input, or eof past either end.
    static constexpr int eof = -1;

    // How much of the base URL a relative reference takes over.
    enum class BasePart : std::uint8_t { scheme, authority, path, query };

    Step run_state(int c);

    // parser.cpp
    Step scheme_start_state(int c);
    Step scheme_state(int c);
    Step no_scheme_state(int c);
    Step special_relative_or_authority_state(int c);
    Step path_or_authority_state(int c);
    Step relative_state(int c);
    Step relative_slash_state(int c);
    // parser_authority.cpp
    Step special_authority_slashes_state(int c);
    Step special_authority_ignore_slashes_state(int c);
    Step authority_state(int c);
    Step host_state(int c);
    Step port_state(int c);
    // parser_file.cpp
    Step file_state(int c);
    Step file_slash_state(int c);
    Step file_host_state(int c);
    // parser_path.cpp
    Step path_start_state(int c);
    Step path_state(int c);
    Step opaque_path_state(int c);
    Step query_state(int c);
    Step fragment_state(int c);

    [[nodiscard]] int at(std::ptrdiff_t i) const noexcept {
        return i >= 0 && static_cast<std::size_t>(i) < input_.size()
                   ? static_cast<unsigned char>(input_[static_cast<std::size_t>(i)])
                   : eof;
    }
    // "remaining": the code points after pointer.
    [[nodiscard]] int remaining(std::ptrdiff_t offset = 0) const noexcept {
        return at(pointer_ + 1 + offset);
    }
    [[nodiscard]] std::string_view rest() const noexcept {
        return input_.substr(static_cast<std::size_t>(pointer_));
    }
    [[nodiscard]] std::ptrdiff_t input_size() const noexcept {
        return static_cast<std::ptrdiff_t>(input_.size());
    }
    [[nodiscard]] bool special() const noexcept { return detail::is_special(scheme_); }
    // c ends a path segment, an authority or a host: "/", or "\" in a special URL.
    [[nodiscard]] bool is_slash(int c) const noexcept {
        return c == '/' || (c == '\\' && special());
    }
    [[nodiscard]] std::uint32_t size() const noexcept {
        return static_cast<std::uint32_t>(out_.size());
    }
    // Where the component that starts at pointer ends: at "/", "?", "#" (or "\" in a
    // special URL), or at the end of the input.
    [[nodiscard]] std::ptrdiff_t component_end() const noexcept;

    void write_scheme(std::string_view scheme);
    void begin_authority();
    void copy_base(BasePart part);
    void write_credentials(std::string_view credentials);
    [[nodiscard]] Step write_host(std::string_view buffer);
    void begin_query();
    void begin_fragment();
    void finish_path_segment(std::size_t segment_start, int c);
    void shorten_path();
    void finish();

    std::string_view input_;
    const Url* base_;
    Url url_;
    std::string& out_ = url_.serialization_;
    detail::SchemeKind scheme_ = detail::SchemeKind::not_special;
    State state_ = State::scheme_start;
    std::ptrdiff_t pointer_ = 0;
};

}  // namespace qv::url
