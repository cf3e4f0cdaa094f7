// The collision response (see crash_response.h). Until the response rules
// are built each entry records its call; the region pass already hands
// every hit here.
#include "dynamics/crash_response.h"

#include "dynamics/object.h"
#include "dynamics/update_standins.h"

void crash_body_body(dynamic& a, dynamic&) { standin_record("crash_body_body", &a); }
void crash_formation_spacing(dynamic& a, dynamic&) { standin_record("crash_formation_spacing", &a); }
void crash_impact(dynamic& body, object_core&) { standin_record("crash_impact", &body); }
void crash_weapon_detonate(dynamic& weapon, dynamic*) { standin_record("crash_weapon_detonate", &weapon); }
void crash_shot_response(dynamic& x, object_core& shot, int32_t) {
    standin_record("crash_shot_response", &x);
    standin_record("crash_shot_response shot", &shot);
}
