/*
 * Copies files out of a resource set and ends the program when a required one is missing.
 */
#include "terrain/ded2/files.h"

#include <cstdlib>
#include <span>

#include "core/core.h"
#include "platform/platform.h"

bool ded2FetchFile(int set, const char* name, std::string& out) {
    std::span<const uint8_t> image;
    // Set 0 means none was chosen; on failure out keeps its old contents.
    if (set == 0 || !resource_image(set, name, image)) return false;
    out.assign(reinterpret_cast<const char*>(image.data()), image.size());
    return true;
}

std::string ded2MissingFileText(const char* name) { return std::string("Cannot find file ") + name; }

void ded2EndForMissingFile(const std::string& text) {
    log_printf("%s\n", text.c_str());
    platform::message_box("DED2 Error", text.c_str());
    // The hook is optional.
    if (game_shutdown_hook) game_shutdown_hook();
    std::exit(1);
}
