// The think-step stand-ins (see think.h).
#include "ai/think.h"

#include "dynamics/dynamics.h"

void ai_think(dynamic& object) { standin_record("ai_think", &object); }
void fp_ai(dynamic& object) { standin_record("fp_ai", &object); }
void build_target_list(dynamic& object) { standin_record("build_target_list", &object); }
