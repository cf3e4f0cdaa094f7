#include "core/random.h"

namespace crt {

namespace {
// One state per thread, starting at 1 as the runtime's does; the game draws
// on one thread, so the networking kit's threads never disturb its sequence.
thread_local uint32_t state = 1;
}  // namespace

int rand() {
    state = state * 214013u + 2531011u;
    return int((state >> 16) & 0x7fff);
}

void srand(uint32_t seed) { state = seed; }

}  // namespace crt

void random_seed_pair(int& a, int& b) {
    crt::srand(4);
    a = crt::rand();
    b = crt::rand();
}

void random_seed(int a, int /*b*/) { crt::srand(uint32_t(a)); }

int random_below(int n) {
    int64_t product = int64_t(crt::rand()) * n;
    int64_t q = product / crt::rand_max;
    if (product < 0 && q * crt::rand_max != product) --q;  // floor, not truncation
    return int(q);
}

float rand_float(float n) {
    // In double the product is exact, so a draw of 32767 gives n exactly.
    return float(double(crt::rand()) * n / crt::rand_max);
}
