// Names and info texts of objects, crew, probes, items and the game clock.
#include "dynamics/names.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/core.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/object.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/world.h"

namespace {

// An object owned by a network client.
constexpr uint32_t object_client_owned = 0x00800000u;
// A sentinel above the working scale, where 0x7fffff counts as 100 percent. compose_name tests for
// exactly this value, so an object that has reached 0x7fffff still shows "100%" in place of its
// name until identified_percent stores the sentinel.
constexpr int32_t fully_identified = 0x7fffffff;

// The rotating name buffers: a log line may name two objects at once.
char name_buffers[4][display_name_size];
// Runs 0 to 3 and wraps. It is plain shared state without a lock, as are the buffers it selects.
int next_name_buffer = 0;

// An index outside the class list gives an empty text, never null, so callers can append the
// result directly.
const char* class_display_name(const object_core& o) {
    if (o.class_index < 0 || size_t(o.class_index) >= object_class_list.size()) return "";
    const object_class_entry& entry = object_class_list[size_t(o.class_index)];
    // The class list holds the text key of the name; a class without one
    // shows its model name.
    return entry.second.empty() ? entry.name.c_str() : msgtree_lookup(entry.second.c_str());
}

// Ends in a space, so the owner text, crew name or class name can be appended without a separator.
std::string race_caste_prefix(const object_core& o) {
    return std::string(race_code(o.race)) + "/" + caste_code(o.caste) + " ";
}

// A NUL-terminated text in an owned block, bounded by the block.
std::string_view block_text(platform::handle32 h) {
    // The view points into the block itself, so it must be used or copied before the block is
    // released or rewritten. A block with no NUL yields its whole length, because strnlen stops at
    // the last byte.
    std::span<uint8_t> bytes = block_bytes(h);
    if (bytes.empty()) return {};
    const char* text = reinterpret_cast<const char*>(bytes.data());
    return {text, strnlen(text, bytes.size())};
}

// The hook is optional. An unset hook and a null answer both become an empty text, so callers need
// only test the first character.
const char* owner_text(const dynamic& d) {
    const char* text = dynamics_import.mp_owner_text ? dynamics_import.mp_owner_text(&d) : nullptr;
    return text ? text : "";
}

// Kinds 4 and 6 are named by their second name; kind 5, though also a gate in is_gate_location,
// takes the default path and its first name.
const char* location_name(const region_location& location) {
    switch (location.kind) {
        case 4:
        case 6: return connect_string(location.second_name);
        case 10: return msgtree_lookup("INFO_DEBRIS_FIELD");
        case 12: return "GASEOUS ANOMALY";
        default: return connect_string(location.name);
    }
}

// The first source that has a name wins, so the order of the tests is the naming priority: owner
// text of a client-owned object, player craft slot, shot, any other owner text, identification
// percent, class entry letter, custom name, crew name, location, probe slot and finally the class
// name. The slot designation, the shot text and the percent ignore with_prefix.
std::string compose_name(const object_core& o, bool with_prefix) {
    std::string text;
    const dynamic* d = o.as_dynamic();
    if (d) {
        const char* owner = owner_text(*d);
        // This must come before the player craft test, otherwise a client-owned craft would show
        // its slot designation instead of its owner. Objects without the flag get their owner text
        // only further down, after the slot name has had its chance.
        if (*owner && (o.flags & object_client_owned)) return with_prefix ? race_caste_prefix(o) + owner : owner;
        if (d->is_player_craft())
            if (const char* designation = d->craft_slot_name()) return designation;
    } else if (o.flags & object_is_shot) {
        return msgtree_lookup("INFO_LASER");
    }
    if (d) {
        const char* owner = owner_text(*d);
        if (*owner) return with_prefix ? race_caste_prefix(o) + owner : owner;
        // Until the sentinel is stored, the percentage stands in for the name and hides everything
        // below, custom and crew names included. With program_log set the real name is always
        // used.
        if (!program_log && d->identification != fully_identified) {
            char percent[16];
            std::snprintf(percent, sizeof percent, "%d%%", muldiv_sat(d->identification, 100, 0x7fffff));
            return percent;
        }
        // From here on every result starts with text. Objects that are not dynamic skip this
        // block, so their names carry no prefix even when one is asked for.
        if (with_prefix) text = race_caste_prefix(o);
        if (d->is_djp_class()) {
            const class_entry* entry = class_tree_from_handle(d->class_entry);
            const char* entry_name = entry && entry->name ? entry->name.get() : "";
            // The letter is the fourth character of the class entry's name, so an entry called
            // "ABCD" adds "D". The length test keeps the read inside shorter names, which get a
            // space instead.
            const char letter = std::strlen(entry_name) > 3 ? entry_name[3] : ' ';
            return text + class_display_name(o) + " " + letter;
        }
        std::string_view custom = block_text(d->custom_name);
        if (!custom.empty()) return text.append(custom);
        char crew[96];
        // person_name leaves the buffer empty for negative ids and for ids outside its ranges; the
        // name then falls through to the location, probe and class tests.
        const char* person = person_name(crew, sizeof crew, d->person_id);
        if (*person) return text + person;
    }
    if (const region_location* location = o.location_record()) return text + location_name(*location);
    if (d) {
        // A probe is recognised by resolving the handles in the probe slots of craft record 0 and
        // comparing pointers. The number shown is the slot plus one: item 197 in slot index 2
        // reads "MR ", the class name and " 3". Without a record the loop does not run and the
        // plain class name is used.
        const craft_record* carrier = craft_record_at(0);
        for (int i = 0; carrier && i < craft_probe_slots; ++i) {
            if (dynamic_resolve(carrier->probes[i].object) != d) continue;
            const int item = carrier->probes[i].item;
            const char* range = item == 196 ? "LR " : item == 197 ? "MR " : item == 198 ? "SR " : "";
            return text + range + class_display_name(o) + " " + std::to_string(i + 1);
        }
    }
    return text + class_display_name(o);
}

// The built-in roster, ids -1 to -33: portrait and display name.
struct roster_entry {
    const char* portrait;
    const char* name;
};
// The position in this table is the id: entry i belongs to id -(i + 1). Reordering or inserting
// entries would change what existing ids mean in roster_of and portrait_index, so new ones belong
// at the end, together with a larger roster_size.
constexpr roster_entry roster[roster_size] = {
    {"CREW_HALVERSEN.BMP", "Ilse Halversen"},  {"CREW_OKAFOR.BMP", "Tobi Okafor"},
    {"CREW_MARCHETTI.BMP", "Dario Marchetti"}, {"CREW_VANCE.BMP", "Rhea Vance"},
    {"CREW_TAKEDA.BMP", "Ren Takeda"},         {"CREW_BRANDT.BMP", "Jonas Brandt"},
    {"CREW_ESPINOZA.BMP", "Lucia Espinoza"},   {"CREW_NOVAK.BMP", "Petra Novak"},
    {"CREW_ADEYEMI.BMP", "Kola Adeyemi"},      {"CREW_LINDQVIST.BMP", "Sven Lindqvist"},
    {"CREW_SOKOLOVA.BMP", "Vera Sokolova"},    {"CREW_MERCER.BMP", "Owen Mercer"},
    {"CREW_PARK.BMP", "Min-ji Park"},          {"CREW_DUBOIS.BMP", "Anais Dubois"},
    {"CREW_KOWALSKI.BMP", "Marek Kowalski"},   {"CREW_FARROW.BMP", "Nell Farrow"},
    {"CREW_QUINTERO.BMP", "Hugo Quintero"},    {"CREW_ASHBY.BMP", "Cora Ashby"},
    {"CREW_RAINES.BMP", "Desmond Raines"},     {"PILOT.BMP", "Pilot"},
    {"MARINE_INFANTRY.BMP", "MI Marine"},      {"MARINE_EFORCE.BMP", "EF Marine"},
    {"MARINE_SFORCE.BMP", "SF Marine"},        {"MARINE_AFORCE.BMP", "AF Marine"},
    {"MARINE_RFORCE.BMP", "RF Marine"},        {"MARINE_ECORPS.BMP", "EC Marine"},
    {"MARINE_MCORPS.BMP", "MC Marine"},        {"FENGINEER.BMP", "Flight Engineer"},
    {"SENGINEER.BMP", "Sys Engineer"},         {"MEDIC.BMP", "Medic"},
    {"OFFICER_GUEST.BMP", "Guest"},            {"OFFICER_M.BMP", "Male Cmdr"},
    {"OFFICER_F.BMP", "Female Cmdr"},
};
// Id -1 maps to index 0 and -33 to index 32. Zero, positive ids and ids below the roster give
// null, which callers must test.
const roster_entry* roster_of(int id) { return id <= -1 && id >= -roster_size ? &roster[-id - 1] : nullptr; }

// The officer portraits with the commander's at their head (index 0).
constexpr const char* officer_portraits[9] = {"MCMDR.BMP",      "OFFICER_CE.BMP", "OFFICER_FLO.BMP",
                                              "OFFICER_CMO.BMP", "OFFICER_NO.BMP", "OFFICER_CO.BMP",
                                              "OFFICER_MO.BMP",  "OFFICER_RE.BMP", "OFFICER_TO.BMP"};
// Indexed by person id minus 9. The portraits and voice codes below and the pilot models in
// person_model_name use the same pilot order, so a change to one has to be made in all.
constexpr const char* pilot_call_signs[8] = {"Scorpion", "Nightwing", "Hellraiser", "Roamer",
                                             "Lace",     "Rogue",     "Shadow",     "Starfire"};
constexpr const char* pilot_portraits[8] = {"PILOT_SCORPION.BMP", "PILOT_NIGHTWING.BMP", "PILOT_HELLRAISER.BMP",
                                            "PILOT_ROAMER.BMP",   "PILOT_LACE.BMP",      "PILOT_ROGUE.BMP",
                                            "PILOT_SHADOW.BMP",   "PILOT_STARFIRE.BMP"};
// Indexed by pilot number 0-7, not by person id.
constexpr const char* pilot_voice_codes[8] = {"SC", "NI", "HE", "RO", "LA", "RG", "SH", "ST"};

// The corps code of the person of a slot (marine type 1-7), 0 for anyone else.
int corps_of(int id) {
    // dynamic_cast of a null pointer gives null, so an id without a person record ends up at 0
    // just like a person who is no marine.
    const auto* marine = dynamic_cast<const MARINE_CLASS*>(person_by_id(id));
    return marine ? marine->marine_type() : 0;
}

// Corps 2 has a null entry in both tables passed here. The switch has no case for it and sends it
// to index 0, so that null is never returned.
const char* by_corps(int corps, const char* const (&names)[8]) {
    // Index 0 is every corps without a picture of its own (infantry).
    switch (corps) {
        case 1: return names[1];
        case 3: return names[3];
        case 4: return names[4];
        case 5: return names[5];
        case 6: return names[6];
        case 7: return names[7];
        default: return names[0];
    }
}
constexpr const char* corps_portraits[8] = {"MARINE_INFANTRY.BMP", "MARINE_EFORCE.BMP", nullptr,
                                            "MARINE_SFORCE.BMP",   "MARINE_AFORCE.BMP", "MARINE_RFORCE.BMP",
                                            "MARINE_ECORPS.BMP",   "MARINE_MCORPS.BMP"};
constexpr const char* corps_models[8] = {"MARINE_INFANTRY.3D", "MARINE_EFORCE.3D", nullptr,
                                         "MARINE_SFORCE.3D",   "MARINE_AFORCE.3D", "MARINE_RFORCE.3D",
                                         "MARINE_ECORPS.3D",   "MARINE_MCORPS.3D"};

// A fixed-width text field of the player record, up to its first NUL.
template <size_t N>
std::string field_text(const char (&field)[N]) {
    // A field filled to its last byte has no NUL; strnlen then stops at N and the whole field is
    // taken.
    return {field, strnlen(field, N)};
}

}  // namespace

