// The planet zone, site and portal menus (see zone_menus.h).
#include "command/zone_menus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "command/hotspot_dispatch.h"
#include "command/menu_protocol.h"
#include "command/pending_order.h"
#include "command/radio.h"
#include "command/tacops.h"
#include "command/target_menus.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "world/world.h"

// Runs two menu chains over the current planet, both passing through the choice of an owner, a
// race and caste pair. For the zoom order the chain goes on through zones and sites, moves the map
// along and ends in the list of objects around the site. For the portal order it goes through
// zones, sites and portals and ends by transporting the player; that chain starts at the
// destination menu, which also offers the portals nearby. Each menu leaves its pick in the
// variables below for the next one to read, so they must be opened in order.
int menu_zone_race = 0;
int menu_zone_caste = 0;
// Points into the planet's own zone list and is not owned here; menu_zone_site is borrowed in the
// same way.
ded2MZone* menu_zone_mzone = nullptr;
ded2Site* menu_zone_site = nullptr;
// Portals of the picked site, of which only the first menu_portal_count are valid. Those around
// the player are held apart in portal_positions, so neither menu overwrites the other's.
std::array<vec3d, menu_portal_capacity> menu_portals{};
int menu_portal_count = 0;
// An index into menu_portals, or -1 when no portal is near enough or there is no player craft.
int menu_portal_nearest = -1;
std::array<vec3d, menu_portal_capacity> portal_positions{};
int portal_count = 0;

