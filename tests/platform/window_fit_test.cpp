// Where a picture lands when a window shows it scaled with its aspect kept:
// the one mapping the device's present and the window's pointer use.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

TEST(WindowFit, ThePictureKeepsItsAspectAndStandsCentred) {
    struct row {
        int outer_w, outer_h, inner_w, inner_h;
        platform::fitted_rect fit;
    } rows[] = {
        {800, 600, 800, 600, {0, 0, 800, 600}},          // the same size: the whole area
        {1280, 1024, 800, 600, {0, 32, 1280, 960}},      // taller screen: bars above and below
        {1920, 1080, 800, 600, {240, 0, 1440, 1080}},    // wider screen: bars left and right
        {640, 480, 800, 600, {0, 0, 640, 480}},          // smaller, same aspect
        {1366, 768, 640, 480, {171, 0, 1024, 768}},      // an odd margin rounds down on the left
        {0, 0, 800, 600, {0, 0, 0, 0}},                  // no area
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.outer_w) + "x" + std::to_string(r.outer_h));
        const platform::fitted_rect f = platform::fit_keeping_aspect(r.outer_w, r.outer_h, r.inner_w, r.inner_h);
        EXPECT_EQ(f.x, r.fit.x);
        EXPECT_EQ(f.y, r.fit.y);
        EXPECT_EQ(f.width, r.fit.width);
        EXPECT_EQ(f.height, r.fit.height);
    }
}

}  // namespace
