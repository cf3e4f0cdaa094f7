#pragma once
// Inside the platform layer: what the window layer asks of the scripted
// input source.

namespace platform {

// Whether the scripted source is on: its pointer then stands in for the
// display's, whose own pointer messages are dropped.
bool input_script_on();

}  // namespace platform
