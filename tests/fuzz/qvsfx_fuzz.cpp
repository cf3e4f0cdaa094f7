// Any bytes as "qvsfx.ini": the reader must end with a tree, never read
// outside its line buffers, keep every name and text within its limits,
// and a tree written out must read back to the same text.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "effects/effects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    qvsfx_read(in);
    for (const sfxModel& model : sfx_tree) {
        if (model.name.size() > 63) std::abort();
        for (const sfxEffect& effect : model.effects) {
            if (effect.name.size() > 63) std::abort();
            for (const sfxMod& mod : effect.mods) {
                if (mod.name.size() > 63) std::abort();
                for (const sfxParamData& p : mod.params)
                    if (p.name.empty() || p.value.empty() || p.name.size() > 255 || p.value.size() > 255) std::abort();
                if (!sfx_has_mod(model.name.c_str(), effect.name.c_str(), mod.name.c_str())) std::abort();
            }
        }
    }
    std::ostringstream first;
    if (qvsfx_write(first) != 0) std::abort();
    // Whatever was read writes back and reads again to the same text.
    std::istringstream again(first.str());
    qvsfx_read(again);
    std::ostringstream second;
    qvsfx_write(second);
    if (second.str() != first.str()) std::abort();
    sfx_tree.clear();
    return 0;
}
