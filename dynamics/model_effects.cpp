// The trails on a model's effect tags, the muzzle flashes and the
// impact-mark list of an object.
#include "dynamics/model_effects.h"

#include <cstring>
#include <strings.h>

#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/object.h"
#include "dynamics/object_setup.h"
#include "gamedata/gamedata.h"
#include "render/render.h"
#include "world/world.h"

using platform::handle32;

const char* (*contrail_fx_option)() = [] { return config.getString("ContrailFX"); };

namespace {

bool same_nocase(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

std::string tag_label(const zrTag& t) { return std::string(t.label, strnlen(t.label, sizeof t.label)); }

zrVector unit_or_zero(zrVector v) {
    if (v.length() > 0) v.normalize();
    return v;
}

// What a tag carries goes: its effect out of the effects manager, its
// fast-particle system out of the manager and deleted.
void release_tag(zrTag& t) {
    if (t.effect != 0 && dynamics_import.sfx_remove) dynamics_import.sfx_remove(t.effect);
    t.effect = 0;
    if (t.emitter && tag_release_emitter) tag_release_emitter(t.emitter);
    t.emitter = nullptr;
}

// The effect of one kind-11 tag for the trail kind; true when one was made.
bool attach_tag(zrModel* node, zrTag& t, const char* kind, int flag) {
    // What the tag still carries goes first; otherwise the new handle would overwrite the old one
    // and nothing could release it.
    release_tag(t);
    const zrVector b = t.points[0];
    const zrVector d = unit_or_zero(t.points[1] - b);
    const std::string name = tag_label(t);
    if (same_nocase(contrail_fx_option(), "particle")) {
        auto find = [&](const char* effect) {
            return dynamics_import.sfx_find_mod ? dynamics_import.sfx_find_mod(kind, effect, name.c_str()) : nullptr;
        };
        // Sparks goes before Smoke, and Smoke before Dust. When the chosen one makes nothing, the
        // code falls through to the beam below without trying the next name.
        if (const sfx_record* sparks = find("Sparks")) {
            const char* texture = dynamics_import.sfx_get_param ? dynamics_import.sfx_get_param(sparks, "Texture") : nullptr;
            float size = 1;
            sfx_param_float(sparks, "Size", size);
            if (dynamics_import.trail_contrail)
                t.emitter = dynamics_import.trail_contrail(node, &t, texture ? texture : "", size, b, flag);
            if (t.emitter) return true;
        } else if (find("Smoke") || find("Dust")) {
            const bool dust = !find("Smoke");
            if (dynamics_import.trail_smoke) t.effect = dynamics_import.trail_smoke(node, b, d, dust, kind, name.c_str());
            if (t.effect != 0) return true;
        }
    }
    // Reached for any option but "particle", and when the particle trail made nothing. The beam
    // runs ten units from the tag's first point towards its second; d is zero when the points
    // coincide, and then both ends are the same.
    if (dynamics_import.trail_beam) t.effect = dynamics_import.trail_beam(node, b, b + d * 10.0f, kind, name.c_str());
    return t.effect != 0;
}

}  // namespace

impact_mark* impact_mark_from_handle(handle32 h) {
    std::span<uint8_t> bytes = block_bytes(h);
    // A block too small for a mark gives null as well, so the list walks stop there instead of
    // reading past its end.
    return bytes.size() >= sizeof(impact_mark) ? reinterpret_cast<impact_mark*>(bytes.data()) : nullptr;
}

impact_mark* impact_mark_append(handle32& list, int line) {
    // tail ends at the first link that resolves to no mark: the list head when the list is empty,
    // else the last mark's next. The new handle is written there, replacing a stale one if there
    // was one.
    handle32* tail = &list;
    while (impact_mark* m = impact_mark_from_handle(*tail)) tail = &m->next;
    *tail = block_alloc(sizeof(impact_mark), "Dyn_gen", line);
    return impact_mark_from_handle(*tail);
}

const char* trail_kind_of(int class_type, uint32_t class_flags) {
    switch (class_type) {
        case 0: return (class_flags & 0x4000) ? "missile" : nullptr;
        case 12: return "probe";
        case 19:
        case 22: return "fighter";
        case 20: return "shuttle";
        case 21: return "transport";
        case 23: return "cruiser";
        case 24: return "carrier";
        case 29:
        case 30:
        case 38:
        case 39: return "grenade";
        default: return nullptr;
    }
}

int model_attach_tag_effects(zrModel* node, const char* kind, bool* attached, int flag) {
    if (!node) return 0;
    const char* name = node->getMeshName();
    const bool jetpack = same_nocase(kind, "jetpack");
    // For the kind "jetpack" a node's tags count only when its mesh name starts with those seven
    // letters. The test covers this node alone, so its children are still searched.
    if (!jetpack || (name && strncasecmp(name, "jetpack", 7) == 0)) {
        // attach_tag comes before the test of `attached`, so effects are made even when the caller
        // passes null there.
        for (zrTag* t = node->tags; t; t = t->next)
            if (t->kind == TAG_CONTRAIL && attach_tag(node, *t, kind, flag) && attached) *attached = true;
    }
    for (int i = 0; i < node->getChildCount(); ++i) model_attach_tag_effects(node->getChild(i), kind, attached, flag);
    return 0;
}

int model_release_tag_effects(zrModel* node) {
    if (!node) return 0;
    for (zrTag* t = node->tags; t; t = t->next)
        if (t->kind == TAG_CONTRAIL) release_tag(*t);
    for (int i = 0; i < node->getChildCount(); ++i) model_release_tag_effects(node->getChild(i));
    return 0;
}

int dynamic::start_trail() {
    if (life != life_active || derelict || cloak_state != 0 || transit) return 0;
    // Callers may ask at every step: once a trail is on, or the model was found to give none, the
    // call ends here.
    if (state_bits & (state_docked | state_trail_attached | state_trail_none)) return 0;
    dynamic* player = dynamics_player_craft();
    if (this == player && transit_mode >= 5 && transit_mode <= 8) return 0;
    const ::region* viewed = dynamics_import.viewed_region ? dynamics_import.viewed_region()
                                                            : (player ? region_from_handle(player->region) : nullptr);
    if (!viewed || region_from_handle(region) != viewed) return 0;
    if (const craft_record* craft = craft_record_of(this); craft && !craft->engines_on) return 0;
    if (same_nocase(contrail_fx_option(), "off")) return 0;
    const ::objdef* def = definition();
    const char* kind = def ? trail_kind_of(def->class_type, def->class_flags) : nullptr;
    if (!kind) return -1;
    bool attached = false;
    model_attach_tag_effects(get_model(), kind, &attached, def->weapon_trail_flag() ? 1 : 0);
    // state_trail_none is set together with state_trail_attached. A release clears only the
    // attached bit, so what is left of the two (0x03 becoming 0x02) keeps later calls from
    // searching the model again.
    if (!attached) state_bits = uint8_t(state_bits | state_trail_none);
    state_bits = uint8_t(state_bits | state_trail_attached);
    return 0;
}

void dynamic::release_model_effects() {
    if (!(state_bits & state_trail_attached)) return;
    model_release_tag_effects(get_model());
    state_bits = uint8_t(state_bits & ~state_trail_attached);
}

void dynamic::add_muzzle_flash(const vec3d& p, const vec3d& aim, float size, int16_t kind) {
    const vec3d d = vec3d_normalize(vec3d_sub(aim, p));
    const float scaled = radius * size;
    for (int k = 0; k < 2; ++k) {
        // A flash is two marks sharing position, size and lifetime: the first holds two crossed
        // vectors scaled to the flash, the second, with its kind 6 higher, the unit direction
        // alone. With radius 20 and size 0.5 the scale is 10.
        impact_mark* m = impact_mark_append(impact_marks, __LINE__);
        m->flags = impact_mark_flash;
        m->position = p;
        m->size = scaled;
        m->direction[0] = float(d.x), m->direction[1] = float(d.y), m->direction[2] = float(d.z);
        m->lifetime = muzzle_flash_lifetime;
        if (k == 0) {
            m->kind = kind;
            obj_transform frame;
            obj_transform_set_direction(frame, d);
            obj_transform_rotate_x(frame, uint32_t(crt::rand()) << 16);
            const vec3d up = frame.axis(2), side = frame.axis(1);
            m->axes[0] = vec3d(up.x * scaled, up.y * scaled, up.z * scaled);
            m->axes[1] = vec3d(side.x * scaled, side.y * scaled, side.z * scaled);
        } else {
            m->kind = int16_t(kind + 6);
            m->axes[0] = d;
        }
    }
}

void dynamic::expire_impact_marks(int32_t dt) {
    // link points at the handle that leads to the current mark, so the head and a middle mark are
    // unlinked the same way. A flash of 125 ms under steps of 50 goes 75, 25, -25 and is freed at
    // the third.
    handle32* link = &impact_marks;
    while (impact_mark* m = impact_mark_from_handle(*link)) {
        m->lifetime -= dt;
        if (m->lifetime > 0) {
            link = &m->next;
            continue;
        }
        // The next handle is read out of the mark before its block is freed; link stays put, so
        // the following mark is aged in the same call.
        handle32 dead = *link;
        *link = m->next;
        block_free(dead);
    }
}

void release_model_effects_of(dynamic* object) {
    if (object) object->release_model_effects();
}
