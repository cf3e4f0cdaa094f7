/*
 * Parses the nested CASTE, CAREER and RACE blocks into a tree of owned objects and answers which
 * character types a caste, career and race allow. One fault text is passed down through the
 * parsing helpers; once it is set, the block loops stop and the new tree is thrown away.
 * entity_load fills the shared entity_table, and entity_load_for_roster calls it only while that
 * table is empty. The accessors return borrowed pointers that end with the next parse or clear.
 */
#include "gamedata/entity.h"

#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "gamedata/block_values.h"
#include "platform/platform.h"

entity_table_t entity_table;

namespace {

template <typename T>
const T* element(const std::vector<std::unique_ptr<T>>& list, int i) {
    // The sign is tested before the cast, because a negative index would turn into a huge size_t.
    // The result stays owned by the list.
    return i >= 0 && static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)].get() : nullptr;
}

// The first value of the first `block` at the level of `text` into `name`;
// "" when there is none.
void first_value(const char* text, const char* block, char (&name)[64], std::string& fault, const std::string& what) {
    // Emptied first, so that the name is a valid empty text when the block gives no value.
    name[0] = '\0';
    block_values(Parseable::find_block(text, block), fault, what).text(name);
}

// Parses one race from `text`: RACE_NAME ("Common" when absent) and the
// values of the first TYPE block at that level.
void parse_race(const char* text, entity_race& race, std::string& fault, const std::string& what) {
    first_value(text, "RACE_NAME", race.name, fault, what + " RACE_NAME");
    // The default is set only while no fault is known. A RACE block without a RACE_NAME therefore
    // counts as Common as well, and types_for offers its types to every race.
    if (race.name[0] == '\0' && fault.empty()) std::strcpy(race.name, "Common");
    block_values v(Parseable::find_block(text, "TYPE"), fault, what + " TYPE");
    for (std::string type; v.text(type, entity_name_limit);) {
        // Tested before the name is added, so 48 names pass and the 49th is the fault.
        if (race.types.size() == entity_type_limit) {
            fault = what + " TYPE: more than 48 type names";
            return;
        }
        race.types.push_back(type);
    }
}

void parse_career(const char* text, entity_career& career, std::string& fault, const std::string& caste_what) {
    first_value(text, "NAME", career.name, fault, caste_what + " CAREER NAME");
    std::string what = caste_what + " CAREER " + career.name;
    // Each step resumes the search behind the block just read; a fault from parse_race ends the
    // loop before the next one.
    for (const char* r = Parseable::find_block(text, "RACE"); r && fault.empty();
         r = Parseable::find_block(Parseable::skip_block(r), "RACE")) {
        // The limit counts RACE blocks only. The Common race is added after the loop, so a career
        // with 100 blocks ends up with 101 races.
        if (career.races.size() == entity_race_limit) {
            fault = what + ": more than 100 RACE blocks";
            return;
        }
        parse_race(r, *career.races.emplace_back(std::make_unique<entity_race>()), fault, what + " RACE");
    }
    // The career's own level holds no RACE_NAME, so this race is Common.
    if (fault.empty()) parse_race(text, *career.races.emplace_back(std::make_unique<entity_race>()), fault, what);
}

}  // namespace

// The pointer refers to the stored string and ends with it, so a caller that keeps the name beyond
// the table's next parse must copy it.
const char* entity_race::type(int i) const {
    return i >= 0 && static_cast<size_t>(i) < types.size() ? types[static_cast<size_t>(i)].c_str() : nullptr;
}
const entity_race* entity_career::race(int i) const { return element(races, i); }
const entity_career* entity_caste::career(int i) const { return element(careers, i); }
const entity_caste* entity_table_t::caste(int i) const { return element(castes, i); }
int entitymp_list_count(const entity_career& career) { return career.race_count(); }
int entitymp_list_count(const entity_race& race) { return race.type_count(); }

int entity_table_t::parse(const char* text) {
    fault.clear();
    // The new tree grows here, apart from castes, and is moved over only when the whole text has
    // been read.
    std::vector<std::unique_ptr<entity_caste>> parsed;
    for (const char* c = find_block(text, "CASTE"); c && fault.empty(); c = find_block(skip_block(c), "CASTE")) {
        if (parsed.size() == entity_caste_limit) {
            fault = "ENTITYMP.INI: more than 100 CASTE blocks";
            break;
        }
        entity_caste& caste = *parsed.emplace_back(std::make_unique<entity_caste>());
        first_value(c, "NAME", caste.name, fault, "ENTITYMP.INI CASTE NAME");
        std::string what = std::string("ENTITYMP.INI CASTE ") + caste.name;
        for (const char* k = find_block(c, "CAREER"); k && fault.empty(); k = find_block(skip_block(k), "CAREER")) {
            if (caste.careers.size() == entity_career_limit) {
                fault = what + ": more than 10 CAREER blocks";
                break;
            }
            parse_career(k, *caste.careers.emplace_back(std::make_unique<entity_career>()), fault, what);
        }
    }
    // A fault also drops the castes of an earlier successful parse, so callers find an empty table
    // and not old data.
    if (!fault.empty()) {
        castes.clear();
        return 1;
    }
    castes = std::move(parsed);
    return 0;
}

// The first caste of that name and the first career of that name within it decide; later ones with
// equal names are not looked at. A null argument is compared as an empty name. If the race lists A
// and B and Common lists C, the result is A, B, C; an unknown race gets just C. Repeated type
// names are kept.
std::vector<std::string> entity_table_t::types_for(const char* caste, const char* career, const char* race) const {
    std::vector<std::string> out;
    for (const auto& c : castes) {
        if (!platform::equal_nocase(c->name, caste ? caste : "")) continue;
        for (const auto& k : c->careers) {
            if (!platform::equal_nocase(k->name, career ? career : "")) continue;
            for (const auto& r : k->races)
                if (platform::equal_nocase(r->name, race ? race : "") || platform::equal_nocase(r->name, "Common"))
                    out.insert(out.end(), r->types.begin(), r->types.end());
            return out;
        }
        // The caste was found but lacks the career: the result is empty and the remaining castes
        // are not tried.
        return out;
    }
    return out;
}

int entity_load(int set, const char* file_name) {
    // The single-player program reads entity.ini and names it so in its refusal.
    bool multiplayer = platform::lower_ascii(file_name ? file_name : "").find("entitymp") != std::string::npos;
    // The name for the messages depends only on whether the file name contains "entitymp" in any
    // case; a null file name gives ENTITY.INI.
    std::string shown = multiplayer ? "ENTITYMP.INI" : "ENTITY.INI";
    return block_table_load(set, file_name, shown.c_str(), entity_table, entity_table.fault);
}

void entity_load_for_roster(int set, const char* file_name) {
    // A table that is already filled is kept, so opening the roster again reads nothing.
    if (entity_table.caste_count() != 0) return;
    if (entity_load(set, file_name) == 0) return;
    // The same text is used for every failure, a bad digest included. file_name must not be null
    // here, since it is appended as a C string.
    std::string text = std::string("Can't find file ") + file_name;
    fatal_error_log(text.c_str());
    std::exit(-1);
}
