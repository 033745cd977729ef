// Window geometry in physical pixels: scaling logical sizes, frames, centring.
#pragma once

#include "qv/shell/window.hpp"

namespace qv::shell::win32 {

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

struct PixelPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    [[nodiscard]] int width() const { return right - left; }
    [[nodiscard]] int height() const { return bottom - top; }
};

// How far a window's frame reaches beyond its client area on each side.
struct FrameInsets {
    int left = 0;
    int top = 0;  // title bar and top border
    int right = 0;
    int bottom = 0;
};

inline constexpr unsigned default_dpi = 96;

// A logical size at `dpi`, rounded to the nearest pixel.
[[nodiscard]] PixelSize to_physical(LogicalSize size, unsigned dpi);

// The window size whose client area is `inner`.
[[nodiscard]] PixelSize outer_size(PixelSize inner, FrameInsets frame);

// Where a window goes when centered in `work_area`. The size that is centered counts the
// side borders and the title bar, not the bottom border; a window larger than the work
// area overhangs it by half the excess on each side (integer division toward zero).
[[nodiscard]] PixelPoint centered_origin(PixelRect work_area, PixelSize inner, FrameInsets frame);

}  // namespace qv::shell::win32
