/*
 * Runs the flocks once a frame. ded2DrawObjects advances the loaded models' animation, then hands
 * out slots of one shared member pool to the flocks active at the camera's height, and shifts,
 * wraps, places, moves and draws each member. A flock's first member leads and is handled before
 * its followers, which read its heading in the same pass. Ground members that have moved go into
 * an obstacle list, so later members of the same frame can steer around them. ded2InitFlocks
 * scatters the pool beforehand and ded2ReleaseFlocks deletes both the models and the flock list.
 */
#include "terrain/ded2/flocks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "render/render.h"
#include "terrain/ded2/camera.h"
#include "terrain/ded2/definitions.h"
#include "terrain/ded2/engine_parts.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/heights.h"
#include "terrain/ded2/lighting.h"
#include "terrain/ded2/passes.h"
#include "terrain/ded2/trees.h"
#include "terrain/ded2/window.h"

ded2FlockState ded2Flocks;
ded2FlockObstacle ded2FlockObstacles[ded2FlockMemberCount];
int32_t ded2FlockObstacleCount = 0;
uint8_t ded2FlocksOn = 0;
uint32_t (*ded2FlockClock)() = platform::time_ms;

namespace {

constexpr float ded2DegreesToRadians = 0.017453292f;

// std::fmod keeps the sign, so -30 stays -30 and becomes 330. A tiny negative value plus 360 can
// round to exactly 360, which the last line turns into 0 to keep the result below 360.
float ded2WrapHeading(float h) {
    h = std::fmod(h, 360.0f);
    if (h < 0.0f) h += 360.0f;
    return h >= 360.0f ? 0.0f : h;
}


// Members are stored relative to the corner of the camera's cell, while the height lookup wants an
// offset within the tile, so the corner is added first.
float ded2MemberGround(const ded2FlockMember& m) {
    return ded2GroundHeight(float(ded2Camera.cellX * ded2CellUnits) + m.x,
                            float(ded2Camera.cellZ * ded2CellUnits) + m.z);
}

// A random walk in steps of 1: one call in `odds` on average goes up and one goes down. The third
// draw, one in 200, pulls the value a step back towards 0 and leaves 0 alone. `odds` must be above
// 2, or the test for 2 could not succeed.
void ded2StepWobble(float& wobble, int32_t odds, float limit) {
    if (crt::rand() % odds == 1) wobble += 1.0f;
    if (crt::rand() % odds == 2) wobble -= 1.0f;
    if (crt::rand() % 200 == 3) wobble += wobble > 0 ? -1.0f : (wobble < 0 ? 1.0f : 0.0f);
    wobble = std::clamp(wobble, -limit, limit);
}

// Steps 3 to 6 of a member's move: along the heading, ground members
// around trees and each other.
void ded2StepMember(ded2FlockMember& m) {
    const float h = m.heading * ded2DegreesToRadians;
    const float dx = std::cos(h) * m.speed, dz = std::sin(h) * m.speed;
    // Flyers and swimmers take the plain step and never look at obstacles. A member without a
    // flock is treated as a ground member.
    if (m.flock && m.flock->kind != 0) {
        m.x += dx;
        m.z += dz;
        return;
    }
    // Both tests get the position after the step. Meeting a tree does not stop the member, it only
    // starts a turn, while meeting another member also halves this step. The tree is tested first,
    // so its turn wins when both are near.
    if (const int32_t side = ded2HitsTree(m.x + dx, m.z + dz, dx, dz, 2.0f)) {
        m.avoid = float(side) * 50.0f;
        m.x += dx;
        m.z += dz;
    } else if (const int32_t other = ded2HitsFlockMember(m.x + dx, m.z + dz, dx, dz, 2.0f, m.heading)) {
        m.avoid = float(other) * 50.0f;
        m.x += dx / 2.0f;
        m.z += dz / 2.0f;
    } else {
        m.x += dx;
        m.z += dz;
    }
    // The turn fades by 10 a call, and as it starts at 50 it lands exactly on 0. The heading is
    // changed before the step, so a single hit turns a leader by 0.4 + 0.3 + 0.2 + 0.1 = 1 degree
    // over the next four frames.
    if (m.avoid > 0.0f)
        m.avoid -= 10.0f;
    else if (m.avoid < 0.0f)
        m.avoid += 10.0f;
}

// Loads the model at first use and hands out the same one afterwards, so all members of a flock
// share it. The flock owns it until ded2ReleaseFlocks.
zrModel* ded2FlockModel(ded2Flock& f) {
    if (!f.loaded) {
        char file[48];
        std::snprintf(file, sizeof file, "%s.3d", f.model);
        f.loaded = new zrModel(file);
        // The first animation, looping (a model without one keeps still).
        f.loaded->setAnimation(0, 1);
    }
    return f.loaded;
}

void ded2DrawFlockMember(ded2Flock& f, const ded2FlockMember& m) {
    if (!gfx) return;
    zrMatrix turn;
    turn.rotateY(m.heading + 90.0f);
    gfx->pushMWM();
    gfx->setMWM(&turn);
    gfx->pushWVM();
    zrMatrix view;
    gfx->getWVM(&view);
    // The member's position, with z negated for the renderer, is taken through the current view
    // first and then written as that view's translation. The view's rotation stays, and the
    // heading comes from the separate world matrix.
    view.setTranslation(zrVector(m.x, m.y, -m.z).transformed(view));
    gfx->setWVM(&view);
    ded2FlockModel(f)->draw(true, true, 2.0f, true);
    gfx->popWVM();
    gfx->popMWM();
    ++ded2Flocks.drawnMembers;
}

}  // namespace

