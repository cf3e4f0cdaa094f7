// The visitor lists: adding, removing, freeing, saving and loading.
#include "world/visitors.h"

#include <new>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"
#include "player/player.h"

// Three singly linked lists pair the script id of a person brought aboard with the crew slot that
// gamer gave them. Adding a visitor asks gamer for a free slot and pushes a node at the head;
// removing one unlinks the node and gives the slot back through the release hook or by vacating
// the person. Freeing or replacing a list drops its nodes and leaves the crew slots alone. Loading
// reads and checks the whole record before it touches a list.
visitor_node* visitor_guests = nullptr;
visitor_node* visitor_prisoners = nullptr;
visitor_node* visitor_intruders = nullptr;
void (*visitor_release_slot)(int type, int crew_slot) = nullptr;

namespace {

// Guest slots run from 117 to 156 (117 + 40 - 1).
constexpr int first_guest_slot = 117;
constexpr int guest_slots = 40;
constexpr int no_slot = 255;

visitor_node** list_head(int type) {
    switch (type) {
        case visitor_guest: return &visitor_guests;
        case visitor_prisoner: return &visitor_prisoners;
        case visitor_intruder: return &visitor_intruders;
        default: return nullptr;
    }
}

// Moves the head on before deleting, so the list ends as null and no freed link is read.
void free_list(visitor_node*& head) {
    while (visitor_node* node = head) {
        head = node->next;
        delete node;
    }
}

// A filled hook replaces the default entirely. Without a hook, a missing player object or an empty
// slot means nothing is done.
void release_slot(int type, int crew_slot) {
    if (visitor_release_slot) {
        visitor_release_slot(type, crew_slot);
        return;
    }
    if (PERSON_CLASS* p = gamer ? gamer->person(crew_slot) : nullptr) p->vacate();
}

// A slot that is empty or holds another kind of person fails the cast and is passed over.
bool guest_name_aboard(const char* name) {
    if (!gamer || !name || !*name) return false;
    for (int i = 0; i < guest_slots; ++i) {
        const GUEST_CLASS* guest = dynamic_cast<const GUEST_CLASS*>(gamer->person(first_guest_slot + i));
        if (guest && platform::equal_nocase(guest->name, name)) return true;
    }
    return false;
}

int place(int type, int location, const char* name) {
    if (!gamer) return no_slot;
    switch (type) {
        case visitor_guest: return gamer->find_free_guest_slot(name, location);
        case visitor_prisoner: return gamer->find_free_prisoner_slot(location);
        default: return gamer->find_free_intruder_slot(location);
    }
}

}  // namespace

visitor_node* visitor_list(int type) {
    visitor_node** head = list_head(type);
    return head ? *head : nullptr;
}

bool visitor_add(int type, int script_id, int location, const char* name) {
    visitor_node** head = list_head(type);
    if (!head) return false;
    // This test comes before the removal below, so a refused guest leaves the lists untouched.
    if (type == visitor_guest && guest_name_aboard(name)) return false;
    // visitor_add stores no negative slot, so -1 keeps the slot fallback from hitting another
    // script's visitor. The earlier person stays removed even if no slot is found next.
    visitor_remove(type, script_id, -1);
    int slot = place(type, location, name);
    if (slot == no_slot || slot < 0) return false;
    visitor_node* node = new (std::nothrow) visitor_node;
    if (!node) memory_allocation_failed("Visitor", 68);
    node->script_id = int16_t(script_id);
    node->crew_slot = int16_t(slot);
    node->next = *head;
    *head = node;
    return true;
}

bool visitor_remove(int type, int script_id, int crew_slot) {
    visitor_node** head = list_head(type);
    if (!head) return false;
    // Points at the link rather than the node, so the head and a later node are unlinked the same
    // way.
    visitor_node** link = nullptr;
    for (visitor_node** at = head; *at; at = &(*at)->next) {
        if ((*at)->script_id == script_id) {
            link = at;
            break;
        }
    }
    if (!link) {
        // Runs after a full search by script id, so an id match deep in the list wins over a slot
        // match near the head.
        for (visitor_node** at = head; *at; at = &(*at)->next) {
            if ((*at)->crew_slot == crew_slot) {
                link = at;
                break;
            }
        }
    }
    if (!link) return false;
    visitor_node* node = *link;
    *link = node->next;
    // Must come before the delete, because the slot number is read from the node.
    release_slot(type, node->crew_slot);
    delete node;
    return true;
}

void visitors_free_all() {
    free_list(visitor_guests);
    free_list(visitor_prisoners);
    free_list(visitor_intruders);
}

void visitors_save(byte_writer& out) {
    for (int type = visitor_guest; type <= visitor_intruder; ++type) {
        int count = 0;
        for (const visitor_node* n = visitor_list(type); n; n = n->next) ++count;
        // An empty list still writes its zero count. Two visitors take 2 + 2 * 4 = 10 bytes.
        out.i16(int16_t(count));
        for (const visitor_node* n = visitor_list(type); n; n = n->next) {
            out.i16(n->script_id);
            out.i16(n->crew_slot);
        }
    }
}

std::string visitors_load(byte_reader& in) {
    struct record {
        int count = 0;
        std::vector<visitor_node> nodes;
    };
    // Holds all three lists until the input has passed, so an early return changes nothing.
    record records[3];
    const char* names[3] = {"guests", "prisoners", "intruders"};
    for (int type = 0; type < 3; ++type) {
        int16_t count = in.i16();
        if (!in.ok()) return std::string("visitor list of ") + names[type] + ": the count is cut short";
        if (count < 0) return std::string("visitor list of ") + names[type] + ": a negative count";
        // Each entry is two int16 values, so a count of 3 needs 12 bytes. Passing this test means
        // the loop below cannot run out of input.
        if (size_t(count) * 4 > in.remaining())
            return std::string("visitor list of ") + names[type] + ": " + std::to_string(count) +
                   " entries do not fit in the bytes left";
        records[type].count = count;
        for (int i = 0; i < count; ++i) {
            visitor_node node;
            node.script_id = in.i16();
            node.crew_slot = in.i16();
            records[type].nodes.push_back(node);
        }
    }
    for (int type = 0; type < 3; ++type) {
        if (records[type].count == 0) continue;
        visitor_node** head = list_head(type);
        free_list(*head);
        // Appending at the tail keeps the file order, so a list saved newest first comes back
        // newest first.
        visitor_node** tail = head;
        for (const visitor_node& read : records[type].nodes) {
            visitor_node* node = new (std::nothrow) visitor_node;
            if (!node) memory_allocation_failed("Visitor", 136);
            node->script_id = read.script_id;
            node->crew_slot = read.crew_slot;
            *tail = node;
            tail = &node->next;
        }
    }
    return "";
}
