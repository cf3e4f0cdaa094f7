#pragma once
// Stand-in for the crew radio until the command interface lands (its radio
// messages replace this here): a posted message goes to the program log.

// Queues a crew radio message on channel 0..24 (0 general). The stand-in
// writes "radio %d: %s\n" to the program log and keeps nothing.
void radio_message_post(int channel, const char* text, const char* voice1, const char* voice2, int lifetime_ms,
                        int colour, int kind);
// Forgets the queues, portraits and chat lines.
void radio_messages_reset();
// The prompt waiting for an answer (0 none).
extern int prompt_kind;