// Near cells can hold indices outside the pool, so each is checked before use. Without a pool the
// answer is false.
bool ded2FlocksOverWater() {
    const ded2PatchPool* pool = ded2Engine.patchPool;
    if (!pool || !pool->cells) return false;
    for (int32_t i : ded2NearCells)
        if (i >= 0 && i < pool->cellCapacity && pool->cells[i]->layer[0] > 31) return true;
    return false;
}

void ded2InitFlocks(int32_t, int32_t) {
    ded2FlockState& s = ded2Flocks;
    for (ded2Flock* f = ded2FlockList; f; f = f->next) f->loaded = nullptr;
    // A flock of spread 0 (or less) drawn before a restart leaves no square.
    const int32_t square = std::clamp(s.side, 1, 2000000) * 1000;
    for (ded2FlockMember& m : s.members) {
        m = ded2FlockMember{};
        // Only a provisional flock: `replace` is set below, so the first pass that reaches the
        // slot calls ded2SetUpFlockMember with the flock that really uses it.
        m.flock = ded2FlockList;
        m.x = float(crt::rand() % square) / 1000.0f;
        m.z = float(crt::rand() % square) / 1000.0f;
        m.heading = float(crt::rand() % 360);
        m.y = 0;
        m.replace = 1;
        m.scattered = 0;
    }
    s.lastTime = 0;
}

void ded2SetUpFlockMember(ded2FlockMember& m, ded2Flock* flock) {
    if (!flock) return;
    // The member moves by its own flock's rule from here on.
    m.flock = flock;
    const float h = ded2MemberGround(m);
    // The height depends on the kind. With ground at 100 and i5 at 200, kind 1 starts between 300
    // and 314. Kind 2 starts near the camera's height but never below the ground, where it is
    // lifted to 5 above it.
    switch (flock->kind) {
        case 0:
            m.y = h;
            break;
        case 1:
            m.y = h + float(flock->i5) + float(crt::rand() % 15);
            if (m.y < 5.0f) m.y = h + 5.0f;
            break;
        case 2:
            m.y = std::min(ded2Camera.height - 20.0f + float(crt::rand() % 40), 5.0f);
            if (m.y < h) m.y = h + 5.0f;
            break;
        default:
            m.y = h + 0.5f + float(crt::rand() % 200) / 100.0f;
            break;
    }
    m.replace = 0;
    m.visible = 1;
    const float low = flock->f1, high = flock->f2;
    // Speeds from the definitions are taken as they come; a range that is
    // no number or past any sense counts as 1.
    const double span = std::trunc(double(high) - double(low));
    const int32_t range = span >= 1.0 && span < 1e9 ? int32_t(span) : 1;
    // Speeds are defined in thousandths: f1 = 500 and f2 = 1500 give a range of 1000 and so 0.5 to
    // 1.499 units a frame.
    m.speed = (float(crt::rand() % range) + low) / 1000.0f;
    // A heading of 0 counts as not chosen yet; any other heading survives a new placement.
    if (m.heading == 0.0f) m.heading = float(crt::rand() % 360);
    m.turnFactor = flock->f3;
    m.wobble = 0;
    m.avoid = 0;
}

// The wobble is a turning rate here, scaled by the flock's own factor: a wobble of 9 with a factor
// of 10 turns the leader 0.09 degrees a frame.
void ded2MoveFlockLeader(ded2FlockMember& m) {
    ded2StepWobble(m.wobble, 90, 9.0f);
    m.heading = ded2WrapHeading(m.heading + m.avoid * 0.01f + m.wobble * 0.001f * m.turnFactor);
    ded2StepMember(m);
}

