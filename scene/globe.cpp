// The wireframe globe of a map location.
#include "scene/globe.h"

#include <cmath>

#include "render/render.h"
#include "scene/batch.h"
#include "scene/frame2d.h"
#include "scene/projection.h"

// Builds a latitude and longitude grid once, finds which of its quads face the viewer, and draws
// their edges as lines. globe_visible_quads builds the grid on demand, and g2d_draw_wireframe
// calls it before drawing, so callers need no set-up call. Both use the same globe_matrix, which
// keeps the facing test in step with the picture.
zrVector globe_points[globe_rows][globe_columns];
zrVector globe_normals[globe_rows][globe_columns];

namespace globe_detail {

constexpr float globe_radius = 1400.0f;
constexpr float globe_distance = 4000.0f;
bool built = false;

zrVector unit(zrVector v) {
    // A vector of length zero comes back unchanged, which avoids a division by zero.
    const float length = v.length();
    return length > 0 ? v * (1.0f / length) : v;
}

// The orientation of a view as the renderer's matrix, the globe's centre
// straight ahead.
zrMatrix globe_matrix(const obj_transform& view) {
    zrMatrix m;
    matrix_from_frame(m, view);
    // Replaces the translation taken from the view, so only the view's orientation counts.
    m.setTranslation({0, 0, globe_distance});
    return m;
}

// Where the viewer stands in the globe's own axes.
zrVector viewer_offset(const zrMatrix& m) {
    // Undoes the rotation alone. Added to a grid point, the result gives the way from the eye to
    // that point in the globe's axes.
    zrMatrix inverse;
    inverse.setInverseRotation(m);
    return inverse.transformPoint({0, 0, globe_distance});
}

}  // namespace globe_detail

void globe_build() {
    using namespace globe_detail;
    if (built) return;
    constexpr double degree = 3.14159265358979323846 / 180.0;
    for (int i = 0; i < globe_rows; ++i) {
        // Row 0 lies at -85 degrees, row 4 on the equator and row 8 at 85, so the poles stay open.
        const double phi = (-85.0 + 21.25 * i) * degree;
        for (int j = 0; j < globe_columns; ++j) {
            const double lambda = 22.5 * j * degree;
            // (r, 0, 0) turned by phi about z, then by lambda about y.
            const double x = globe_radius * std::cos(phi), y = globe_radius * std::sin(phi);
            globe_points[i][j] = zrVector(float(x * std::cos(lambda)), float(y), float(x * std::sin(lambda)));
            globe_normals[i][j] = unit(globe_points[i][j]);
        }
    }
    // A second pass, because a quad's normal needs neighbours from the next row and column.
    for (int i = 0; i + 1 < globe_rows; ++i)
        for (int j = 0; j + 1 < globe_columns; ++j) {
            const zrVector& p = globe_points[i][j];
            const zrVector& right = globe_points[i][j + 1];
            const zrVector& diagonal = globe_points[i + 1][j + 1];
            // The sign matters to globe_visible_quads. Near latitude 0, longitude 0 the two edges
            // run towards +z and +y, so their cross product points along -x, towards the centre. A
            // near quad therefore gives a dot product of zero or more with the way from the eye;
            // swapping the operands would select the far side.
            globe_normals[i][j] = unit((right - p).cross(diagonal - right));
        }
    built = true;
}

std::bitset<globe_quads> globe_visible_quads(const obj_transform& view) {
    using namespace globe_detail;
    globe_build();
    const zrVector v = viewer_offset(globe_matrix(view));
    std::bitset<globe_quads> facing;
    for (int i = 0; i + 1 < globe_rows; ++i)
        for (int j = 0; j + 1 < globe_columns; ++j)
            if (globe_normals[i][j].dot(globe_points[i][j] + v) >= 0) facing.set(size_t(i * (globe_columns - 1) + j));
    return facing;
}

void g2d_draw_wireframe(const obj_transform& view, uint32_t argb) {
    using namespace globe_detail;
    const std::bitset<globe_quads> facing = globe_visible_quads(view);
    // Switched off for the lines and on again at the end, so the untextured switch is on at return
    // whatever it was at entry.
    g2d_untextured_end();
    if (gfx) {
        zrMatrix saved;
        gfx->getMWM(&saved);
        zrMatrix identity;
        gfx->setMWM(&identity);
        const zrMatrix m = globe_matrix(view);
        gfx->setMWM(&m);
        {
            g2d_poly3d lines;
            lines.setColour(argb);
            for (int i = 0; i + 1 < globe_rows; ++i)
                for (int j = 0; j + 1 < globe_columns; ++j) {
                    if (!facing.test(size_t(i * (globe_columns - 1) + j))) continue;
                    const zrVector &a = globe_points[i][j], &b = globe_points[i][j + 1];
                    const zrVector &c = globe_points[i + 1][j + 1], &d = globe_points[i + 1][j];
                    // Every facing quad draws all four edges. An edge shared by two facing quads
                    // is drawn twice, but the rim of the visible side has no gaps.
                    lines.line(a, b);
                    lines.line(b, c);
                    lines.line(c, d);
                    lines.line(d, a);
                }
            // Flushed while the globe's matrix is still set, before the caller's is put back.
            lines.flush();
        }
        gfx->setMWM(&saved);
    }
    g2d_untextured_begin();
}
