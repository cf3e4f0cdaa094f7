#pragma once
// The damage count of a model that the dying step of an object advances: the
// count, the count at which the blast comes and the count at which the
// break-up ends. A stand-in until the model animation issue gives the model
// these values from its file: every model blasts at 1,000 and ends at
// 30,000 (3 s of 100 ms frames at dt x 10), kept per model handle so a
// deleted model's count is never found again.
#include <cstdint>

class zrModel;

inline constexpr int32_t model_blast_threshold_standin = 1000;
inline constexpr int32_t model_damage_end_standin = 30000;

// Advances the count by `amount`; `emitters` false keeps the smoke and fire
// emitters of the "body" nodes from starting. Returns the new count.
int32_t model_add_damage(zrModel* model, int32_t amount, bool emitters);
int32_t model_damage_count(const zrModel* model);
int32_t model_damage_end(const zrModel* model);
int32_t model_blast_threshold(const zrModel* model);
// Forgets every model's count (tests).
void model_damage_reset();
