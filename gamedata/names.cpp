/*
 * Turns race, caste and officer numbers into texts, and race and caste names back into numbers.
 * The codes are constant tables, while the names sit in string arrays that stay empty until the
 * three init functions copy them from the text table, so those must run before a name or a search
 * by name gives a useful result. Codes, keys and names are parallel: one index must mean the same
 * race or caste in each table.
 */
#include "gamedata/names.h"

#include <string>

#include "core/core.h"
#include "platform/platform.h"

namespace {

const char* const race_codes[race_count] = {"MUL", "TER", "EMP", "VES", "CRE", "KAN", "MAN", "ZEL",
                                            "VAL", "FAL", "GAM", "SYR", "DRO", "GAL", "UXP"};
const char* const caste_codes[caste_name_count] = {"MIL", "EXP", "COL", "SCI", "EAR", "POL", "RAI", "INS",
                                                   "ASS", "DIP", "MER", "PAR", "HAC", "TRA", "CRI", "COM",
                                                   "JOU", "WOR", "TOU", "HAZ", "HAR", "AGG", "ANY"};
// One entry shorter than the codes: the last race, index 14, has no key and gets a fixed text in
// race_names_init.
const char* const race_keys[race_count - 1] = {"INFO_R_MIX", "INFO_R_TER", "INFO_R_EMP", "INFO_R_VES", "INFO_R_CRE",
                                               "INFO_R_KAN", "INFO_R_MAN", "INFO_R_ZEL", "INFO_R_VAL", "INFO_R_FAL",
                                               "INFO_R_GAM", "INFO_R_SYR", "INFO_R_DRO", "INFO_R_GAL"};
const char* const caste_keys[caste_name_count] = {
    "INFO_U_MIL", "INFO_U_EXP", "INFO_U_COL", "INFO_U_SCI", "INFO_U_EAR", "INFO_U_POL", "INFO_U_RAI",
    "INFO_U_INS", "INFO_U_ASS", "INFO_U_DIP", "INFO_U_MER", "INFO_U_PAR", "INFO_U_HAC", "INFO_U_TRA",
    "INFO_U_CRI", "INFO_U_COM", "INFO_U_JOU", "INFO_U_WOR", "INFO_U_TOU", "INFO_U_HAZ", "INFO_U_HARMLESS",
    "INFO_U_AGGRESSIVE", "INFO_U_ANYCASTE"};
const char* const officer_keys[officer_title_count] = {"INFO_MOTHER", "INFO_CE",     "INFO_FO",
                                                       "INFO_COMMS",  "INFO_NO",     "INFO_COMBAT",
                                                       "INFO_MO",     "INFO_RE",     "INFO_TO"};

// Copies of the texts: a text-table entry may be read again and replaced.
std::string race_names[race_count];
std::string caste_names[caste_name_count];
std::string officer_titles[officer_title_count];

// N is deduced from the array argument, so the range check follows the table's declared length:
// race 14 gives "UXP", while 15 and -1 give "---".
template <size_t N>
const char* code_of(const char* const (&table)[N], int i) {
    return i >= 0 && static_cast<size_t>(i) < N ? table[i] : "---";
}

// The result points into the stored string, so it must not be kept across another fill of the
// names.
template <size_t N>
const char* name_of(const std::string (&table)[N], int i) {
    return i >= 0 && static_cast<size_t>(i) < N && !table[i].empty() ? table[i].c_str() : "---";
}

// The lowest matching index wins. Unfilled entries are skipped. Null text or no match gives 0,
// which a caller cannot tell from a match at index 0.
template <size_t N>
int index_by_name(const std::string (&table)[N], const char* text) {
    for (size_t i = 0; i < N; ++i)
        if (text && !table[i].empty() && platform::equal_nocase(table[i], text)) return static_cast<int>(i);
    return 0;
}

}  // namespace

const char* race_code(int race) { return code_of(race_codes, race); }
const char* caste_code(int caste) { return code_of(caste_codes, caste); }
const char* race_name(int race) { return name_of(race_names, race); }
const char* caste_name(int caste) { return name_of(caste_names, caste); }
const char* officer_title(int post) { return name_of(officer_titles, post); }
int race_index_by_name(const char* text) { return index_by_name(race_names, text); }
int caste_index_by_name(const char* text) { return index_by_name(caste_names, text); }

void race_names_init() {
    // Stops one short because race_keys has 14 entries; running to race_count would read past its
    // end.
    for (int i = 0; i < race_count - 1; ++i) race_names[i] = msgtree_lookup(race_keys[i]);
    race_names[race_count - 1] = "UNEXPLORED";
}

void caste_names_init() {
    for (int i = 0; i < caste_name_count; ++i) caste_names[i] = msgtree_lookup(caste_keys[i]);
}

void officer_titles_init() {
    for (int i = 0; i < officer_title_count; ++i) officer_titles[i] = msgtree_lookup(officer_keys[i]);
}