// --- object names -------------------------------------------------------------------------

const char* object_core::display_name(bool with_prefix) const {
    // The returned pointer stays good for three further calls; the fourth reuses the same buffer.
    // Callers that keep a name longer must copy it.
    char* out = name_buffers[next_name_buffer];
    next_name_buffer = (next_name_buffer + 1) % 4;
    // A prefix and an owner text together can pass the buffer: the name is
    // cut to fit rather than written past it.
    std::snprintf(out, display_name_size, "%s", compose_name(*this, with_prefix).c_str());
    return out;
}

// A null object gives an empty text here and in short_name, so both can be passed straight to a
// format call.
const char* full_name(const object_core* object) { return object ? object->display_name(true) : ""; }

const char* short_name(const object_core* object) { return object ? object->display_name(false) : ""; }

// Returns null for slots that carry no designation (16, 32, 48 and up, and negative ones), which
// makes compose_name go on to its other sources. The result lies in static storage that a later
// call overwrites; compose_name copies it at once.
const char* dynamic::craft_slot_name() const {
    static char designation[16];
    if (owner_slot == 0) {
        static std::string ship;
        // field_text returns a temporary, so the text is kept in a static string for its pointer
        // to outlive the call. An empty ship name falls back to the message text.
        ship = gamer ? field_text(gamer->asset_name) : std::string();
        return ship.empty() ? msgtree_lookup("RESTART_SHIPNAME") : ship.c_str();
    }
    const char* group = owner_slot >= 1 && owner_slot <= 15    ? "FC"
                        : owner_slot >= 17 && owner_slot <= 31 ? "SC"
                        : owner_slot >= 33 && owner_slot <= 47 ? "OC"
                                                               : nullptr;
    if (!group) return nullptr;
    // The remainder by 16 is the number within the group: slot 18 gives "SC-2" and slot 47 gives
    // "OC-15".
    std::snprintf(designation, sizeof designation, "%s-%d", group, owner_slot % 16);
    return designation;
}

