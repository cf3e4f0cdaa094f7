#include "command/radio.h"

#include "core/core.h"

int prompt_kind = 0;

void radio_message_post(int channel, const char* text, const char*, const char*, int, int, int) {
    log_printf("radio %d: %s\n", channel, text ? text : "");
}

void radio_messages_reset() { prompt_kind = 0; }
