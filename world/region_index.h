#pragma once
// A spatial index of a region's object list for the nearest-object searches
// of the think step (the attacker search and the target lists), so a think
// looks at the objects near it instead of walking the whole region.
//
// The index lives for one world tick of one region (`region_index_scope`,
// opened by the region update): it is built on the first search from the
// list as it stands, with every object's place in the list (searches break
// ties by it, as a walk of the list would). Within the tick it follows what
// changes: an object that moves (its update, a placement, a rider carried)
// reports it, and the index widens its search by how far any object left
// its cell; an object linked is held beside the tree (every search visits
// it) with a place between its neighbours', an object unlinked is dropped;
// a move of more than a cell, or more objects linked than the tree holds
// an eighth of, has the next search build it again. So a tick builds it
// about once however many objects arrive and leave. Outside a tick there
// is no index and the searches walk the list.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"

struct region;
struct dynamic;
struct object_core;

class region_index {
public:
    struct entry {
        dynamic* object;  // null once unlinked
        uint32_t order;  // place in the region's list: only its rank counts
        uint32_t leaf = 0;  // the tree's leaf that holds it
        uint32_t listed_target = 0;  // the target it is listed under in `targeted_by_`
    };

    // Builds the index from the region's list.
    void build(region& r);
    // The object's position changed; false when the index must be built
    // again (it moved far out of the box the index holds it in).
    bool moved(const object_core& object);
    // The object was linked into the list after `before` (null: first);
    // false when the index must be built again.
    bool linked(dynamic& object, const dynamic* before);
    // The object was unlinked from the list; false when the index must be
    // built again (it did not hold the object).
    bool unlinked(const dynamic& object);
    // The largest radius of an indexed object (searches between hulls widen by it).
    float max_radius() const { return max_radius_; }
    size_t size() const { return index_of_.size() + strays_.size(); }

    // Visits listed objects, nearer boxes first, with their place in the
    // list. Before each box, `cutoff()` gives the distance beyond which
    // nothing is wanted any more; boxes wholly farther from `centre` than
    // that are passed over. Objects come in no particular order.
    template <class Cutoff, class Visit>
    void visit_near(const vec3d& centre, Cutoff&& cutoff, Visit&& visit) const;
    // Visits the listed objects whose target is `target` (and maybe a few
    // others: the caller tests the target), with their place in the list.
    template <class Visit>
    void visit_targeting(platform::handle32 target, Visit&& visit) const;
    // The object's target changed.
    void retargeted(const object_core& object);

private:
    // A node of the tree: the box of its objects; a leaf holds entries
    // [begin, end), an inner node two children.
    struct node {
        double low[3], high[3];
        uint32_t begin, end;
        int32_t left = -1, right = -1;
    };
    int32_t build_node(uint32_t begin, uint32_t end, int depth);
    int32_t build_node_in_records(uint32_t begin, uint32_t end, int depth);
    // Asks for the fields the searches test of a leaf's objects, so their
    // records (far apart, each a miss of its own) load side by side.
    void prefetch_leaf(const node& n) const;
    // The distance from the point to the box (0 inside).
    static double box_distance(const node& n, const vec3d& p);
    // The place in the list of a held object; false when not held.
    bool order_of(const dynamic* object, uint32_t& order) const;

    std::vector<entry> entries_;  // in the tree's order
    // Objects whose position or radius is not a finite number, and the few
    // much larger than the rest: every search visits them.
    std::vector<entry> strays_;
    std::vector<node> nodes_;  // nodes_[0] is the root
    std::unordered_map<const object_core*, uint32_t> index_of_;  // into entries_
    // Entries by the target they are listed under; an entry whose target
    // changed is listed again under the new one (and left in the old list,
    // where its listed target no longer matches).
    std::unordered_map<uint32_t, std::vector<uint32_t>> targeted_by_;
    // Checks (in builds with assertions) that every object targeting
    // `target` is listed under it: a target changed without a report would
    // make a search miss it.
    void check_targeting(platform::handle32 target) const;
    double drift_ = 0.0;  // how far any object has left its leaf's box since the build
    double drift_limit_ = 0.0;  // past it the index is built again
    float max_radius_ = 0.0f;
    // Places in the list are this far apart after a build, so that linked
    // objects fit between their neighbours.
    uint32_t order_gap_ = 1;
    size_t linked_ = 0;  // objects linked since the build
};