// Not a pure query: it may write to the object. Null counts as 0 percent, and an object that is
// not dynamic as fully identified.
int identified_percent(object_core* object) {
    if (!object) return 0;
    dynamic* d = object->as_dynamic();
    if (!d) return 100;
    // Reaching 0x7fffff, or having class flag 0x200, makes identification final by storing the
    // sentinel. That is what lets compose_name show the real name from then on.
    if (d->identification > 0x7ffffe || (d->class_flags() & 0x200)) {
        d->identification = fully_identified;
        return 100;
    }
    return muldiv_sat(d->identification, 100, 0x7fffff);
}

uint32_t object_core::class_flags() const {
    // Locations have to be tried first: their class_index counts from the region's location base
    // and is not an index into the class list. Their flags are therefore chosen by kind.
    if (location_record()) {
        switch (location_kind()) {
            case 1: case 2: case 3: return 0x1082;
            case 4: case 5: case 6: return 0x100A;
            case 7: case 8: case 9: case 10: case 12: return 0x1003;
            default: return 0;
        }
    }
    if (class_index < 0 || size_t(class_index) >= object_class_list.size()) return 0;
    return uint32_t(object_class_list[size_t(class_index)].flags);
}

// --- location objects ---------------------------------------------------------------------

region_location* object_core::location_record() const {
    // class_index has two meanings: below the region's location_base it is an object class, from
    // there up a location. With a base of 5000, index 5003 is location 3. The test against the
    // base also keeps the subtraction from going negative before it becomes a size_t.
    const ::region* r = region_from_handle(region);
    if (!r || class_index < r->location_base) return nullptr;
    std::span<region_location> locations = region_locations(*r);
    const size_t index = size_t(class_index - r->location_base);
    return index < locations.size() ? &locations[index] : nullptr;
}

