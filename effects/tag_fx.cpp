#include "effects/tag_fx.h"

#include <algorithm>

#include "effects/animated_texture.h"
#include "effects/fast_contrail.h"
#include "effects/fast_fire.h"
#include "effects/electricity.h"
#include "effects/laser.h"
#include "effects/light.h"
#include "effects/particles.h"
#include "effects/shield.h"
#include "effects/shock_wave.h"
#include "effects/smoke.h"
#include "effects/sparks.h"
#include "render/render.h"

tag_fx_record tag_fx_log;
std::vector<tag_fx_standin*> tag_fx_systems;
std::vector<tag_fx_standin*> tag_fx_dead;

bool tag_fx_real_effects() { return gfx && gfx->isD3D(); }

namespace {

int32_t last_handle = 0;

// The latest 256 calls.
void note(const std::string& what) {
    auto& calls = tag_fx_log.calls;
    if (calls.size() >= 256) calls.erase(calls.begin());
    calls.push_back(what);
}

int32_t make_effect(tag_fx_effect e) {
    e.handle = ++last_handle;
    tag_fx_log.live.push_back(e);
    return e.handle;
}

tag_fx_standin* make_system(const char* kind, zrModel* node, zrTag* tag, int particles) {
    auto* system = new tag_fx_standin(kind, node, tag, particles);
    tag_fx_systems.push_back(system);
    note(std::string(kind) + " made");
    return system;
}

// Out of its manager, then deleted.
void delete_system(zrFastParticles* system) {
    if (!system) return;
    if (auto* standin = dynamic_cast<tag_fx_standin*>(system)) {
        auto& s = tag_fx_systems;
        s.erase(std::remove(s.begin(), s.end(), standin), s.end());
        auto& d = tag_fx_dead;
        d.erase(std::remove(d.begin(), d.end(), standin), d.end());
        note(standin->kind + " deleted");
    }
    zrFastParticleManager::instance()->remove(system);
    delete system;
}

}  // namespace

tag_fx_standin::tag_fx_standin(const char* k, zrModel* n, zrTag* t, int count) : zrFastParticles(0), kind(k), node(n) {
    liveCount = count;
    trigger = t;
    ownerModel = t ? nullptr : n;
}

void tag_fx_remove(int32_t handle) {
    auto& live = tag_fx_log.live;
    auto it = std::find_if(live.begin(), live.end(), [&](const tag_fx_effect& e) { return e.handle == handle; });
    if (it == live.end()) return;
    live.erase(it);
    tag_fx_log.removed.push_back(handle);
}

void tag_fx_release(int32_t effect) {
    // A real effect's reference names a live effect of the manager (its
    // generation bits keep it clear of the stand-ins' small numbers).
    if (zrSFXManager::fromHandle(platform::handle32{uint32_t(effect)}))
        sfx_remove_reference(effect);
    else
        tag_fx_remove(effect);
}

void tag_fx_reset() {
    while (!tag_fx_systems.empty()) delete_system(tag_fx_systems.back());
    tag_fx_dead.clear();
    tag_fx_log = {};
}

