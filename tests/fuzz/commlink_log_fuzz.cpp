// Bytes as a player log through the comms screen's reader, its wrap (the
// recording device's widths: ten pixels a character) and its paging:
// nothing is read out of bounds, the count never passes the bytes given, no
// display line is empty or wider than the page (the indent of a following
// line aside), and paging keeps the top on a line of the log.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "frontend/frontend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    commlink_reset();
    commlink_text_width = [](const char* text) { return 10 * int(std::strlen(text)); };
    const int count = commlink_read_records(std::string_view(reinterpret_cast<const char*>(data), size));
    if (count < 0 || size_t(count) > size + 1) std::abort();
    for (const std::string& line : commlink_log)
        if (line.empty() || line.size() > size_t(commlink_wrap_width / 10 + 4)) std::abort();
    // The newest page first, then steps up and down by the input's bits.
    commlink_mode = commlink_mode_log;
    while (size_t(commlink_top + commlink_page_lines) < commlink_log.size()) commlink_top += commlink_page_lines;
    for (size_t i = 0; i < size && i < 64; ++i) {
        commlink_action(1 + (data[i] & 1));
        if (commlink_top < 0 || (commlink_top > 0 && size_t(commlink_top) >= commlink_log.size())) std::abort();
    }
    fe_clear_layers(0, true);
    commlink_reset();
    return 0;
}