// The -1 for an object that is no location matches none of the kind tests below, so they need no
// null check of their own.
int object_core::location_kind() const {
    const region_location* location = location_record();
    return location ? location->kind : -1;
}

bool is_planetary_kind(int kind) { return kind >= 1 && kind <= 3; }

bool object_core::is_planetary_location() const { return is_planetary_kind(location_kind()); }

bool object_core::is_map_location() const {
    const int kind = location_kind();
    return is_planetary_kind(kind) || kind == 10 || kind == 12;
}

bool object_core::is_gate_location() const {
    const int kind = location_kind();
    return kind >= 4 && kind <= 6;
}

::region* object_core::location_linked_region() const {
    // Null has several causes: the object is no location, the location has no links, or the handle
    // of its first link does not resolve. Further links are ignored.
    const region_location* location = location_record();
    if (!location) return nullptr;
    std::span<const platform::handle32> links = location_links(*location);
    return links.empty() ? nullptr : region_from_handle(links[0]);
}

uint32_t object_core::location_map_colour() const {
    // The default also answers for objects that are not locations, whose kind is -1.
    switch (location_kind()) {
        case 1: return 0xFF00FF00u;
        case 2: return 0xFF7F7F7Fu;
        case 3: return 0xFFFFFF00u;
        case 10:
        case 12: return 0xFFFF0000u;
        default: return 0xFFFFFFFFu;
    }
}

