#pragma once
// The race, caste and officer texts: fixed three-letter codes, and names
// taken from the text table at start-up (the INFO_ keys of the language
// files), filled by alliance_init.
constexpr int race_count = 15;   // races 0-14
constexpr int caste_name_count = 23;  // castes 0-19 and the caste kinds 20-22
constexpr int officer_title_count = 9;

// The codes; "---" outside 0-14 and 0-22.
const char* race_code(int race);
const char* caste_code(int caste);
// The filled names; "---" outside the ranges (and before the fill).
const char* race_name(int race);
const char* caste_name(int caste);
const char* officer_title(int post);  // 0 the ship's computer, 1-8 the officer posts
// The first index whose filled name equals the text (without regard to
// case), 0 when none.
int race_index_by_name(const char* text);
int caste_index_by_name(const char* text);

void race_names_init();
void caste_names_init();
void officer_titles_init();
