// Any bytes as an object's script: every record length, the walk from the
// start and the searches for the start record and the first objective block
// stay inside the script and end.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The loader's copy: the file's bytes and the end record.
    std::vector<uint8_t> script(data, data + size);
    script.push_back(script_code::end);
    const std::span<const uint8_t> s(script);
    for (size_t at = 0; at < s.size(); ++at) {
        const size_t n = script_record_length(s, at);
        if (n > s.size() - at) std::abort();
    }
    size_t steps = 0;
    for (long at = 0; at >= 0; at = script_next_record(s, size_t(at))) {
        if (size_t(at) >= s.size() || ++steps > s.size()) std::abort();
    }
    for (long found : {script_find_start(s), script_find_objective_block(s)})
        if (found >= long(s.size())) std::abort();
    return 0;
}