// The reverse of location_linked_region: searches the loaded regions for the location whose first
// link is this surface. The result is numbered like class_index, so location 2 of a region with
// base 100 gives 102. Zero means that the region is no surface or that no loaded region links to
// it.
int region_planet_location_id(const region* r) {
    if (!region_is_surface(r)) return 0;
    int found = 0;
    for_each_loaded_region([&](::region& loaded) {
        // The callback cannot end the walk over the regions, so once a match is found the
        // remaining calls return at once and the first match stands.
        if (found) return;
        std::span<region_location> locations = region_locations(loaded);
        for (size_t i = 0; i < locations.size() && !found; ++i) {
            std::span<const platform::handle32> links = location_links(locations[i]);
            if (!links.empty() && region_from_handle(links[0]) == r) found = loaded.location_base + int(i);
        }
    });
    return found;
}

// --- ranks and careers ----------------------------------------------------------------------

const char* career_code(int career) {
    static constexpr const char* codes[10] = {"CMDR", "PSP", "EFP", "MIM", "EFM", "AFM", "RFM", "ECM", "MCM", "SFM"};
    return career >= 0 && career < 10 ? codes[career] : "";
}

// Career 0 uses the commander titles, 1 and 2 the pilot titles and 3-9 the marine titles. Career 2
// with rank 1 is "LIEUTENANT"; career 9 with rank 3 is "SERGEANT". Either value out of range gives
// an empty text.
const char* rank_title(int career, int rank) {
    static constexpr const char* commander[5] = {"CMDR", "FLT. CMDR", "STR. CMDR", "TAC. CMDR", "SUP. CMDR"};
    static constexpr const char* pilot[5] = {"ENSIGN", "LIEUTENANT", "MAJOR", "LT. CMDR", "CMDR"};
    static constexpr const char* marine[5] = {"PRIVATE", "LANCE CORP.", "CORPORAL", "SERGEANT", "CMD. SERGEANT"};
    if (career < 0 || career > 9 || rank < 0 || rank > 4) return "";
    if (career == 0) return commander[rank];
    return career <= 2 ? pilot[rank] : marine[rank];
}

const char* player_rank_title() { return gamer ? rank_title(gamer->career, gamer->rank) : ""; }

// --- crew texts -----------------------------------------------------------------------------

const char* external_caller_text = nullptr;

// Null when there is no player record or the id lies outside the personnel slots, which includes
// the negative roster ids.
PERSON_CLASS* person_by_id(int id) {
    // The record keeps the two pointer tables in slot order.
    return gamer && id >= 0 && id < personnel_slot_count ? gamer->person(id) : nullptr;
}

