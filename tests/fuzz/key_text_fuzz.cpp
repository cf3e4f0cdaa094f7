// Key texts come from the player's configuration file, which anyone may edit:
// any text binds at most one slot inside the maps and reads back without
// leaving its buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ConfigMgr c;
    c.keys.push_back(key_binding{"s", "k", "", 7});
    std::string text(reinterpret_cast<const char*>(data), size);
    c.bindKey(7, text.c_str());
    if (std::strlen(c.keys[0].key_text) > config_text_max) std::abort();
    int bound = 0;
    for (auto& row : c.key_map)
        for (int v : row) bound += v != 0;
    for (int v : c.joystick_map) bound += v != 0;
    for (int v : c.mouse_map) bound += v != 0;
    if (bound > 1) std::abort();
    char buffer[key_text_buffer_size];
    const char* back = c.keyNameOfCommand(7, buffer);
    if ((back != nullptr) != (bound == 1)) std::abort();
    return 0;
}
