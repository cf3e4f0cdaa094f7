// The break-up of a model tree: pieces fly apart, spin, fall, bounce on the
// parent's y = 0 plane and fade (see breakup.h).
#include "render/model/breakup.h"

#include <algorithm>
#include <cstring>

#include "core/core.h"
#include "render/model/model.h"
#include "render/services.h"

bool model_breakup_body_emitters = false;

namespace {

// A piece fades to nothing over this many seconds of its own clock.
constexpr float breakup_fade_seconds = 30.0f;

bool breakup_has_body_mesh(const zrModel* node) {
    const char* name = node->getMeshName();
    if (!name || std::strlen(name) < 4) return false;
    for (int i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != "body"[i]) return false;
    return true;
}

// A node of the tree is moving when its parent's clock has passed its delay.
bool breakup_released(const zrModel* node) {
    return node->parent && int64_t(node->parent->breakupClock) > int64_t(node->breakupDelay);
}

}  // namespace

void zrModel::setExplodeSpeed(float speed) {
    explodeSpeed = speed;
    for (int i = 0; i < childCount; ++i)
        if (children[i]) children[i]->setExplodeSpeed(speed);
}

void zrModel::startBreakup() {
    if (parent) {
        breakupDelay = crt::rand() % 15000;
        spinRate = float(crt::rand() % 100 - 50);
        const int r1 = crt::rand(), r2 = crt::rand(), r3 = crt::rand();
        spinAxis = zrVector(float(r3), float(r2), float(r1));
        // Three zero draws would leave no axis: any axis then serves.
        if (spinAxis.lengthSquared() > 0) spinAxis.normalize();
        else spinAxis = zrVector(0, 1, 0);
        breakupStart = boxPoints[9] - parent->boxPoints[9];
        zrVector direction = breakupStart;
        // A piece centred on its parent has no way out: it stays put.
        if (direction.lengthSquared() > 0) direction.normalize();
        breakupVelocity = direction * ((boundsMax - boundsMin).length() * explodeSpeed);
        if (gravity != 0 && breakupStart.y < 0) breakupStart.y = -breakupStart.y;
    }
    emittersMade = false;
    int32_t earliest = 0;
    for (const zrTag* t = tags; t; t = t->next)
        if (t->kind == TAG_ANIMATE) earliest = std::min(earliest, t->paramB);
    tagLeadIn = int32_t(std::clamp<int64_t>(-1000 * int64_t(earliest), 0, INT32_MAX - 1));
    tagTimeOrigin = uint32_t(tagLeadIn + 1);
    breakupClock = 1;
    for (int i = 0; i < childCount; ++i)
        if (children[i]) children[i]->startBreakup();
}

void zrModel::advanceBreakup(int ms) {
    if (parent && !breakup_released(this)) return;
    if (breakupClock == 0) return;
    if (model_breakup_body_emitters && parent && !emittersMade && mesh && breakup_has_body_mesh(this) &&
        !explosionEmitter) {
        if (render_import.createTagExplosion) explosionEmitter = render_import.createTagExplosion(this, nullptr, false);
        if (!planetfallEmitter && render_import.createPlanetfall)
            planetfallEmitter = render_import.createPlanetfall(this, 25, 1);
    }
    emittersMade = true;
    // The clock saturates instead of wrapping back into "not started".
    const int64_t next = int64_t(breakupClock) + ms;
    breakupClock = uint32_t(std::clamp<int64_t>(next, 1, INT32_MAX));
    for (int i = 0; i < childCount; ++i)
        if (children[i]) children[i]->advanceBreakup(ms);
}

