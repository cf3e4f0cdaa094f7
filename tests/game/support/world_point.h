// Where a point of the world lands on a picture of the game's window.
#pragma once

#include "scene/scene.h"
#include "tests/game/support/window_picture.h"

namespace qvtest {

// Where `world` lands on `p`, through the scene's camera and projection
// scaled from the screen to the picture; false behind the camera or off
// the picture.
inline bool world_point_on_picture(const window_picture& p, const vec3d& world, int& x, int& y) {
    const vec3d v = view_from_world(camera_frame, world);
    if (v.z <= 1) return false;
    g2d_project(v.x, v.y, v.z, x, y);
    x = x * p.width / scene_screen_width();
    y = y * p.height / scene_screen_height();
    return x >= 0 && y >= 0 && x < p.width && y < p.height;
}

}  // namespace qvtest