void tag_fx_register() {
    // A real effect's reference names a live effect of the manager (its
    // generation bits keep it clear of the stand-ins' small numbers).
    tag_release_effect = tag_fx_release;
    tag_release_emitter = delete_system;
    // On a drawing renderer the model's explosions and planetfalls are real
    // systems of the manager; elsewhere recorded stand-ins.
    render_import.createTagExplosion = [](zrModel* node, zrTag* tag, bool large) -> zrFastParticles* {
        if (!tag_fx_real_effects()) return make_system("explosion", node, tag, large ? 1250 : 100);
        zrFastParticles* s = tag ? static_cast<zrFastParticles*>(new zrFastExplosion(node, tag, 0))
                                 : new zrFastExplosion(node);
        zrFastParticleManager::instance()->add(s);
        return s;
    };
    render_import.createPlanetfall = [](zrModel* node, int particles, int timed) -> zrFastParticles* {
        if (!tag_fx_real_effects()) return make_system("planetfall", node, nullptr, particles);
        auto* s = new zrFastPlanetfall(node, particles, timed != 0);
        zrFastParticleManager::instance()->add(s);
        return s;
    };
    render_import.deleteFastParticles = delete_system;
    render_import.markDead = [](zrFastParticles* system) {
        // A stand-in is no system of the manager: its list keeps it.
        if (auto* standin = dynamic_cast<tag_fx_standin*>(system)) {
            if (std::find(tag_fx_dead.begin(), tag_fx_dead.end(), standin) == tag_fx_dead.end())
                tag_fx_dead.push_back(standin);
        } else {
            zrFastParticleManager::instance()->markDead(system);
        }
    };
    render_import.createTagEffect = [](int kind, zrModel* node, const zrVector& centre, const char* model,
                                       const char* mod) {
        if ((kind == 2 || kind == 3) && tag_fx_real_effects()) {
            // The shock waves: additive, "shock7.tga", then the tag's tunables,
            // attached to the node.
            zrParticleSystem* e = kind == 2 ? static_cast<zrParticleSystem*>(
                                                  new zrShockWave(centre, nullptr, 0, "shock7.tga"))
                                            : new zrShockWave3D(centre, nullptr, 0, "shock7.tga");
            sfx_manager.add(e);
            e->readParameters(model, mod);
            e->attachToObject(node);
            return int32_t(e->handle.raw);
        }
        if (kind == 4 && tag_fx_real_effects()) {
            // A smoke tag: ten puffs until its tunables say more.
            auto* e = new zrSmoke(10, centre, nullptr, 0, "particle_smoke1.tga");
            sfx_manager.add(e);
            e->readParameters(model, mod);
            e->attachToObject(node);
            return int32_t(e->handle.raw);
        }
        if (kind == 5 && tag_fx_real_effects()) {
            // A spark tag: one glowing spark until its tunables say more.
            auto* e = new zrSparks(1, centre, nullptr, 0, "particle_fire1.tga");
            sfx_manager.add(e);
            e->readParameters(model, mod);
            e->attachToObject(node);
            return int32_t(e->handle.raw);
        }
        static const char* const names[] = {"", "", "shockwave", "shockwave3d", "smoke", "sparks"};
        tag_fx_effect e;
        e.kind = kind >= 2 && kind <= 5 ? names[kind] : "unknown";
        e.node = node;
        e.at = centre;
        e.model = model ? model : "";
        e.mod = mod ? mod : "";
        e.texture = kind == 4 ? "particle_smoke1.tga" : kind == 5 ? "particle_fire1.tga" : "shock7.tga";
        return make_effect(e);
    };
    // A light tag's spot light: its cone, range, colour and whether it lights
    // the scene from the tag; attached to the node. On a renderer that draws
    // nothing there is no light to drive.
    render_import.createSpotlight = [](zrModel* node, const zrVector& at, const zrVector& direction, float cone,
                                       float range, uint32_t colour, bool castsLight) -> int32_t {
        if (!tag_fx_real_effects()) return 0;
        zrLightParams p;
        p.direction = direction;
        p.range = range;
        p.coneAngle = cone;
        p.colour = colour;
        p.castsLight = castsLight;
        auto* light = new zrLight(at, &p, 0, "flare3.bmp");
        sfx_manager.add(light);
        light->attachToObject(node);
        return int32_t(light->handle.raw);
    };
    // An arc crawling between two points of the node, for as long as its
    // alpha lasts. It follows the node through the node's own effect anchor
    // when it has one (the anchor a tree shares names its root, whose frame
    // is not the node's), else the node itself.
    render_import.createElectricity = [](zrModel* node, const zrVector& from, const zrVector& to, float thickness,
                                         float alphaSpeed, float spread, float strength,
                                         const char* texture) -> int32_t {
        if (!tag_fx_real_effects()) return 0;
        zrElectricityParams p;
        p.endPoint = to;
        p.thickness = thickness;
        p.alphaSpeed = alphaSpeed;
        p.animStrength = strength;
        p.spread = spread;
        auto* arc = new zrElectricity(from, &p, 0, texture ? texture : "");
        sfx_manager.add(arc);
        if (node && node->effectAnchor && node->effectAnchor->node == node)
            arc->attachToModelNode(node->effectAnchor);
        else
            arc->attachToObject(node);
        return int32_t(arc->handle.raw);
    };
    // Numbered series and videos of animated tags, cached by name.
    animated_texture_register();
}

