#pragma once
// The tag effects of a model node (members of zrModel, render/model/model.h):
// what ANIMATE and SINGLEFRAME sprites, strobes, flares, contrails and
// spotlights show, the emitters bound to tags, the node's electric sparks
// and the lightning bolt. The effect objects themselves belong to the
// effects and are reached through `render_import` (render/services.h).
#include <cstdint>
#include <string>

class zrModel;

// The folder whose "gfx\avi" folder holds the tag videos; empty: the
// process's current folder (the game folder).
extern std::string tag_video_folder;
// The world tick count the frame-cycling tags follow (raised each world
// tick, 0 after a restart): core's `world_tick_count` unless a test points
// this elsewhere.
extern const int* tag_world_ticks;

// The texture source of a kind-1 or kind-10 tag (`zrTag::state3`).
enum : int32_t {
    TAG_SOURCE_UNSEEN = -1,
    TAG_SOURCE_PICTURE = 0,
    TAG_SOURCE_VIDEO = 1,
    TAG_SOURCE_FRAMES = 2,
    TAG_SOURCE_NONE = -2,
};

// The model draw's entries: the tag pass of a visible node and its bolt.
void tag_effects_pass(zrModel* node, bool drawEffects);
void lightning_pass(zrModel* node);
