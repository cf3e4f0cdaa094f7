/*
 * Shows an error text in a modal SDL box, or writes it to standard error when no display is set or
 * SDL fails to open the box.
 */
#include "platform/message_box.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>

namespace platform {

bool message_box_can_show() {
    const char* off = std::getenv("QV_NO_MESSAGE_BOX");
    // Unset, empty or starting with "0" leaves the box on; "1" turns it off.
    if (off && *off && *off != '0') return false;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

void message_box(const char* caption, const char* text) {
    if (!caption) caption = "";
    if (!text) text = "";
    if (message_box_can_show() && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr) == 0)
        return;
    std::fprintf(stderr, "%s %s\n", caption, text);
    std::fflush(stderr);
}

}  // namespace platform
