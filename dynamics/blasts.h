#pragma once
// What an explosion throws and what a hit shows: the blast's fragments, the
// smoke grenade's cloud, the shimmer of a hit shield or the sparks and
// impact marks of a hit hull, and the smoke and fire of a badly damaged
// object. The effect objects are the effects' and are reached through
// `blast_import`; entries left null make nothing.
#include <cstdint>

#include "core/core.h"

struct dynamic;
class zrModel;
class zrFastParticles;

struct blast_effect_imports {
    // A grenade fragment's trail on its model ("grenade" / "trail"): smoke
    // ("particle_smoke1.tga") or fire ("particle_fire1.tga"); an effect
    // handle, 0 none.
    int32_t (*fragment_trail)(zrModel* model, bool fire) = nullptr;
    // The smoke grenade's cloud on the model's matrix, managed by the
    // fast-particle manager.
    zrFastParticles* (*smoke_grenade)(zrModel* model) = nullptr;
    // The object's shield effect ("shock8.tga", kind 12): `size` across,
    // `scale` per axis, attached to the model; an effect handle, 0 none.
    int32_t (*shield_effect)(zrModel* model, float size, const zrVector& scale) = nullptr;
    // The shield shimmers from `direction` (object frame) with `strength`;
    // kind 0 strong, 1 weak, 2 hull; `texture` the shimmer's picture.
    void (*shield_trigger)(int32_t effect, const zrVector& direction, float strength, int kind,
                           const char* texture) = nullptr;
    // Sparks at `at` (object frame) flying along `direction`, on the model.
    void (*hit_sparks)(zrModel* model, const zrVector& at, const zrVector& direction) = nullptr;
    // Fire and smoke at `offset` on the model, `size` large, managed by the
    // fast-particle manager (the caller adds it to the model's emitters).
    zrFastParticles* (*damage_fire)(zrModel* model, const zrVector& offset, float size) = nullptr;
};
extern blast_effect_imports blast_import;

// The switches of the diagnostic menu and the options: blast debris and
// hit effects (on by default).
extern bool blast_debris_enabled;
extern bool hit_effects_enabled;
// The option "ImpactDamageFX" (impact marks and sparks on hulls): the
// configuration's unless a test points it elsewhere.
extern bool (*impact_damage_fx_option)();
// The system clock the smoke and gas stamps count on (ms); tests set their own.
extern uint32_t (*blast_system_clock)();

// The blast size class (0-6) of a blast of size `s`.
int blast_size_class(float s);
// The fragment classes' indices, looked up by name once: "FRAG0".."FRAG6"
// and "ASTEROID13".."ASTEROID18"; 0 for a class that is not there.
int blast_fragment_class(int index);
int blast_asteroid_class(int index);
// Forgets the looked-up classes (a new class tree).
void blast_classes_reset();

// The exploding object throws 20 x its class's fragment count fragments
// into its region's shot list.
void create_blast(dynamic& object);
// The smoke grenade's cloud.
void start_smoke_grenade(dynamic& object);
// A hit at `point` (world) from `direction`: the shield's shimmer, or on a
// hull the sparks and an impact mark that fades after 1.5 s.
void shockwave(dynamic& object, const vec3d& point, const vec3d& direction, bool heavy);
inline constexpr int32_t impact_mark_hit_lifetime = 1500;
// True when the object is not active or its drive is out.
bool smoke_blocked(const dynamic& object);
// A badly damaged object in the player's region belches fire every 3 s
// (the update step runs it while its option is on).
void damage_smoke(dynamic& object);
inline constexpr uint8_t state_smoking = 0x80;
inline constexpr uint32_t damage_smoke_period_ms = 3000;