// Writes into the caller's buffer and returns it, cut to size. The buffer is emptied first, so an
// id without a name leaves an empty text rather than old contents.
const char* person_name(char* buffer, size_t size, int id) {
    if (!buffer || size == 0) return "";
    buffer[0] = '\0';
    if (id < 0) return buffer;
    // These ids have names of their own in the player record. Together with the numbered kinds
    // below they cover 0 to 236 without overlap, so the order of the kinds does not matter.
    if (id == 0 || (id >= 1 && id <= 16) || (id >= 117 && id <= 156)) {
        const char* own = gamer ? gamer->person_name(id) : "";
        std::snprintf(buffer, size, "%s", own ? own : "");
        return buffer;
    }
    struct numbered {
        int first, last;
        const char* key;
    };
    static constexpr numbered kinds[] = {{157, 196, "INFO_PRISONER"}, {197, 236, "INFO_INTRUDER"},
                                         {17, 36, "INFO_SE"},         {37, 56, "INFO_FE"},
                                         {57, 76, "INFO_MEDIC"},      {77, 116, "INFO_MARINE"}};
    for (const numbered& kind : kinds) {
        if (id >= kind.first && id <= kind.last) {
            // Numbers start at 1 within each range: id 160 is prisoner 160 - 157 + 1 = 4.
            std::snprintf(buffer, size, "%s #%d", msgtree_lookup(kind.key), id - kind.first + 1);
            break;
        }
    }
    return buffer;
}

// Unlike person_name, this also serves the negative roster ids. Crew ids from 17 up and ids below
// the roster are treated as external callers.
const char* person_call_sign(int id) {
    if (id == 0) {
        static std::string player;
        // Kept in a static string so that the pointer survives the return; the next call for id 0
        // replaces it.
        player = gamer ? field_text(gamer->name) : std::string();
        return player.c_str();
    }
    if (id >= 1 && id <= 8) return officer_title(id);
    if (id >= 9 && id <= 16) return pilot_call_signs[id - 9];
    if (const roster_entry* entry = roster_of(id)) return entry->name;
    // While external_caller_text is set, it replaces the standard text for every id that reaches
    // this point.
    return external_caller_text ? external_caller_text : msgtree_lookup("INFO_EXTERNAL");
}

const char* pilot_voice_code(int pilot) { return pilot >= 0 && pilot < 8 ? pilot_voice_codes[pilot] : ""; }

const char* person_portrait(int id) {
    // Only a process without the game view has no pictures: the
    // single-player program keeps the dedicated-server switch set.
    if (!in_game) return nullptr;
    // A negative id below the roster has no picture, so callers have to accept null from here as
    // well.
    if (id < 0) {
        const roster_entry* entry = roster_of(id);
        return entry ? entry->portrait : nullptr;
    }
    if (id == 0) return "MOTHER.BMP";
    // The id is the index as it stands, because the commander's portrait fills index 0. That entry
    // is not reached from here, since id 0 has already returned.
    if (id <= 8) return officer_portraits[id];
    if (id <= 16) return pilot_portraits[id - 9];
    if (id >= 57 && id <= 76) return "MEDIC.BMP";
    if (id >= 17 && id <= 36) return "SENGINEER.BMP";
    if (id >= 37 && id <= 56) return "FENGINEER.BMP";
    // corps_of gives 0 for anyone who is not a marine, so the remaining ids that are no marines
    // get the infantry picture.
    return by_corps(corps_of(id), corps_portraits);
}

// Turns a portrait file name back into an id: 0 for the commander, 1-8 officers, 9-16 pilots,
// negative for the roster. It does not undo person_portrait for numbered crew: id 60 has
// "MEDIC.BMP", which comes back as roster id -30. An unknown or null name also gives 0.
int portrait_index(const char* file_name) {
    if (!file_name) return 0;
    if (platform::equal_nocase(file_name, "FCMDR.BMP") || platform::equal_nocase(file_name, "MCMDR.BMP")) return 0;
    constexpr std::string_view player_image = "PLAYER_IMG";
    // Only the beginning is compared, so any file name starting with PLAYER_IMG counts as the
    // player's. The length test comes first because the view takes that many characters from the
    // name.
    if (std::strlen(file_name) >= player_image.size() &&
        platform::equal_nocase(std::string_view(file_name, player_image.size()), player_image))
        return 0;
    for (int i = 0; i < 9; ++i)
        if (platform::equal_nocase(file_name, officer_portraits[i])) return i;
    for (int i = 0; i < 8; ++i)
        if (platform::equal_nocase(file_name, pilot_portraits[i])) return 9 + i;
    for (int i = 0; i < roster_size; ++i)
        if (platform::equal_nocase(file_name, roster[i].portrait)) return -(i + 1);
    return 0;
}