void zrModel::resetState() {
    breakupClock = 0;
    tagTimeOrigin = 0;
    breakupDelay = 0;
    motionTimeBase = 0;
    tagLeadIn = 0;
    breakupStart = breakupVelocity = zrVector(0, 0, 0);
    spinAxis = zrVector(1, 1, 1);
    spinRate = 0;
    gravity = 0;
    setOpacity(1.0f, false);
    for (zrTag* t = tags; t; t = t->next) t->fired = 0;
    for (int i = 0; i < childCount; ++i)
        if (children[i]) children[i]->resetState();
    for (zrFastParticles** field : {&explosionEmitter, &planetfallEmitter}) {
        zrFastParticles* system = *field;
        if (!system) continue;
        *field = nullptr;
        if (render_import.deleteFastParticles) render_import.deleteFastParticles(system);
    }
}

void zrModel::setOpacity(float value, bool wholeSubtree) {
    opacity = value;
    if (!wholeSubtree) return;
    for (int i = 0; i < childCount; ++i)
        if (children[i]) children[i]->setOpacity(value, true);
}

bool zrModel::breakupMatrix(zrMatrix* out) {
    if (!breakup_released(this)) return false;
    const float t = float(int64_t(breakupClock) - motionTimeBase) * 0.001f;
    zrVector pos = breakupStart + breakupVelocity * (t * 0.1f);
    if (gravity != 0) {
        pos.y -= gravity * t * t * 0.01f;
        if (pos.y <= 0) {
            pos.y = 0.00001f;
            breakupStart = pos;
            motionTimeBase = int32_t(breakupClock);
            breakupVelocity *= 0.5f;
            spinRate *= 0.5f;
        }
    }
    zrMatrix b;
    b.rotateAxis(spinAxis, spinRate * t);
    b.setTranslation(pos);
    *out = b;
    setOpacity(std::clamp(1.0f - t / breakup_fade_seconds, 0.0f, 1.0f), false);
    return true;
}

bool model_breakup_matrix(zrModel* node, zrMatrix* out) { return node && node->breakupMatrix(out); }

int32_t model_breakup_elapsed(const zrModel* root) {
    return root && root->breakupClock > 0 ? int32_t(root->breakupClock - 1) : 0;
}

namespace {

// The windows of the tree's timed sprites in elapsed milliseconds: the
// earliest opening and the latest close; false when the tree has none.
struct breakup_windows {
    int64_t first = INT64_MAX;
    int64_t last = INT64_MIN;
};

void breakup_collect_windows(const zrModel* node, breakup_windows& w) {
    int32_t earliest = 0;
    for (const zrTag* t = node->tags; t; t = t->next)
        if (t->kind == TAG_ANIMATE) earliest = std::min(earliest, t->paramB);
    const int64_t leadIn = -1000 * int64_t(earliest);
    for (const zrTag* t = node->tags; t; t = t->next) {
        if ((t->kind != TAG_ANIMATE && t->kind != TAG_SINGLEFRAME) || t->paramA == -1) continue;
        const int64_t open = leadIn + 1000 * int64_t(t->paramB);
        // Sprite values come from the definitions file: the window is worked
        // out in double and held to a range that cannot overflow below.
        const double span = (double(t->paramE) - t->paramC) * double(std::max(t->paramA, 1)) + t->paramB;
        const int64_t seconds = int64_t(std::clamp(span, -1e12, 1e12));
        w.first = std::min(w.first, open);
        w.last = std::max(w.last, leadIn + 1000 * (seconds + 1));
    }
    for (int i = 0; i < node->childCount; ++i)
        if (node->children[i]) breakup_collect_windows(node->children[i], w);
}

int32_t breakup_clamp_ms(int64_t v) { return int32_t(std::clamp<int64_t>(v, 1, INT32_MAX - 1)); }

}  // namespace

int32_t model_breakup_blast_at(const zrModel* root) {
    breakup_windows w;
    if (root) breakup_collect_windows(root, w);
    return w.first == INT64_MAX ? model_breakup_default_blast : breakup_clamp_ms(w.first);
}

int32_t model_breakup_end(const zrModel* root) {
    breakup_windows w;
    if (root) breakup_collect_windows(root, w);
    return w.last == INT64_MIN ? model_breakup_default_end
                               : std::max(model_breakup_default_end, breakup_clamp_ms(w.last));
}