void ded2MoveFlockFollower(ded2FlockMember& m, const ded2FlockMember& leader) {
    ded2StepWobble(m.wobble, 100, 900.0f);
    // For flyers and swimmers the wobble is an offset from the leader's heading, at most 9 degrees
    // either way at the limit of 900. Ground followers add it to their own heading each frame, so
    // there it is a rate of turn and they drift apart.
    if (m.flock && m.flock->kind != 0)
        m.heading = leader.heading + m.wobble * 0.01f;
    else
        m.heading = m.heading + m.wobble * 0.01f + m.avoid * 0.01f;
    m.heading = ded2WrapHeading(m.heading);
    ded2StepMember(m);
}

// The first tree in the list within reach decides, not the nearest one. Ground members pass a
// radius of 2, so a tree counts when it is less than 4 units from the new position.
int32_t ded2HitsTree(float x, float z, float dx, float dz, float radius) {
    for (int32_t i = 0; i < ded2TreeObstacleCount; ++i) {
        const ded2TreeObstacle& t = ded2TreeObstacles[i];
        const float tx = float(t.x), tz = float(t.z);
        const int32_t side = (dz > tz - z || dx < tx - x) ? -1 : 1;
        const float distance = std::sqrt((tx - x) * (tx - x) + (tz - z) * (tz - z));
        if (radius + 2.0f > distance) return side;
    }
    return 0;
}

// The reach is a box, not a circle: with a radius of 2 the other member must be less than 6 away
// on both axes. Members are listed only after their own move, so a member meets those handled
// before it in this frame and never itself.
int32_t ded2HitsFlockMember(float x, float z, float, float, float radius, float heading) {
    for (int32_t i = 0; i < ded2FlockObstacleCount; ++i) {
        const ded2FlockObstacle& o = ded2FlockObstacles[i];
        if (std::fabs(float(o.x) - x) >= radius + 4.0f || std::fabs(float(o.z) - z) >= radius + 4.0f) continue;
        if (heading < 90.0f && o.heading > 270.0f) return -1;
        if (heading > 270.0f && o.heading < 90.0f) return 1;
        return heading > o.heading ? 1 : -1;
    }
    return 0;
}

