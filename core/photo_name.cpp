/*
 * Probes the disk for each candidate screenshot name in turn, keeping the caller's number as the
 * resume point.
 */
#include "core/photo_name.h"

#include <cstdio>

#include "platform/platform.h"

std::string photo_next_free_name(int& number, const char* extension) {
    platform::make_folder(".\\SHOTS");
    for (; number <= photo_last_number; ++number) {
        char name[64];
        std::snprintf(name, sizeof name, ".\\SHOTS\\PHOTO%03d.%s", number, extension);
        if (!platform::file_exists(name)) return name;
    }
    return {};
}
