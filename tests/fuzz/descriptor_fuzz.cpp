// Scenario descriptors come from resource sets and the player's folder: any
// bytes give a title, its two columns, the description lines and their tab
// columns without reading outside the text. Input: the descriptor's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/frontend.h"

namespace {

int descriptor_fuzz_width(std::string_view piece) { return 7 * int(piece.size()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string title = des_title(text, "NONE");
    if (title.size() > des_line_max) __builtin_trap();
    std::string first, second;
    des_title_columns(title, first, second);
    if (!second.empty() && first.size() > des_first_column_max) __builtin_trap();
    std::vector<std::string> lines;
    if (des_description(text, lines))
        for (const std::string& line : lines) {
            if (line.size() > des_line_max) __builtin_trap();
            int last = -1;
            for (const des_tab_piece& piece : des_tab_layout(line, 40, 56, descriptor_fuzz_width)) {
                if (piece.x < last) __builtin_trap();  // columns only move right
                last = piece.x;
            }
        }
    (void)des_kind_of(text);
    (void)des_is_campaign_name(text);
    (void)des_scenario_id(text);
    return 0;
}
