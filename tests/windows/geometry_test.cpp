#include "geometry.hpp"

#include <gtest/gtest.h>

namespace qv::shell::win32 {
namespace {

// Frames of a standard overlapped window as Windows 10 reports them.
constexpr FrameInsets frame_100{8, 31, 8, 8};
constexpr FrameInsets frame_150{11, 45, 11, 11};

TEST(Geometry, LogicalSizesScaleWithTheMonitorsDpi) {
    struct Case {
        LogicalSize logical;
        unsigned dpi;
        PixelSize physical;
    };
    const Case cases[] = {
        {{1280, 840}, 96, {1280, 840}}, {{1280, 840}, 144, {1920, 1260}},
        {{420, 640}, 144, {630, 960}},  {{1280, 840}, 120, {1600, 1050}},
        {{420, 640}, 168, {735, 1120}}, {{1280, 840}, 192, {2560, 1680}},
        {{100.5, 10}, 96, {101, 10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to_physical(c.logical, c.dpi), c.physical)
            << c.logical.width << "x" << c.logical.height << " at " << c.dpi;
    }
}

TEST(Geometry, OuterSizeAddsTheWholeFrame) {
    EXPECT_EQ(outer_size({1280, 840}, frame_100), (PixelSize{1296, 879}));
}

TEST(Geometry, CentringCountsNoBottomBorderAndTruncatesTowardZero) {
    struct Case {
        const char* name;
        PixelRect work_area;
        PixelSize inner;
        FrameInsets frame;
        PixelPoint origin;
    };
    const Case cases[] = {
        // (1920-1296)/2 = 312, (1040-871)/2 = 84 (84.5 truncated)
        {"100 %", {0, 0, 1920, 1040}, {1280, 840}, frame_100, {312, 84}},
        // (2880-1942)/2 = 469, (1680-1305)/2 = 187 (187.5 truncated)
        {"150 %", {0, 0, 2880, 1680}, {1920, 1260}, frame_150, {469, 187}},
        // Work area smaller than the window: overhang of half the excess, rounded toward
        // zero: (1366-1296)/2 = 35, (728-871)/2 = -71 (-71.5, not -72).
        {"small work area", {0, 0, 1366, 728}, {1280, 840}, frame_100, {35, -71}},
        {"narrow and low", {0, 0, 1024, 600}, {1280, 840}, frame_100, {-136, -135}},
        // Taskbar on the left: the work area starts at x = 60.
        {"offset work area", {60, 0, 1920, 1080}, {1280, 840}, frame_100, {342, 104}},
        // Top taskbar, and a work area left of and above the origin.
        {"top taskbar", {0, 48, 1920, 1080}, {1280, 840}, frame_100, {312, 128}},
        {"negative work area", {-1920, -200, 0, 880}, {1280, 840}, frame_100, {-1608, -96}},
        {"negative and small", {-1000, -500, 0, 0}, {1280, 840}, frame_100, {-1148, -685}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(centered_origin(c.work_area, c.inner, c.frame), c.origin) << c.name;
    }
}

}  // namespace
}  // namespace qv::shell::win32
