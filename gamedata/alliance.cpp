/*
 * Builds the race, caste and class-type tables that decide who fights whom, and answers questions
 * from them. alliance_init has to run before any test or random choice, because the tables start
 * as zeros and a zero race entry reads as hostile. The hostility and friendship tests look at the
 * caste code first and turn to the race attitudes only where that code is 1. The random pickers
 * and the matching tests share fits_kind and the two caste lists, so a change there affects both.
 */
#include "gamedata/alliance.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/core.h"
#include "gamedata/names.h"
#include "platform/platform.h"

uint8_t race_relations[alliance_races][alliance_races];
uint8_t caste_relations[alliance_castes][alliance_castes];
uint8_t caste_levels[alliance_castes];
uint8_t class_relations[alliance_class_types][alliance_class_types];

// Together with aggressive_castes this covers castes 0 to 18 once each; caste 19 is in neither
// list and comes up at random only through kind 22. alliance_random_caste repeats the lengths 11
// and 8 as literals, so a change of size must be made there too.
const uint8_t harmless_castes[11] = {1, 2, 3, 9, 11, 12, 13, 15, 16, 17, 18};
const uint8_t aggressive_castes[8] = {0, 4, 5, 6, 7, 8, 10, 14};

namespace {

// An entry sets one direction, r toward s, so a mutual attitude needs two. {2, 10, 33} has no
// counterpart, which leaves race 10 toward race 2 at the base value of 100.
struct race_value {
    uint8_t r, s, value;
};

// Attitudes other than the neutral 100 and the 200 toward oneself.
const race_value race_values[] = {
    {1, 2, 166},  {1, 3, 166},  {1, 4, 33},   {1, 8, 33},   {1, 10, 0},   {2, 1, 166},  {2, 3, 33},
    {2, 10, 33},  {2, 11, 166}, {2, 12, 166}, {3, 1, 166},  {3, 2, 33},   {3, 4, 33},   {3, 7, 166},
    {4, 1, 33},   {4, 5, 166},  {4, 7, 33},   {5, 6, 166},  {5, 8, 33},   {5, 10, 33},  {6, 5, 166},
    {6, 8, 33},   {6, 10, 33},  {7, 3, 166},  {7, 4, 33},   {8, 1, 33},   {8, 5, 33},   {8, 6, 33},
    {8, 10, 166}, {9, 5, 166},  {9, 6, 166},  {9, 8, 33},   {9, 10, 33},  {10, 1, 0},   {10, 5, 33},
    {10, 6, 33},  {10, 8, 166}, {10, 9, 33},  {10, 11, 33}, {10, 12, 33}, {11, 2, 166}, {11, 8, 33},
    {11, 10, 33}, {11, 12, 166}, {12, 2, 166}, {12, 8, 33}, {12, 10, 33}, {12, 11, 166},
};

// The row is the caste that looks, the column the caste looked at, and the two directions may
// differ: caste 5 toward caste 1 is 4, while caste 1 toward caste 5 is 0. The diagonal is 2 except
// for caste 0, whose 1 leaves two sides of that caste to their races.
const uint8_t caste_table[alliance_castes][alliance_castes] = {
    {1, 0, 0, 0, 0, 0, 5, 5, 5, 0, 0, 0, 0, 4, 5, 0, 0, 0, 0, 0},
    {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 4, 4, 4, 0, 2, 5, 5, 0, 4, 0, 4, 4, 4, 10, 4, 4, 4, 4, 0},
    {5, 6, 6, 6, 5, 9, 2, 5, 2, 7, 1, 6, 6, 6, 2, 7, 7, 6, 6, 0},
    {5, 1, 1, 1, 5, 9, 5, 2, 1, 10, 9, 1, 1, 1, 1, 1, 1, 1, 1, 0},
    {0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 9, 9, 0, 2, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0},
    {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 3, 3, 3, 3, 3, 3, 3, 0},
    {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 3, 3, 3, 3, 3, 3, 0},
    {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 3, 3, 3, 3, 3, 0},
    {8, 6, 6, 6, 8, 8, 2, 0, 2, 0, 1, 6, 6, 6, 2, 0, 0, 6, 6, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
};

const uint8_t caste_level_table[alliance_castes] = {4, 1, 1, 1, 5, 3, 4, 4, 5, 1, 4, 1, 2, 1, 2, 3, 1, 1, 1, 1};

// The permission runs one way, from a to the types in b: type 7 lists 10, but 10 has no row of its
// own and so may engage nothing.
struct class_row {
    uint8_t a;
    std::vector<uint8_t> b;
};

// The class types that may engage others, with the types they may engage.
const class_row class_rows[] = {
    {1, {1, 10, 12, 14, 15, 17, 18, 19, 20, 22, 23, 24, 25, 26, 27, 28, 32, 33}},
    {3, {3, 5, 7, 8, 9, 18, 28, 34, 35, 36, 37}},
    {5, {5, 7, 8, 9, 34, 35, 36, 37}},
    {7, {5, 7, 10}},
    {8, {5, 7, 8, 9, 14, 18, 27, 28, 34, 35, 36, 37}},
    {9, {5, 7, 8, 9, 14, 18, 27, 28, 34, 35, 36, 37}},
    {11, {3, 5, 7, 8, 9, 11, 18, 19, 20, 21, 22, 23, 24, 28, 34, 35, 36, 37}},
    {14, {14, 19, 20, 21, 22, 23, 24}},
    {15, {12, 15, 20, 21, 22, 23, 24}},
    {17, {17, 32}},
    {18, {3, 11, 13, 14, 18, 25, 27, 28}},
    {19, {3, 5, 7, 8, 9, 11, 13, 14, 17, 18, 19, 25, 27, 28, 33, 34, 35, 36, 37}},
    {22, {3, 10, 11, 12, 13, 14, 15, 17, 18, 19, 21, 22, 23, 24, 25, 26, 27, 28, 33}},
    {23, {3, 10, 12, 13, 14, 15, 18, 21, 22, 23, 24, 25, 26, 27, 28}},
    {24, {3, 13, 14, 21, 23, 24, 25, 26, 27, 28}},
    {25, {3, 5, 7, 8, 9, 18, 19, 20, 21, 22, 23, 24, 25, 28, 34, 35, 36, 37}},
    {26, {10, 12, 21, 22, 23, 24, 26}},
    {28, {3, 11, 14, 18, 19, 20, 21, 22, 23, 24, 25, 27, 28}},
    {32, {17, 32}},
    {33, {17, 33}},
    {34, {5, 7, 8, 9, 14, 18, 19, 27, 28, 34, 35, 36, 37}},
    {35, {5, 7, 8, 9, 14, 18, 27, 28, 34, 35, 36, 37}},
    {36, {5, 7, 8, 9, 14, 18, 27, 28, 34, 35, 36, 37}},
    {37, {5, 7, 8, 9, 14, 18, 27, 28, 34, 35, 36, 37}},
};

bool in_races(int r) { return r >= 0 && r < alliance_races; }
bool in_castes(int c) { return c >= 0 && c < alliance_castes; }
bool hostile_code(int v) { return v >= 5 && v <= 10; }

// Whether race s (1-12) fits race kind 15, 16 or 17 toward race 1.
bool fits_kind(int s, int kind) {
    int to = race_relations[s][1], from = race_relations[1][s];
    switch (kind) {
        // One direction is enough for 15 and for 17, while 16 needs both. The directions are
        // jittered separately, so race 2 at 150 toward race 1 still fits 15 if race 1 stands at
        // 170 toward it.
        case 15: return to > 165 || from > 165;
        case 16: return to >= 66 && to <= 165 && from >= 66 && from <= 165;
        case 17: return to < 66 || from < 66;
        default: return false;
    }
}

}  // namespace

void alliance_race_init() {
    for (int r = 0; r < alliance_races; ++r)
        for (int s = 0; s < alliance_races; ++s) race_relations[r][s] = r == s ? 200 : 100;
    for (const race_value& v : race_values) race_relations[v.r][v.s] = v.value;
    for (int r = 0; r <= 12; ++r)
        for (int s = 0; s <= 12; ++s) {
            uint8_t& e = race_relations[r][s];
            // A 0 or a 200 stays exact, so the enmity of races 1 and 10 and a race's view of
            // itself do not drift. These entries and those of race 0 use up no random numbers.
            if (e == 0 || e == 200) continue;
            if (r == 0 || s == 0) {
                e = 100;
                continue;
            }
            // With m from 0 to 24, a 33 ends in 9-57, a 100 in 76-124 and a 166 in 142-190.
            // Hostile and neutral entries keep their band, while an allied one can turn neutral,
            // as 166 - 10 = 156 does. The size is drawn before the sign; swapping the draws would
            // change the table a given random state produces.
            int m = crt::rand() % 25;
            e = static_cast<uint8_t>((crt::rand() & 1) ? e + m : e - m);
        }
    alliance_write_log();
}

void alliance_write_log() {
    if (!program_log) return;
    FILE* f = platform::open_file("qv_alliance.log", "wb");
    if (!f) return;
    std::fprintf(f, "%15s:", "");
    for (int r = 0; r < 14; ++r) std::fprintf(f, "%s ", race_code(r));
    for (int r = 0; r < 14; ++r) {
        std::fprintf(f, "\n%15s:", race_name(r));
        for (int s = 0; s < 14; ++s) std::fprintf(f, "%03d ", race_relations[r][s]);
    }
    std::fprintf(f, "\n");
    std::fclose(f);
}

// The constant table is copied into the working one, so a restart discards whatever was changed in
// caste_relations since the last call.
void alliance_caste_init() { std::memcpy(caste_relations, caste_table, sizeof caste_relations); }
void alliance_caste_levels_init() { std::memcpy(caste_levels, caste_level_table, sizeof caste_levels); }

void alliance_class_init() {
    // The rows below only ever write ones, so without this clearing an entry set earlier would
    // survive a restart.
    std::memset(class_relations, 0, sizeof class_relations);
    for (const class_row& row : class_rows)
        for (uint8_t b : row.b) class_relations[row.a][b] = 1;
}

void alliance_init() {
    // The names must be filled before the race table, because alliance_race_init ends by writing
    // the log, which asks for race_code and race_name.
    race_names_init();
    caste_names_init();
    officer_titles_init();
    alliance_caste_levels_init();
    alliance_race_init();
    alliance_caste_init();
    alliance_class_init();
}

int alliance_class_relation(int a, int b) {
    return a >= 0 && a < alliance_class_types && b >= 0 && b < alliance_class_types ? class_relations[a][b] : 0;
}

int alliance_random_race(int16_t kind) {
    // Values outside 0-18 come back unchanged and draw nothing, as do 1 to 14, which name a race
    // directly.
    if (kind > 18 || kind < 0) return kind;
    if (kind == 0 || kind == 18) return crt::rand() % 12 + 1;
    if (kind >= 15 && kind <= 17) {
        int fitting[12];
        int count = 0;
        for (int s = 1; s <= 12; ++s)
            if (fits_kind(s, kind)) fitting[count++] = s;
        // Race 1 always fits kind 15 (its self entry is 200), and every table
        // state leaves some race for 16 or 17 only by chance: with none, the
        // kind cannot be met and race 1 stands in.
        return count ? fitting[crt::rand() % count] : 1;
    }
    return kind;
}

int alliance_random_caste(int kind) {
    switch (kind) {
        case 20: return harmless_castes[crt::rand() % 11];
        case 21: return aggressive_castes[crt::rand() % 8];
        case 22: return crt::rand() % 20;
        default: return kind;
    }
}

int alliance_random_identity(uint8_t& race, uint8_t& caste, int race_kind, int caste_kind) {
    int c = 0, r = 0;
    do {
        // Both values are drawn again after a rejected pair, caste first. The loop ends only on an
        // accepted pair, so caste kind 4 must come with a race kind that can yield race 1, such as
        // 0, 1 or 18.
        c = alliance_random_caste(caste_kind);
        r = alliance_random_race(static_cast<int16_t>(race_kind));
    } while (c == 4 && r != 1);
    caste = static_cast<uint8_t>(c);
    race = static_cast<uint8_t>(r);
    return c;
}

bool alliance_race_matches(int race, int kind) {
    // Wider than the random choice for the same kinds: races 0, 13 and 14 match here, though
    // alliance_random_race draws only 1 to 12 for them.
    if (kind == 0 || kind == 18) return true;
    if (kind >= 15 && kind <= 17) return race >= 1 && race <= 12 && fits_kind(race, kind);
    return kind == race;
}

bool alliance_caste_matches(int caste, int kind) {
    switch (kind) {
        case 20:
            for (uint8_t c : harmless_castes)
                if (c == caste) return true;
            return false;
        case 21:
            for (uint8_t c : aggressive_castes)
                if (c == caste) return true;
            return false;
        case 22: return true;
        default: return kind == caste;
    }
}

bool alliance_hostile_by_table(int a, int b, int c, int d) {
    if (!in_races(a) || !in_races(c) || !in_castes(b) || !in_castes(d)) return false;
    // Only the code of (a, b)'s own caste is read, unlike alliance_is_hostile_to, which also asks
    // the other side's. For code 1 a single race attitude of 65 or less, in either direction,
    // makes the sides hostile.
    int v = caste_relations[b][d];
    if (hostile_code(v)) return true;
    if (v == 1) return !(race_relations[a][c] > 65 && race_relations[c][a] > 65);
    return false;
}

bool alliance_is_hostile_to(int d, int c, int a, int b) {
    if (!in_races(a) || !in_races(d) || !in_castes(b) || !in_castes(c)) return false;
    // Caste 7 and caste 0 of race 1 are enemies whatever the tables say. The start-up codes
    // between these castes are 5 both ways, so this line decides only once caste_relations has
    // been altered.
    if ((c == 7 && b == 0 && a == 1) || (c == 0 && d == 1 && b == 7)) return true;
    int v = caste_relations[c][b];
    if (hostile_code(v)) return true;
    if (v != 1) {
        // The other side's code can make the pair hostile too: caste 1 has 0 toward caste 6, but
        // caste 6 has 6 toward caste 1, so both see an enemy.
        int w = caste_relations[b][c];
        if (hostile_code(w)) return true;
        if (w != 1) return false;
    }
    return !(race_relations[d][a] >= 66 && race_relations[a][d] >= 66);
}

bool alliance_is_friendly_to(int d, int c, int a, int b) {
    if (!in_races(a) || !in_races(d) || !in_castes(b) || !in_castes(c)) return false;
    if ((c == 7 && b == 0 && a == 1) || (c == 0 && d == 1 && b == 7)) return false;
    // Only this side's code counts here, so friendship is not the opposite of hostility. Caste 11
    // toward caste 6 has code 3 and is friendly, yet the reverse code 6 makes
    // alliance_is_hostile_to true as well.
    int v = caste_relations[c][b];
    // 133 lies between the jittered bands: a base of 100 reaches at most 124 and one of 166 drops
    // no lower than 142. An ally whose entry slipped below 166 thus still counts as a friend.
    if (v == 1) return race_relations[d][a] >= 133;
    return v >= 2 && v <= 4;
}