// A particle contrail from the tag's point, linked with its tag both ways:
// releasing the tag deletes it, and deleting it clears the tag's link.
zrFastParticles* trail_fx_contrail(zrModel* node, zrTag* tag, const char* texture, float size, const zrVector& base,
                                   int flag) {
    if (tag_fx_real_effects()) {
        auto* trail = new zrFastContrail(node, texture, base, size, flag != 0);
        trail->trigger = tag;
        zrFastParticleManager::instance()->add(trail);
        return trail;
    }
    tag_fx_standin* system = make_system("contrail", node, tag, 1000);
    system->kind = std::string("contrail ") + (texture ? texture : "");
    return system;
}

namespace {

int32_t trail_effect(const char* what, zrModel* node, const zrVector& at, const zrVector& to, const char* texture,
                     const char* kind, const char* mod) {
    tag_fx_effect e;
    e.kind = what;
    e.node = node;
    e.at = at;
    e.to = to;
    e.texture = texture;
    e.model = kind ? kind : "";
    e.mod = mod ? mod : "";
    return make_effect(e);
}

}  // namespace

// A smoke or dust tag's puffs: a permanent emitter of ten, blown along the
// tag, additive smoke or alpha-blended dust, until the tag's tunables say
// otherwise.
int32_t trail_fx_smoke(zrModel* node, const zrVector& base, const zrVector& direction, bool dust, const char* kind,
                       const char* mod) {
    if (!tag_fx_real_effects()) return 0;
    zrSmokeParams p;
    p.alwaysAlive = true;
    p.windDirection = direction;
    auto* smoke = new zrSmoke(10, base, &p, dust ? 1 : 0, "particle_smoke1.tga");
    sfx_manager.add(smoke);
    // Without a section of its own the trail keeps its permanent emitter
    // (the reader starts from the defaults).
    if (smoke->readParameters(kind, mod) < 0) smoke->params.alwaysAlive = true;
    smoke->attachToObject(node);
    return int32_t(smoke->handle.raw);
}

// A beam tag's laser: from the tag's point to `to`, bright at its start and
// dark at its end, not fading, until the tag's tunables say otherwise.
int32_t trail_fx_beam(zrModel* node, const zrVector& from, const zrVector& to, const char* kind, const char* mod) {
    if (!tag_fx_real_effects()) return trail_effect("trail beam", node, from, to, "beam7.tga", kind, mod);
    zrLaserParams p;
    p.endPoint = to;
    p.startAlpha = 255, p.endAlpha = 0;
    p.startAlphaSpeed = p.endAlphaSpeed = 0;
    auto* beam = new zrLaser(from, &p, 0, "beam7.tga");
    sfx_manager.add(beam);
    beam->readParameters(kind, mod);
    beam->attachToObject(node);
    return int32_t(beam->handle.raw);
}

namespace {

// A fragment's trail: when the fragment's model is gone it stops being
// reborn and fades out, rather than glowing on where the fragment ended.
template <class Effect>
class blast_fragment_trail : public Effect {
public:
    using Effect::Effect;
    bool update() override {
        if (this->parentNode.raw && !zrModel::fromHandle(this->parentNode)) this->params.alwaysAlive = false;
        return Effect::update();
    }
};

}  // namespace

