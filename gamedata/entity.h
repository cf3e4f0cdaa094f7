#pragma once
// Races, careers and castes (ENTITYMP.INI; entity.ini in the single-player
// program): for each caste the careers it offers, for each career the
// character types each race may take. A block text:
//
//   CASTE { NAME { caste } CAREER { NAME { career } RACE { RACE_NAME { race } TYPE { types } } ... TYPE { types } } }
//
// Every career ends with its Common race: the types of the first TYPE block
// at the career's own level, offered to every race.
#include <memory>
#include <string>
#include <vector>

#include "gamedata/parseable.h"

constexpr int entity_caste_limit = 100;
constexpr int entity_career_limit = 10;  // per caste
constexpr int entity_race_limit = 100;   // RACE blocks per career
constexpr int entity_type_limit = 48;    // type names per TYPE block
constexpr int entity_name_limit = 63;    // characters of a name

struct entity_race {
    char name[64] = "";
    std::vector<std::string> types;

    const char* type(int i) const;  // null when i is not below the count
    int type_count() const { return static_cast<int>(types.size()); }
};

struct entity_career {
    char name[64] = "";
    std::vector<std::unique_ptr<entity_race>> races;  // the Common race last

    const entity_race* race(int i) const;
    int race_count() const { return static_cast<int>(races.size()); }
};

struct entity_caste {
    char name[64] = "";
    std::vector<std::unique_ptr<entity_career>> careers;

    const entity_career* career(int i) const;
    int career_count() const { return static_cast<int>(careers.size()); }
};

class entity_table_t : public Parseable {
public:
    // 0, or 1 with the fault in `fault` (the table is then left empty).
    int parse(const char* text) override;
    const entity_caste* caste(int i) const;
    int caste_count() const { return static_cast<int>(castes.size()); }
    void clear() { castes.clear(); }

    // The type names a new character of `race` may take in that caste and
    // career (names without regard to case): in race order, those of the
    // chosen race and of the Common race.
    std::vector<std::string> types_for(const char* caste, const char* career, const char* race) const;

    std::vector<std::unique_ptr<entity_caste>> castes;
    std::string fault;
};

extern entity_table_t entity_table;

// The count of a career's races or of a race's type names.
int entitymp_list_count(const entity_career& career);
int entitymp_list_count(const entity_race& race);

// Reads `file_name` ("entityMP.ini", or "entity.ini" for the single-player
// program) from the resource set into entity_table: -1 when the file is
// missing, 1 after a failed digest or a fault (its line goes to
// FatalError.log), 0 on success.
int entity_load(int set, const char* file_name);

// The roster screen's load: only while the table is empty; any result but 0
// logs "Can't find file entityMP.ini" (with the file name given) and ends the
// program with exit code -1.
void entity_load_for_roster(int set, const char* file_name);
