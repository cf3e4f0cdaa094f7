// The radar contact list and the target operations (see radar.h).
#include "hud/radar.h"

contact_entry* contact_buffer = nullptr;
int32_t contact_count = -1;
region* contact_region = nullptr;

void contact_buffer_allocate() {
    if (!contact_buffer) contact_buffer = new contact_entry[contact_capacity];
    contact_count = -1;
}
void contact_buffer_free() {
    delete[] contact_buffer;
    contact_buffer = nullptr;
    contact_count = -1;
    contact_region = nullptr;
}
void contact_list_invalidate() { contact_count = -1; }

bool radar_build_contacts(region*) { return false; }
bool radar_add_object(object_core*, region*, const obj_transform&, bool) { return false; }
int radar_add_contact(object_core*, region*, const obj_transform&, bool) { return -1; }
int16_t radar_contact_color(object_core*, uint32_t) { return 9; }
void radar_contact_index(object_core*) {}
void radar_cycle_target(int) {}
void radar_get_ahead_target() {}
int radar_target_interactive_ahead() { return 0; }
bool radar_target_nearest(int) { return false; }