int32_t blast_fx_fragment_trail(zrModel* model, bool fire) {
    if (!tag_fx_real_effects()) return 0;
    zrParticleSystem* trail =
        fire ? static_cast<zrParticleSystem*>(
                   new blast_fragment_trail<zrSparks>(1, zrVector(0, 0, 0), nullptr, 0, "particle_fire1.tga"))
             : new blast_fragment_trail<zrSmoke>(1, zrVector(0, 0, 0), nullptr, 0, "particle_smoke1.tga");
    sfx_manager.add(trail);
    trail->readParameters("grenade", "trail");
    trail->attachToObject(model);
    return int32_t(trail->handle.raw);
}

// The cloud stays upright where the grenade went off: the grenade's world
// matrix with its axes reset to the world's.
zrFastParticles* blast_fx_smoke_grenade(zrModel* model) {
    if (!tag_fx_real_effects()) return make_system("smoke grenade", model, nullptr, 1000);
    auto* cloud = new zrFastSmokeGrenade();
    cloud->useStoredMatrix = true;
    zrMatrix world;
    if (model) model->getWorldMatrix(&world);
    zrMatrix upright;
    upright.setTranslation(world.getTranslation());
    cloud->cameraMatrix = upright;
    zrFastParticleManager::instance()->add(cloud);
    return cloud;
}

int32_t blast_fx_shield(zrModel* model, float size, const zrVector& scale) {
    if (!tag_fx_real_effects() || !model) return 0;
    zrShieldParams p;
    p.alphaStart = 30, p.alphaSpeed = 50, p.alphaRange = 10, p.pulse = false;
    p.texRotSpeed = 0.3f, p.texMovSpeed = 0.2f;
    p.radius = size;
    p.scale = scale;
    // The model's class may tune its shield ("<model>.Shield.default").
    shield_tunables(p, model->fileName.c_str(), "default");
    zrVector lo, hi;
    model->getBounds(&lo, &hi);
    const zrVector centre = (lo + hi) * 0.5f;
    auto* shield = new zrShield(centre, &p, 0, "shock8.tga");
    sfx_manager.add(shield);
    shield->attachToObject(model);
    return int32_t(shield->handle.raw);
}

// `direction` points from the object's centre to the hit side, in the
// object's frame (ahead, starboard, up); the shield lies in the model's
// (port, up, ahead) around its box's centre.
void blast_fx_shield_trigger(int32_t effect, const zrVector& direction, float strength, int kind,
                             const char* texture) {
    auto* shield = dynamic_cast<zrShield*>(zrSFXManager::fromHandle(platform::handle32{uint32_t(effect)}));
    if (!shield) return;
    if ((kind == 0 || kind == 1) && texture) shield->setTexture(texture);
    const zrVector side(-direction.y, direction.z, direction.x);
    shield->addHit(shield->getLocalOffset() + side, strength, kind);
}

// A short white spray where a shock wave hits the hull, in the model's
// frame; it joins the model's emitters and ends after its particles.
void blast_fx_hit_sparks(zrModel* model, const zrVector& at, const zrVector& direction) {
    if (tag_fx_real_effects()) {
        auto* spray = new zrFastImpact(model, at, direction);
        zrFastParticleManager::instance()->add(spray);
        return;
    }
    tag_fx_effect e;
    e.kind = "hit sparks";
    e.node = model;
    e.at = at;
    e.to = direction;
    e.texture = "particle_fire1.tga";
    tag_fx_log.lastSpark = e;
    ++tag_fx_log.sparks;
    note("hit sparks");
}

// Fire drifting along `offset` for `seconds`; the caller adds it to the
// model's emitters, which draw it with the model's captured camera.
zrFastParticles* blast_fx_damage_fire(zrModel* model, const zrVector& offset, float seconds) {
    if (!tag_fx_real_effects()) return make_system("damage fire", model, nullptr, 100);
    auto* fire = new zrFastFire(model, offset, seconds);
    zrFastParticleManager::instance()->add(fire);
    return fire;
}
