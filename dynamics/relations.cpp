// Relations between objects (module "Alliance"): the explicit relation list
// of an object first, then the filters on surrendered, restricted, towed and
// rebuilding objects, then the race and caste tables of the game data.
#include "dynamics/relations.h"

#include "dynamics/handles.h"
#include "dynamics/object.h"
#include "gamedata/gamedata.h"

using platform::handle32;

relation_node* relation_from_handle(handle32 h) {
    std::span<uint8_t> bytes = block_bytes(h);
    if (bytes.size() != sizeof(relation_node)) return nullptr;
    return reinterpret_cast<relation_node*>(bytes.data());
}

namespace {

relation_node* find_link(handle32 list, const object_head* other) {
    for (relation_node* link = relation_from_handle(list); link; link = relation_from_handle(link->next))
        if (head_resolve(link->object) == other) return link;
    return nullptr;
}

// Pushes a new link {other, hostile, 0, 0} at the front of the list.
relation_node* push_link(handle32& list, const object_head* other, bool hostile) {
    handle32 h = block_alloc(sizeof(relation_node), "Alliance", __LINE__);
    relation_node* link = relation_from_handle(h);
    if (!link) return nullptr;
    link->next = list;
    link->object = head_handle(other);
    link->hostile = hostile ? 1 : 0;
    list = h;
    return link;
}

bool surrendered_bit(const dynamic& object) { return (object.surrendered & 1) != 0; }

// The filters both tests apply to a full other object: true when the other
// may not be treated as an enemy or a friend at all.
bool other_is_protected(const dynamic& self, const dynamic& other, bool force) {
    if (other.relation_filter && !self.is_player_craft()) return true;
    if (!force && surrendered_bit(other)) return true;
    if (dynamic_resolve(other.towed_by)) return true;
    return other.rebuild_countdown != 0;
}

}  // namespace

bool dynamic::is_player_craft() const { return owner_slot >= 0; }

relation_node* dynamic::find_relation(const object_core* other) const { return find_link(relations, other); }

bool dynamic::is_hostile_to(int other_race, int other_caste) const {
    return alliance_is_hostile_to(race, caste, other_race, other_caste);
}

bool dynamic::is_friendly_to(int other_race, int other_caste) const {
    return alliance_is_friendly_to(race, caste, other_race, other_caste);
}

bool dynamic::is_enemy(const object_core* other, bool force) const {
    if (!other || rebuild_countdown != 0) return false;
    if (const relation_node* link = find_relation(other); link && link->hostile) return true;
    if (surrendered_bit(*this)) return false;
    if (const dynamic* full = other->as_dynamic(); full && other_is_protected(*this, *full, force)) return false;
    return is_hostile_to(other->race, other->caste);
}

bool dynamic::is_friend(const object_core* other) const {
    if (!other || rebuild_countdown != 0 || surrendered_bit(*this)) return false;
    if (const relation_node* link = find_relation(other); link && link->hostile) return false;
    if (const dynamic* full = other->as_dynamic(); full && other_is_protected(*this, *full, false)) return false;
    return is_friendly_to(other->race, other->caste);
}

relation_node* dynamic::add_relation(object_core* other_object, bool hostile) {
    dynamic* other = other_object ? other_object->as_dynamic() : nullptr;
    if (!other) return nullptr;
    if (!find_link(other->relations, this)) push_link(other->relations, this, hostile);
    if (relation_node* link = find_link(relations, other)) {
        if (hostile) link->hostile = 1;
        return link;
    }
    return push_link(relations, other, hostile);
}

void dynamic::free_relations() {
    while (relations) {
        relation_node* link = relation_from_handle(relations);
        handle32 next = link ? link->next : handle32{};
        block_free(relations);
        relations = next;
    }
}
