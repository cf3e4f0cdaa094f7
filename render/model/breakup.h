#pragma once
// The break-up of a model tree (members of zrModel, render/model/model.h):
// the process-wide switch of the pieces' burning emitters and the model
// draw's entry that moves and fades a piece.
class zrModel;
class zrMatrix;

// The "ExplodingChildParticleFX" option, copied here once a frame by the
// frame drawing; on, a clock advance gives "body" pieces their emitters.
extern bool model_breakup_body_emitters;

// The model draw's break-up entry: the piece's matrix, applied before the
// node's own transform; false while the node does not move.
bool model_breakup_matrix(zrModel* node, zrMatrix* out);

#include <cstdint>

// What the dying step of an object reads of its model's break-up, counted in
// milliseconds of break-up clock since the start (the root's clock - 1):
// how far it has run, when the blast comes and when the object is gone. A
// model without timed sprites blasts at 1,000 and ends at 30,000; with
// them, the blast comes as the first sprite window opens and the end is
// the later of 30,000 and the close of the last window.
inline constexpr int32_t model_breakup_default_blast = 1000;
inline constexpr int32_t model_breakup_default_end = 30000;
int32_t model_breakup_elapsed(const zrModel* root);
int32_t model_breakup_blast_at(const zrModel* root);
int32_t model_breakup_end(const zrModel* root);