void ded2DrawObjects() {
    ded2FlockState& s = ded2Flocks;
    s.drawnMembers = s.movedMembers = 0;
    if (!ded2FlocksOn) return;
    s.overWater = ded2FlocksOverWater() ? 1 : 0;
    const uint32_t now = ded2FlockClock();
    // The first pass has no earlier time and uses one millisecond. The unsigned difference stays
    // right when the clock wraps; 1000 to 1016 gives 0.016 seconds.
    const float dt = s.lastTime == 0 ? 0.001f : float(now - s.lastTime) / 1000.0f;
    s.lastTime = now;
    // Only the climate's flocks are drawn: they are the ones loaded here, and
    // only loaded models move (one loaded for an earlier climate keeps going).
    if (const ded2FlockSet* shown = ded2Light.flockSets)
        for (int32_t k = 0; k < shown->flockCount; ++k)
            if (shown->flocks[k]) ded2FlockModel(*shown->flocks[k]);
    // Each model is advanced once a frame however many members draw it, so the members of a flock
    // share one pose.
    for (ded2Flock* f = ded2FlockList; f; f = f->next)
        if (f->loaded) f->loaded->updateTransforms(dt);
    ded2SetPassStates(11);
    if (gfx) {
        gfx->setState(GFX_STATE_ALPHABLENDENABLE, 1);
        gfx->setState(GFX_STATE_SRCBLEND, ded2VegetationSrcAlpha);
        gfx->setState(GFX_STATE_DESTBLEND, ded2VegetationInvDestAlpha);
        gfx->setState(GFX_STATE_ZWRITEENABLE, 1);
        gfx->setTextureFactor(int(ded2Light.skyColour));
    }
    const ded2CameraRecord& c = ded2Camera;
    // A move of one cell is made good by the 800-unit shifts below; anything further places every
    // member reached anew.
    const bool jump = std::abs(c.globalCellX - s.globalCellX) > 1 || std::abs(c.globalCellZ - s.globalCellZ) > 1;
    const ded2FlockSet* set = ded2Light.flockSets;
    // This return has to stay ahead of the state pushes, which are popped only at the end.
    if (!set) return;
    if (gfx) {
        gfx->pushState(GFX_STATE_LIGHTING, 1);
        gfx->pushState(GFX_STATE_SPECULARENABLE, 1);
        gfx->pushState(GFX_STATE_AMBIENT, 0x3F3F3F3F);
        if (ded2Trees.light >= 0) gfx->enableLight(ded2Trees.light, true);
    }
    ded2FlockObstacleCount = 0;
    int32_t n = 0;
    bool full = false;
    for (int32_t k = 0; k < set->flockCount && !full; ++k) {
        ded2Flock* f = set->flocks[k];
        if (!f) continue;
        // Kind 2 is active with the camera at height 0 or below, the others above it. An inactive
        // flock takes no slots, so the next active one begins at the same slot.
        const bool active = f->kind == 2 ? c.height <= 0.0f : c.height > 0.0f;
        s.spread = std::clamp(f->i4, 0, 1000000);  // a definition's number, held where the square stays sane
        s.side = 2 * s.spread;
        if (!active) continue;
        const int32_t leaderIndex = n;
        float dx = 0, dz = 0;
        for (int32_t j = 0; j < f->i2 && !full; ++j) {
            ded2FlockMember& m = s.members[n];
            // The leader's turn draws one displacement of 100 to 199 on each axis, both with the
            // same sign. It stays in dx and dz for the whole flock, so the group moves aside
            // together.
            if (j == 0) {
                const float sign = crt::rand() % 2 ? -1.0f : 1.0f;
                if ((m.scattered == 0 || jump) && f->kind == 0) {
                    dx = float(crt::rand() % 100 + 100) * sign;
                    dz = float(crt::rand() % 100 + 100) * sign;
                }
            }
            // When the camera enters the next cell the corner the members are measured from moves
            // by 800. Taking 800 off keeps a member in place in the world: 810 becomes 10.
            if (c.globalCellX < s.globalCellX) m.x += 800.0f;
            if (c.globalCellX > s.globalCellX) m.x -= 800.0f;
            if (c.globalCellZ < s.globalCellZ) m.z += 800.0f;
            if (c.globalCellZ > s.globalCellZ) m.z -= 800.0f;
            if (ded2VegetationWrap(m.x, c.cellFracX, float(s.spread), float(s.side))) m.replace = 1;
            if (ded2VegetationWrap(m.z, c.cellFracZ, float(s.spread), float(s.side))) m.replace = 1;
            if (m.replace || jump) ded2SetUpFlockMember(m, f);
            // A hidden ground member is not moved, drawn or listed as an obstacle, but it keeps
            // its slot.
            if (f->kind == 0) {
                m.y = ded2MemberGround(m);
                m.visible = s.overWater || m.y < 0.0f ? 0 : 1;
            } else if (f->kind == 1) {
                if (m.y < 5.0f) m.y = 5.0f + float(crt::rand() % 40);
                // Near the sea the birds keep at least 500 above the ground under them: with
                // ground at -450 the floor is 50.
                const float floor = ded2MemberGround(m) + 500.0f;
                if (s.overWater && m.y < floor) m.y = floor + float(crt::rand() % 40);
            } else if (f->kind == 2) {
                if (m.y > -5.0f) m.y = -5.0f - float(crt::rand() % 40);
            }
            if (f->kind == 0 && (m.scattered == 0 || jump)) {
                m.x += dx;
                m.z += dz;
                m.scattered = 1;
            }
            if (m.visible) {
                if (n == leaderIndex)
                    ded2MoveFlockLeader(m);
                else
                    ded2MoveFlockFollower(m, s.members[leaderIndex]);
                // Listed after the move, so that later members test against where this one now
                // stands.
                if (f->kind == 0 && ded2FlockObstacleCount < ded2FlockMemberCount)
                    ded2FlockObstacles[ded2FlockObstacleCount++] = {double(m.x), double(m.y), double(m.z), m.heading};
                ded2DrawFlockMember(*f, m);
            }
            ++s.movedMembers;
            // Stops both loops once slot 255 has been used, before a slot past the array is
            // touched.
            if (++n > ded2FlockMemberCount - 1) full = true;
        }
    }
    if (gfx) {
        if (ded2Trees.light >= 0) gfx->enableLight(ded2Trees.light, false);
    }
    // Stored only after the loop, because the shifts above compare against the cell of the
    // previous pass.
    s.globalCellX = c.globalCellX;
    s.globalCellZ = c.globalCellZ;
    if (gfx) {
        gfx->popState(GFX_STATE_AMBIENT);
        gfx->popState(GFX_STATE_LIGHTING);
        gfx->popState(GFX_STATE_SPECULARENABLE);
    }
}

void ded2ReleaseFlocks() {
    for (ded2Flock* f = ded2FlockList; f;) {
        if (f->loaded) {
            f->loaded->releaseMeshes();
            delete f->loaded;
            f->loaded = nullptr;
        }
        // The link is read before its flock is deleted.
        ded2Flock* next = f->next;
        delete f;
        f = next;
    }
    ded2FlockList = nullptr;
}