const char* person_model_name(int id) {
    // This table starts with the officer of id 1 and is read at id - 1, whereas officer_portraits
    // has the commander in front and is read at id.
    static constexpr const char* officers[8] = {"OFFICER_CE.3D", "OFFICER_FO.3D", "OFFICER_CMO.3D", "OFFICER_NO.3D",
                                                "OFFICER_CO.3D", "OFFICER_MO.3D", "OFFICER_RE.3D",  "OFFICER_TO.3D"};
    static constexpr const char* pilots[8] = {"PILOT_SCORPION.3D", "PILOT_NIGHTWING.3D", "PILOT_HELLRAISER.3D",
                                              "PILOT_ROAMER.3D",   "PILOT_LACE.3D",      "PILOT_ROGUE.3D",
                                              "PILOT_SHADOW.3D",   "PILOT_STARFIRE.3D"};
    if (id == 0) {
        static std::string model;
        // The static string holds the text behind the returned pointer until the next call for id
        // 0. Without a player record the model name is empty, not null.
        model = gamer ? field_text(gamer->self_model) : std::string();
        return model.c_str();
    }
    if (id >= 1 && id <= 8) return officers[id - 1];
    if (id >= 9 && id <= 16) return pilots[id - 9];
    if (id >= 17 && id <= 36) return "CREW_SENGINEER.3D";
    if (id >= 37 && id <= 56) return "CREW_FENGINEER.3D";
    if (id >= 57 && id <= 76) return "CREW_MEDIC.3D";
    if (is_marine_id(id)) return by_corps(corps_of(id), corps_models);
    if (id >= 117 && id <= 236) return "OFFICER_GUEST.3D";
    // Reached by negative ids and by ids above 236 that are not marines, so the function never
    // returns null for them.
    return "OFFICER_M.3D";
}

uint16_t person_icon_code(int id) {
    // Marine corps 1, 3-7; index 0 every other corps.
    static constexpr uint16_t corps_icons[8] = {0x100A, 0x1009, 0, 0x100B, 0x100C, 0x100D, 0x100E, 0x100F};
    if (id == 0) {
        // Careers and corps are numbered differently, so corps_icons cannot be indexed by career:
        // career 9 has the icon of corps 3, and career 5 that of corps 4. Without a player record
        // the -1 selects the default, the same icon as the officers.
        switch (gamer ? gamer->career : -1) {
            case 1: case 2: return 0x1008;
            case 3: return 0x100A;
            case 4: return 0x1009;
            case 5: return 0x100C;
            case 6: return 0x100D;
            case 7: return 0x100E;
            case 8: return 0x100F;
            case 9: return 0x100B;
            default: return 0x1007;
        }
    }
    if (id >= 1 && id <= 8) return 0x1007;
    if (id >= 9 && id <= 16) return 0x1008;
    if (id >= 17 && id <= 36) return 0x1010;
    if (id >= 37 && id <= 56) return 0x1011;
    if (id >= 57 && id <= 76) return 0x1015;
    if (is_marine_id(id)) {
        const int corps = corps_of(id);
        // Corps 2 has a zero in the table, which would read as no icon; the range test gives it
        // the infantry icon instead.
        return corps == 1 || (corps >= 3 && corps <= 7) ? corps_icons[corps] : corps_icons[0];
    }
    if (id >= 117 && id <= 156) return 0x1012;
    if (id >= 157 && id <= 196) return 0x1013;
    if (id >= 197 && id <= 236) return 0x1014;
    return 0;
}

// Returns a person id, with 0 meaning no copilot. Slot 3 asks the player record for craft index 2;
// an answer of 4 becomes id 13, the pilot with the call sign "Lace".
int player_copilot_id() {
    const dynamic* craft = dynamics_player_craft();
    if (!gamer || !craft || craft->owner_slot < 1 || craft->owner_slot > 16) return 0;
    const int copilot = gamer->fc_copilot_aboard(craft->owner_slot - 1);
    return copilot >= 0 && copilot < 8 ? copilot + 9 : 0;
}

// The id test comes first, so the person record is looked up only for marine ids.
bool is_sforce_marine_id(int id) { return is_marine_id(id) && corps_of(id) == 3; }

