/*
 * Two 16-slot rings carry key input from the push functions to the readers, oldest entry first.
 * Both readers pump the window's messages before they take, so an entry pushed during that pump
 * can be returned by the same call.
 */
#include "game/key_input.h"

#include "game/shell.h"
#include "platform/platform.h"

using namespace platform;

key_ring typed_char_ring{};
key_ring key_event_ring{};
int shift_down = 0;
int alt_down = 0;
int drop_next_char = 1;

namespace {

void ring_push(key_ring& ring, int value) {
    // The mask keeps the count right after the write cursor wraps: write 2 and read 14 give -12,
    // which masks to 4 unread.
    int unread = (ring.write - ring.read) & 15;
    if (unread == 15) return;
    ring.slots[ring.write] = value;
    ring.write = (ring.write + 1) & 15;
}

int ring_take(key_ring& ring) {
    // 0 doubles as the empty answer, so callers read until they get it.
    if (ring.read == ring.write) return 0;
    int value = ring.slots[ring.read];
    ring.read = (ring.read + 1) & 15;
    return value;
}


}  // namespace

void typed_char_push(int character) { ring_push(typed_char_ring, character); }

void key_event_push(int value) {
    if (shift_down) value |= 1 << 16;
    if (alt_down) value |= 1 << 17;
    ring_push(key_event_ring, value);
}

int next_typed_char() {
    pump_messages();
    return ring_take(typed_char_ring);
}

int key_event_next() {
    pump_messages();
    return ring_take(key_event_ring);
}

void typed_char_ring_clear() { typed_char_ring.read = typed_char_ring.write = 0; }

bool virtual_key_down(int scan_code) {
    unsigned vk = map_virtual_key(unsigned(scan_code), MAPVK_VSC_TO_VK);
    return vk && (get_async_key_state(int(vk)) & 0x8000) != 0;
}

void key_input_reset() {
    typed_char_ring = key_ring{};
    key_event_ring = key_ring{};
    shift_down = alt_down = 0;
    drop_next_char = 1;
}
