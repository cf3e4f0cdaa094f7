#pragma once
// The effect objects that the tag effects, the sparking and the trails make
// (spot lights and electric arcs are real effects on a drawing renderer),
// and recorded stand-ins for the rest where no effect exists or the
// renderer draws nothing, and for the fast-particle manager that holds the
// systems; the frame sequences and videos of animated tags are
// effects/animated_texture.h's caches. The quads of sprites, strobes and flares are the renderer's own.
#include <cstdint>
#include <string>
#include <vector>

#include "core/core.h"
#include "effects/fast_particles.h"

class zrModel;
struct zrTag;

// A fast-particle system of a kind whose effect is still to come: bound to
// a node (or a node and a tag), holding no particles, with a live count that
// never falls. Its end lets go of its binding as every system's does: a
// tag's emitter is cleared (and the tag marked used up), a node's list
// loses it.
class tag_fx_standin : public zrFastParticles {
public:
    tag_fx_standin(const char* kind, zrModel* node, zrTag* tag, int particles);
    std::string kind;  // "explosion", "planetfall", "contrail"
    zrModel* node;
};

// Only a renderer that runs the effects' passes gets real effects: on one
// that draws nothing (a server) they would never be updated, so never end.
bool tag_fx_real_effects();

// One effect of the effects manager.
struct tag_fx_effect {
    int32_t handle = 0;
    std::string kind;        // "shockwave", "shockwave3d", "smoke", "sparks", "hit sparks",
                             // "trail beam" (on a renderer that draws nothing)
    zrModel* node = nullptr;
    zrVector at, to;         // the place and the direction or end point, in the node's space
    float values[4] = {};
    uint32_t colour = 0;
    bool flag = false;
    std::string texture, model, mod;
};

struct tag_fx_record {
    std::vector<tag_fx_effect> live;   // in the order made
    std::vector<int32_t> removed;      // handles, in the order removed
    std::vector<std::string> calls;    // systems made and ended; the latest 256
    // Hit sparks live a moment and follow nothing that lets them go: only
    // the last is kept, and a count.
    tag_fx_effect lastSpark;
    int sparks = 0;
};
extern tag_fx_record tag_fx_log;
// The stand-in systems, and those marked dead.
extern std::vector<tag_fx_standin*> tag_fx_systems;
extern std::vector<tag_fx_standin*> tag_fx_dead;

// Fills the tag effects' entries of render_import and the tag record's
// release hooks (start-up does this once).
void tag_fx_register();
// Removes an effect from the effects manager (unknown handles: nothing).
void tag_fx_remove(int32_t handle);
// Removes an effect by the reference its creator keeps: a real effect of
// the manager, or else a stand-in.
void tag_fx_release(int32_t handle);
// Deletes every system and forgets every effect (tests, shutdown).
void tag_fx_reset();

// The trail effects the object code asks for (start-up puts them into its
// imports). On a drawing device a particle contrail is a fast-particle
// system of the manager linked with its tag; elsewhere a recorded system.
zrFastParticles* trail_fx_contrail(zrModel* node, zrTag* tag, const char* texture, float size, const zrVector& base,
                                   int flag);
int32_t trail_fx_smoke(zrModel* node, const zrVector& base, const zrVector& direction, bool dust, const char* kind,
                       const char* mod);
int32_t trail_fx_beam(zrModel* node, const zrVector& from, const zrVector& to, const char* kind, const char* mod);

// The blast and hit effects the object code asks for (start-up puts them
// into its blast imports). On a drawing device all are real: the shield,
// the fragment trails, the hit sparks (a fast-particle impact spray), the
// smoke grenade's cloud and the damage fire (fast-particle systems of the
// manager). Elsewhere the shield and the trails are not made, the hit
// sparks are recorded as "hit sparks" and the cloud and the fire are
// recorded systems ("smoke grenade", "damage fire").
int32_t blast_fx_fragment_trail(zrModel* model, bool fire);
zrFastParticles* blast_fx_smoke_grenade(zrModel* model);
int32_t blast_fx_shield(zrModel* model, float size, const zrVector& scale);
void blast_fx_shield_trigger(int32_t effect, const zrVector& direction, float strength, int kind,
                             const char* texture);
void blast_fx_hit_sparks(zrModel* model, const zrVector& at, const zrVector& direction);
zrFastParticles* blast_fx_damage_fire(zrModel* model, const zrVector& offset, float size);
