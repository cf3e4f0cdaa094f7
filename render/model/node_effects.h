#pragma once
// The node effects of a model that the cloak starts: a particle shimmer with
// its duration, its progress, and the flicker flag. A stand-in until the
// model drawing's node effects land (they replace these calls and keep the
// rule below): an effect's clock advances by `node_effect_advance`, which the
// object update calls with the world tick, so a fade ends on a server and in
// a region nobody draws as it does on screen.
#include <cstdint>

class zrModel;

// Starts effect `kind` (2 fade out, 3 fade in) with its texture; the
// progress starts again at 0. The other values are the drawing's.
void node_effect_start(zrModel* model, int kind, float scale, int count, const char* texture);
// The effect lasts `seconds`.
void node_effect_duration(zrModel* model, float seconds);
// The effect clock runs on by `ms`.
void node_effect_advance(zrModel* model, int32_t ms);
// 0 at the start of the effect, 1 (or more) at its end; 1 for a model without
// an effect, and for no model at all.
float node_effect_progress(const zrModel* model);
// The node effect flag (1: the cloak flickers).
void node_effect_flag(zrModel* model, int flag);
int node_effect_flag_of(const zrModel* model);
// Forgets every model's effect (tests).
void node_effects_reset();
