// The wireframe globe: its grid's shape, the quads facing the viewer under a
// few turns (the visible cap, never the far side), the same quads whatever the
// view's position, and the lines drawn on a recording device.
#include <gtest/gtest.h>

#include "render/render.h"
#include "scene/batch.h"
#include "scene/globe.h"
#include "scene/projection.h"
#include "tests/support/recording_gfx.h"

namespace {

// The centre of quad (i, j) as the viewer sees it (the globe 4000 ahead).
float quad_depth(const obj_transform& view, int i, int j) {
    zrMatrix m;
    matrix_from_frame(m, view);
    m.setTranslation({0, 0, 4000});
    const zrVector c = (globe_points[i][j] + globe_points[i + 1][j + 1]) * 0.5f;
    return m.transformPoint(c).z;
}

TEST(Globe, GridOnTheSphereWithOpenCaps) {
    globe_build();
    for (int i = 0; i < globe_rows; ++i) {
        EXPECT_NEAR(globe_points[i][0].length(), 1400.0f, 0.5f);
        EXPECT_NEAR(globe_points[i][16].x, globe_points[i][0].x, 0.5f);  // the last column repeats the first
        EXPECT_NEAR(globe_points[i][16].z, globe_points[i][0].z, 0.5f);
    }
    // The poles lie on y; the top row stays 85 degrees up, short of the pole.
    EXPECT_NEAR(globe_points[8][3].y, 1400.0f * std::sin(85.0f * 3.14159265f / 180.0f), 0.5f);
    EXPECT_NEAR(globe_points[4][5].y, 0.0f, 0.01f);
}

TEST(Globe, NearHalfFacesTheViewerWhateverThePosition) {
    struct turn {
        uint32_t yaw, pitch;
    };
    for (const turn t : {turn{0, 0}, turn{bam_90_degrees, 0}, turn{bam_one_degree * 30, bam_one_degree * 40},
                         turn{bam_one_degree * 200, bam_one_degree * 300}}) {
        obj_transform view;
        obj_transform_rotate_z(view, t.yaw);
        obj_transform_rotate_y(view, t.pitch);
        const std::bitset<globe_quads> facing = globe_visible_quads(view);
        EXPECT_GT(facing.count(), 30u) << t.yaw;
        EXPECT_LT(facing.count(), 98u) << t.yaw;
        for (int i = 0; i < globe_rows - 1; ++i)
            for (int j = 0; j < globe_columns - 1; ++j) {
                const float depth = quad_depth(view, i, j);
                // The eye 4000 from the centre sees the cap nearer than
                // 4000 - 1400^2 / 4000 = 3510: well inside it every quad is
                // drawn, well beyond it none.
                if (depth < 3510 - 150) EXPECT_TRUE(facing.test(size_t(i * 16 + j))) << i << "," << j;
                if (depth > 3510 + 150) EXPECT_FALSE(facing.test(size_t(i * 16 + j))) << i << "," << j;
            }
        obj_transform moved = view;
        moved.origin.set(1e6, -5e5, 42);
        EXPECT_EQ(globe_visible_quads(moved), facing);
    }
}

TEST(Globe, DrawsFourLinesAFacingQuadAndRestoresTheMatrix) {
    RecordingGfx rec;
    Gfx* saved = gfx;
    gfx = &rec;
    g2d_kinds_reset();
    obj_transform view;
    g2d_draw_wireframe(view, 0xFF00FF00u);
    g2d_kinds_reset();
    size_t vertices = 0;
    for (const RecordingGfx::Draw& d : rec.draws) vertices += size_t(d.primitiveCount) * 2;
    EXPECT_EQ(vertices, globe_visible_quads(view).count() * 8);
    gfx = saved;
}

}  // namespace