// --- other texts ----------------------------------------------------------------------------

const char* probe_state_text(int slot) {
    const craft_record* carrier = craft_record_at(0);
    // A missing carrier record or a slot out of range becomes state -1, which selects the default
    // text along with any unknown state.
    const int state = carrier && slot >= 0 && slot < craft_probe_slots ? carrier->probes[slot].state : -1;
    static constexpr const char* keys[4] = {"INFO_PS_NON", "INFO_PS_RDY", "INFO_PS_NAV", "INFO_PS_ORB"};
    return msgtree_lookup(state >= 0 && state < 4 ? keys[state] : "INFO_PS_DEF");
}

const char* probe_slot_text(char* buffer, size_t size, int slot) {
    if (!buffer || size == 0) return "";
    const craft_record* carrier = craft_record_at(0);
    // 9999 matches none of the three probe items, so a missing record or a bad slot gives a text
    // without a range. The slot number is shown counted from 1.
    const int item = carrier && slot >= 0 && slot < craft_probe_slots ? carrier->probes[slot].item : 9999;
    const char* range = item == 196 ? msgtree_lookup("INFO_SPLR")
                        : item == 197 ? msgtree_lookup("INFO_SPMR")
                        : item == 198 ? msgtree_lookup("INFO_SPSR")
                                      : "";
    std::snprintf(buffer, size, "%s %d %s", msgtree_lookup("INFO_PROBE"), slot + 1, range);
    return buffer;
}

const char* store_item_text(int item) {
    if (item == 196) return msgtree_lookup("INFO_PLR");
    if (item == 197) return msgtree_lookup("INFO_PMR");
    if (item == 198) return msgtree_lookup("INFO_PSR");
    // Only these item numbers are looked up by row. An item outside them, or one without a row,
    // gives the INFO_NONE text. The name sits in a static string, so the next lookup of this kind
    // overwrites it.
    if ((item >= 257 && item <= 415) || item == 438) {
        if (const item_entry* row = item_row(item)) {
            static std::string name;
            name = field_text(row->name);
            return name.c_str();
        }
    }
    return msgtree_lookup("INFO_NONE");
}

const char* time_compression_text() {
    static constexpr const char* faster[6] = {"x1", "x2", "x4", "x8", "x16", "x32"};
    static constexpr const char* slower[3] = {"/2", "/4", "/8"};
    // Settings from 0 up are powers of two, so 3 reads "x8". Negative ones count the halvings: -2
    // picks index 1, "/4". Other settings give an empty text.
    const int setting = dynamics_game_clock().time_compression;
    if (setting >= 0 && setting <= 5) return faster[setting];
    if (setting >= -3 && setting <= -1) return slower[-setting - 1];
    return "";
}

// The sources are tried in order: the player record unless this is a dedicated server, then the
// optional clock hook, then the world clock, whose milliseconds are divided down to minutes.
int32_t game_clock_minutes() {
    if (!dedicated_server && gamer) return gamer->clock_minutes;
    if (dynamics_import.game_clock) return dynamics_import.game_clock().minute_counter;
    return dynamics_world_clock() / 60000;
}

const char* game_time_text(char* buffer, size_t size) {
    if (!buffer || size == 0) return "";
    const game_clock_reading clock = dynamics_game_clock();
    // The clock counts down the milliseconds left in the minute, so 15500 left gives 44500 / 1000
    // = second 44. With 0 left the result would be 60, which the clamp below holds at 59.
    int second = (60000 - clock.minute_ms_left) / 1000;
    second = second < 0 ? 0 : second > 59 ? 59 : second;
    // The house calendar of every game date (UTC, from 01/01/3000).
    std::snprintf(buffer, size, "%s:%02d", format_game_date(game_clock_minutes()), second);
    if (clock.blink) {
        // Blanks the first two colons in the finished text, so the colons flash while the length
        // and the digits stay the same.
        int blanked = 0;
        for (char* c = buffer; *c && blanked < 2; ++c)
            if (*c == ':') *c = ' ', ++blanked;
    }
    return buffer;
}
