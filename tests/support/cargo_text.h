#pragma once
// An object's cargo pairs as "ITEMxCOUNT ..." in list order, for tests of
// folders that declare dynamics/.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "dynamics/dynamics.h"

namespace qvtest {

inline std::string cargo_text(const dynamic& d) {
    std::string out;
    const std::span<uint8_t> b = block_bytes(d.cargo);
    for (size_t i = 0; i < d.cargo_kinds && 4 * i + 4 <= b.size(); ++i) {
        int16_t pair[2];
        std::memcpy(pair, b.data() + 4 * i, 4);
        out += (out.empty() ? "" : " ") + std::to_string(pair[0]) + "x" + std::to_string(pair[1]);
    }
    return out;
}

}  // namespace qvtest
