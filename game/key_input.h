#pragma once
// What the window procedure leaves for key input to read: the typed-character
// and key-event rings, and the state of the Shift and Alt keys.

extern int shift_down;           // 1 after a Shift key went down
extern int alt_down;             // 8 while Alt is held
extern int drop_next_char;       // the next character message is not delivered

// The two 16-slot rings: equal cursors mean empty.
struct key_ring {
    int slots[16];
    int write;
    int read;
};
extern key_ring typed_char_ring;
extern key_ring key_event_ring;

// pump_messages, then the next typed character or key event (0 when none).
// A key event: bits 0-7 the character, 8-15 the scan code, 16 Shift, 17 Alt.
int next_typed_char();
int key_event_next();
// The window procedure's side. A push into a ring holding 15 unread entries is
// dropped (the ring would otherwise read as empty).
void typed_char_push(int character);
void key_event_push(int value);  // adds bit 16 with shift_down and bit 17 with alt_down
// Empties the typed-character ring.
void typed_char_ring_clear();

// True while the key with this scan code is held (its virtual key by the
// scan-code mapping, asynchronous state).
bool virtual_key_down(int scan_code);

// Empties the rings and forgets the keys held (tests).
void key_input_reset();
