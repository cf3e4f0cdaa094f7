#pragma once
// A modal message for the user. It never blocks where nobody can answer it:
// without a display, or when QV_NO_MESSAGE_BOX is set (every test run), the
// text goes to standard error and the call returns as if the box was closed.

namespace platform {

void message_box(const char* caption, const char* text);

// True when message_box would show a window.
bool message_box_can_show();

}  // namespace platform
