#pragma once
// The game's one random generator: the runtime-style linear congruential
// generator (state * 214013 + 2531011, result bits 16..30). Start-up seeds it
// with a fixed value, so every run draws the same sequence from then on;
// every random draw of the game comes from here, in the game's own order.
// The C library's rand() is a different generator and is never used.
#include <cstdint>

namespace crt {

constexpr int rand_max = 32767;

// 0 .. 32767.
int rand();
void srand(uint32_t seed);

}  // namespace crt

// Seeds with 4 and draws twice: always a = 51, b = 17945.
void random_seed_pair(int& a, int& b);
// srand(a); start-up passes the pair above, so the game starts from state 51.
void random_seed(int a, int b);

// floor(rand() * n / 32767): n itself only when rand() gives 32767.
int random_below(int n);
// rand() * n / 32767 as a float, from 0 to n inclusive.
float rand_float(float n);
