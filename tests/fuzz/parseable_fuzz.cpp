// Block text of any shape: walking it the way the table parsers do must stay
// inside the text, end, and never copy a value past its target.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gamedata/gamedata.h"

namespace {

const char* text_begin;
const char* text_end;

void must_be_inside(const char* p) {
    if (p && (p < text_begin || p > text_end)) std::abort();
}

// The values of one block, as a parser reads them.
const char* read_values(const char* p) {
    char token[16];
    for (int i = 0; i < 64; ++i) {
        int step = Parseable::next_token(p, token);
        if (step < 0 || std::strlen(token) >= sizeof token) std::abort();
        if (step == 0) break;
        p += step;
        must_be_inside(p);
    }
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    text_begin = text.data();
    text_end = text_begin + std::strlen(text_begin);

    for (const char* name : {"WEAPON", "CLASS", "", "M"}) {
        for (const char* block = Parseable::find_block(text_begin, name); block;
             block = Parseable::find_block(Parseable::skip_block(block), name)) {
            must_be_inside(block);
            for (const char* child = Parseable::find_block(block, "MODE"); child;
                 child = Parseable::find_block(Parseable::skip_block(read_values(child)), "MODE"))
                must_be_inside(child);
            must_be_inside(read_values(block));
        }
    }

    // The older tables' columns over the first line.
    std::string field = text_field(text_begin, static_cast<int>(size % 16), static_cast<int>(size % 300), size & 1);
    if (field.size() > 259) std::abort();
    std::vector<char> line(text_begin, text_begin + std::min<size_t>(text_end - text_begin, 200));
    if (!line.empty()) trim_trailing_blanks(line.data(), static_cast<int16_t>(line.size() - 1));
    return 0;
}
