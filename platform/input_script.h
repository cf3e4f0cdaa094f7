#pragma once
// Inside the platform layer: what the window layer asks of the scripted
// input source.

namespace platform {

// Whether the scripted source is on: its pointer and its focus then stand
// in for the display's, whose own pointer and focus messages are dropped.
bool input_script_on();

}  // namespace platform