// The index of the region while its tick runs, built (again) when needed;
// null outside a tick (the caller walks the list).
const region_index* region_index_of(region& r);
// An object reports a change of its position (placements, motion); the
// tick also reports each object after its update (its target included).
void region_index_moved(const object_core& object);
// An object reports a change of its target (every write of `target` but
// clearing it, which no search looks for, reports it).
void region_index_retargeted(const object_core& object);
// The region's list changed in a way the index does not follow: the next
// search builds it again.
void region_index_list_changed(const region& r);
// The object was linked into the region's list after `before` (null: at
// its head), or unlinked from it.
void region_index_linked(const region& r, dynamic& object, const dynamic* before);
void region_index_unlinked(const region& r, const dynamic& object);
// Whether searches may use the index at all (tests and benchmarks compare
// with the plain walk of the list); on by default.
extern bool region_index_enabled;
// Whether the index follows objects linked and unlinked within a tick (off:
// each link or unlink has the next search build it again, the older form
// the benchmarks compare with); on by default.
extern bool region_index_follows_links;
// Whether the build reads each position once into its own array (off: from
// the object at every comparison, the older form the benchmarks compare
// with; the same tree either way); on by default.
extern bool region_index_compact_build;

// The region's index for the duration of its tick.
class region_index_scope {
public:
    explicit region_index_scope(region& r);
    ~region_index_scope();
    region_index_scope(const region_index_scope&) = delete;
    region_index_scope& operator=(const region_index_scope&) = delete;

private:
    const region* previous_;
};

// --- implementation of the templates ----------------------------------------------

template <class Visit>
void region_index::visit_targeting(platform::handle32 target, Visit&& visit) const {
    for (const entry& e : strays_) visit(*e.object, e.order);
    if (!target) {
        for (const entry& e : entries_)
            if (e.object) visit(*e.object, e.order);
        return;
    }
    check_targeting(target);
    const auto it = targeted_by_.find(target.raw);
    if (it == targeted_by_.end()) return;
    for (uint32_t i : it->second)
        if (entries_[i].listed_target == target.raw && entries_[i].object) visit(*entries_[i].object, entries_[i].order);
}

template <class Cutoff, class Visit>
void region_index::visit_near(const vec3d& centre, Cutoff&& cutoff, Visit&& visit) const {
    for (const entry& e : strays_) visit(*e.object, e.order);
    if (nodes_.empty()) return;
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z)) {
        for (const entry& e : entries_)
            if (e.object) visit(*e.object, e.order);
        return;
    }
    // Depth first, the nearer child first; a box is passed over when even
    // its nearest point (less how far objects left their boxes, and a
    // margin for rounding) lies beyond the cutoff.
    int32_t stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const node& n = nodes_[size_t(stack[--top])];
        const double lower = (box_distance(n, centre) - drift_) * (1.0 - 1e-6) - 1e-3;
        if (lower > 0 && lower > cutoff()) continue;
        if (n.left < 0) {
            prefetch_leaf(n);
            for (uint32_t i = n.begin; i < n.end; ++i)
                if (entries_[i].object) visit(*entries_[i].object, entries_[i].order);
            continue;
        }
        const double to_left = box_distance(nodes_[size_t(n.left)], centre);
        const double to_right = box_distance(nodes_[size_t(n.right)], centre);
        stack[top++] = to_left <= to_right ? n.right : n.left;
        stack[top++] = to_left <= to_right ? n.left : n.right;
    }
}