namespace {

menu_action_table regions_table, view_zones_table, view_sites_table, portal_zones_table, portal_sites_table,
    portal_list_table, destination_table, local_table;

const ded2Planet* planet() { return ded2CurrentPlanet; }

struct owner {
    int race = 0, caste = 0;
    bool operator==(const owner&) const = default;
};

// Names are turned into indices so that owners can be compared and kept as two numbers.
owner owner_of(const ded2Region& r) { return {race_index_by_name(r.race), caste_index_by_name(r.caste)}; }

// A zone belongs to the picked owner through its terrain region; a zone
// outside every region has none.
bool zone_of_picked_owner(const ded2MZone& z) {
    return z.region && owner_of(*z.region) == owner{menu_zone_race, menu_zone_caste};
}

// The distinct owners in the order of the planet's region list.
std::vector<owner> planet_owners() {
    std::vector<owner> out;
    if (!planet()) return out;
    for (const ded2Region* r = planet()->regions; r; r = r->next) {
        const owner o = owner_of(*r);
        if (std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
    }
    return out;
}

// The picked owner's zones, in the planet's order.
std::vector<ded2MZone*> owner_zones() {
    std::vector<ded2MZone*> out;
    if (!planet()) return out;
    for (ded2MZone* z = planet()->mzones; z; z = z->next)
        if (zone_of_picked_owner(*z)) out.push_back(z);
    return out;
}

std::string site_type_name(const ded2Site* s) { return s && s->scene ? popup_text_plain(s->scene->name) : ""; }

// Letters a-z after the title become capitals, so the engine sorts the
// rows as they are shown.
void upper_rows(std::string& text, size_t title_end) {
    // Starting at title_end leaves the title's own letters as the message has them.
    for (size_t i = title_end; i < text.size(); ++i) text[i] = platform::upper_ascii(text[i]);
}

popup_menu* open_centred(popup_menu_handler handler, menu_action_table& table, const std::string& text) {
    popup_menu* m = menu_build(handler, table, text);
    m->center(false, false);
    return m;
}

// The portal chain's menus begin with a row of their own that only closes
// the chain, so the title keys they share with the viewing chain carry no
// rows and entries count from row 2 in every portal menu.
std::string portal_title(const char* key) { return std::string(msgtree_lookup(key)) + msgtree_lookup("FP_DJP_CLOSE"); }

// Ends the portal chain, both from a close row and after a transfer, and marks the mouse click as
// consumed.
popup_menu* close_consumed() {
    mouse_click_consumed = 1;
    return menu_done();
}

// The player's craft and what it targets, for the transporter.
object_core* player_target(dynamic& player) {
    if (const craft_record* record = craft_record_of(&player))
        return static_cast<object_core*>(head_resolve(record->craft_target));
    return static_cast<object_core*>(head_resolve(player.target));
}

void transport_player(const vec3d& to) {
    dynamic* player = dynamics_player_craft();
    // Without a player craft nothing is moved, though the menus still close.
    if (player) transport_to(*player, player_target(*player), to);
}

// A portal menu's rows and actions: the close row (action 0) is the key's
// or the chain's own; then one row per portal but the nearest, acting as
// its index + 1.
void add_portal_rows(std::string& text, std::vector<int>& actions, int count, int nearest, const char* label) {
    // Replaces whatever an earlier menu left, then sets row 1. With three portals and the nearest
    // at index 1 the rows read 1 and 3 and the actions are 0, 1, 3, so row 3 leads to index 2. A
    // nearest of -1 leaves no portal out.
    actions.assign(1, 0);
    for (int i = 0; i < count; ++i) {
        if (i == nearest) continue;
        char row[96];
        std::snprintf(row, sizeof row, "|%s %d", label, i + 1);
        text += row;
        actions.push_back(i + 1);
    }
}

}  // namespace

// The limit shrinks to each closer portal found. If it starts above 40, distances of 40, 25 and 30
// pick index 0, then 1, and the third fails against 25. The result is -1 when no portal lies
// within the starting limit.
int menu_nearest_portal(const vec3d* portals, int count, const vec3d& from) {
    int nearest = -1;
    float limit = menu_portal_near_limit;
    for (int i = 0; i < count; ++i) {
        const vec3d d = vec3d_sub(portals[i], from);
        if (!d.shorter_than(limit)) continue;
        nearest = i;
        limit = vec3d_length(d);
    }
    return nearest;
}

// The owners are worked out on both calls, so the picked row is checked against the planet as it
// is now.
popup_menu* menu_planet_regions(popup_menu* menu, int row) {
    const std::vector<owner> owners = planet_owners();
    if (!menu) {
        std::string text = msgtree_lookup("FP_DJP_REGION");
        for (const owner& o : owners)
            text += std::string("|") + popup_text_plain(race_code(o.race)) + "/" + popup_text_plain(caste_code(o.caste)) + "@";
        return menu_build(menu_planet_regions, regions_table, text, true);
    }
    if (row < 1 || size_t(row) > owners.size()) return menu;
    menu_zone_race = owners[size_t(row) - 1].race;
    menu_zone_caste = owners[size_t(row) - 1].caste;
    // The order code decides which chain goes on. Under any other code the owner is stored but the
    // menu just stays.
    if (menu_order_code == order_zoom_to_code) return menu_open_child(menu, menu_view_mzones);
    if (menu_order_code == order_portal_zone_code) return menu_open_child(menu, menu_portal_mzones);
    return menu;
}

// Lists the picked owner's zones; a pick turns the map to the zone and opens its sites.
popup_menu* menu_view_mzones(popup_menu* menu, int row) {
    if (!menu) {
        std::string text = msgtree_lookup("FP_DJP_MZONE");
        const size_t title_end = text.size();
        for (const ded2MZone* z : owner_zones()) text += std::string("|") + popup_text_plain(z->name) + "@";
        upper_rows(text, title_end);
        popup_menu* m = menu_build(menu_view_mzones, view_zones_table, text, true);
        // A planet may have hundreds of zones: the list scrolls only where
        // the screen ends.
        if (!m->scrollable) m->visible_rows = 999;
        return m;
    }
    // Two bounds apply. With ten zones on the planet, three of them the owner's, row 12 leaves the
    // menu open, row 5 closes the menus and row 2 picks the owner's second zone.
    int planet_zones = 0;
    for (const ded2MZone* z = planet() ? planet()->mzones : nullptr; z; z = z->next) ++planet_zones;
    if (row < 1 || row > planet_zones) return menu;
    const std::vector<ded2MZone*> zones = owner_zones();
    if (size_t(row) > zones.size()) return menu_done();
    // Must be set before the child opens, because menu_view_sites takes its zone from here.
    menu_zone_mzone = zones[size_t(row) - 1];
    tacops_focus_mzone(menu_zone_mzone, false);
    return menu_open_child(menu, menu_view_sites);
}

// Lists the zone's sites by type and owner. A pick sets up everything category 14 needs (centre,
// radius, region) and then opens the class menu on it.
popup_menu* menu_view_sites(popup_menu* menu, int row) {
    ded2MZone* zone = planet() ? menu_zone_mzone : nullptr;
    const int count = ded2MZoneSiteCount(zone);
    if (!menu) {
        std::string text = msgtree_lookup("FP_DJP_SCENE2");
        const size_t title_end = text.size();
        for (int i = 0; i < count; ++i) {
            const ded2Site* s = ded2MZoneSite(zone, i);
            // The tab parts the site type from its owner, shown as [race/caste], or [race] when
            // the site names no caste; a site without a race has an empty second part.
            text += "|" + site_type_name(s) + "\t";
            if (s && s->race[0]) {
                text += "[" + popup_text_plain(race_code(race_index_by_name(s->race)));
                if (s->caste[0]) text += "/" + popup_text_plain(caste_code(caste_index_by_name(s->caste)));
                text += "]";
            }
            text += "@";
        }
        upper_rows(text, title_end);
        return menu_build(menu_view_sites, view_sites_table, text, true);
    }
    if (row < 1) return menu;
    ded2Site* site = row <= count ? ded2MZoneSite(zone, row - 1) : nullptr;
    if (!site) return menu_done();
    menu_zone_site = site;
    // The site's rectangle around its centre; the map's X takes the scene's
    // x extents and its Y the z extents, as the map draws and focuses sites,
    // so the circle lies over the drawn box.
    double x1 = 0, z1 = 0, x2 = 0, z2 = 0;
    // A site without a scene keeps zeros, which gives a radius of 0 around the site's own
    // position.
    if (const ded2Scene* s = site->scene) x1 = s->x1, z1 = s->z1, x2 = s->x2, z2 = s->z2;
    const double cx = (x1 + x2) / 2, cz = (z1 + z2) / 2;
    double radius = 0;
    // The farthest corner sets the radius, so the circle encloses the whole rectangle: extents of
    // -30 to 30 and -40 to 40 give 50.
    for (const double x : {x1, x2})
        for (const double z : {z1, z2}) radius = std::max(radius, std::hypot(x - cx, z - cz));
    menu_zone_radius = radius;
    const double half = planet_half(*planet());
    // The map's X runs against the site's z and its Y along the site's x. With half 1000, a site
    // at x 300, z 200 and a scene centre of 10, 5, the result is (810, -695, 0).
    menu_zone_centre = vec3d(half - site->z + cx, site->x - half + cz, 0);
    tacops_focus_site(site);
    menu_target_category = 14;
    // The class menu takes its contacts from menu_region, so it has to be the region the map
    // shows.
    menu_region = tacops_region;
    // A waiting preset would be taken as the pick as soon as the class menu opened.
    menu_order_preset = nullptr;
    tacops_draw(0);
    return menu_open_child(menu, menu_object_class_targets);
}

// Portal counterpart of menu_view_mzones: it leaves the map alone, and row 1 closes, so row 2 is
// the first zone.
popup_menu* menu_portal_mzones(popup_menu* menu, int row) {
    if (!menu) {
        std::string text = portal_title("FP_DJP_MZONE");
        for (const ded2MZone* z : owner_zones()) text += std::string("|") + popup_text_plain(z->name);
        return open_centred(menu_portal_mzones, portal_zones_table, text);
    }
    if (row == 1) return close_consumed();
    const std::vector<ded2MZone*> zones = owner_zones();
    // The test for rows below 2 must come first, since the unsigned subtraction would wrap for
    // them.
    if (row < 2 || size_t(row) - 2 >= zones.size()) return menu;
    menu_zone_mzone = zones[size_t(row) - 2];
    return menu_open_child(menu, menu_portal_sites);
}

popup_menu* menu_portal_sites(popup_menu* menu, int row) {
    ded2MZone* zone = planet() ? menu_zone_mzone : nullptr;
    const int count = ded2MZoneSiteCount(zone);
    if (!menu) {
        std::string text = portal_title("FP_DJP_SCENE");
        for (int i = 0; i < count; ++i) text += "|" + site_type_name(ded2MZoneSite(zone, i)) + "@";
        return open_centred(menu_portal_sites, portal_sites_table, text);
    }
    if (row == 1) return close_consumed();
    if (row < 2 || row - 2 >= count) return menu;
    ded2Site* site = ded2MZoneSite(zone, row - 2);
    if (!site) return menu_done();
    menu_zone_site = site;
    // A site without portals opens nothing; this menu stays.
    popup_menu* list = menu_portal_list(nullptr, 0);
    if (list) menu->child = list;
    return menu;
}

// Fills menu_portals when it opens, so the site must be picked before. No planet or no portals
// gives null instead of a menu.
popup_menu* menu_portal_list(popup_menu* menu, int row) {
    if (!menu) {
        menu_portal_count = 0;
        if (planet()) ded2_site_portals(menu_zone_site, menu_portal_count, menu_portals.data());
        // Keeps the count within the array for the loops and picks that follow.
        menu_portal_count = std::clamp(menu_portal_count, 0, menu_portal_capacity);
        if (menu_portal_count == 0) return nullptr;
        const dynamic* player = dynamics_player_craft();
        // The portal the player stands nearest to gets no row, as it is no destination.
        menu_portal_nearest =
            player ? menu_nearest_portal(menu_portals.data(), menu_portal_count, player->position) : -1;
        std::string text = portal_title("FP_DJP_AVAILABLE_PORTALS");
        add_portal_rows(text, portal_list_table.actions, menu_portal_count, menu_portal_nearest,
                        msgtree_lookup("FP_DJP_PORTAL_ID"));
        popup_menu* m = popup_menu_new(popup_menu_upper);
        popup_menu_open(&portal_list_table.result, m, text.c_str(), menu_anchor_x, menu_anchor_y, true, false);
        m->handler = menu_portal_list;
        m->center(false, false);
        return m;
    }
    if (row == 1) return close_consumed();
    if (row < 2 || row > 1 + menu_portal_capacity) return menu;
    // The row cannot serve as the index, because the portal left out shifts the rows after it; the
    // stored action gives the index plus one.
    const int entry = portal_list_table.action(row);
    if (entry < 1 || entry > menu_portal_count) return menu;
    transport_player(menu_portals[size_t(entry) - 1]);
    return close_consumed();
}

// Entry to the portal chain. While the player's craft has a wait left, a radio message is posted
// in its place and nothing opens.
void menu_open_portal_destination() {
    const dynamic* player = dynamics_player_craft();
    const int32_t wait = player ? player->station_wait : 0;
    if (wait != 0) {
        std::string text;
        // The number shown is the whole 60000s plus one: a wait of 125000 shows 3 and one of 60000
        // shows 2. Shorter waits use a message without a number.
        if (wait >= 60000)
            text = std::string(msgtree_lookup("FP_STATION_WAIT2")) + " " + std::to_string(wait / 60000 + 1);
        else
            text = msgtree_lookup("FP_STATION_WAIT1");
        radio_message_post(0, text.c_str(), "BEEP01.WAV", nullptr, 1000, 15, 4);
        return;
    }
    // menu_planet_regions reads this code later to go on to the portal zones and not to the
    // viewing ones.
    menu_order_code = order_portal_zone_code;
    popup_menu_close_all();
    menu_portal_destination(nullptr, 0);
}

namespace {
// Opens in the middle of the screen, not at the menu anchor, and leaves table.actions untouched: a
// caller that looks actions up must fill them itself.
popup_menu* open_screen_centred(popup_menu_handler handler, menu_action_table& table, const std::string& text) {
    popup_menu* m = popup_menu_new(popup_menu_upper);
    popup_menu_open(&table.result, m, text.c_str(), scene_screen_width() / 2, scene_screen_height() / 2, true, false);
    m->handler = handler;
    m->center(false, false);
    return m;
}
}  // namespace

// Acts on the row number directly, so the order of the rows in FP_DJP_DESTINATION is fixed: close,
// local portals, another region.
popup_menu* menu_portal_destination(popup_menu* menu, int row) {
    if (!menu) return open_screen_centred(menu_portal_destination, destination_table, msgtree_lookup("FP_DJP_DESTINATION"));
    switch (row) {
        case 1: return close_consumed();
        case 2: {
            // Fewer than two portals around give no menu; this one stays.
            popup_menu* local = menu_local_portals(nullptr, 0);
            if (local) menu->child = local;
            return menu;
        }
        case 3: return menu_open_child(menu, menu_planet_regions);
        default: return menu;
    }
}

// Offers the portals around the player. Positions are taken when the menu opens and a pick uses
// those stored ones, even if the player has moved since.
popup_menu* menu_local_portals(popup_menu* menu, int row) {
    if (!menu) {
        portal_count = 0;
        const dynamic* player = dynamics_player_craft();
        if (!player) return nullptr;
        planet_site_portals(player->position, portal_count, portal_positions.data());
        portal_count = std::clamp(portal_count, 0, menu_portal_capacity);
        // A single portal would normally be the nearest one and be left out, leaving nothing to
        // choose. With two and the nearest at index 0, one row remains, "Portal 2", acting as 2.
        if (portal_count < 2) return nullptr;
        const int nearest = menu_nearest_portal(portal_positions.data(), portal_count, player->position);
        std::string text = msgtree_lookup("FP_DJP_LOCAL_PORTALS");
        add_portal_rows(text, local_table.actions, portal_count, nearest, "Portal");
        return open_screen_centred(menu_local_portals, local_table, text);
    }
    if (row == 1) return close_consumed();
    if (row < 2 || row > 1 + menu_portal_capacity) return menu;
    const int entry = local_table.action(row);
    if (entry < 1 || entry > portal_count) return menu;
    transport_player(portal_positions[size_t(entry) - 1]);
    return close_consumed();
}

// Forgets all picks and portals. The zone and site pointers lead into planet data, so they must
// not be kept once that data goes away.
void zone_menus_reset() {
    menu_zone_race = menu_zone_caste = 0;
    menu_zone_mzone = nullptr;
    menu_zone_site = nullptr;
    menu_portals = {};
    menu_portal_count = 0;
    menu_portal_nearest = -1;
    portal_positions = {};
    portal_count = 0;
}
