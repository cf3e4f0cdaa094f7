// The spatial index of a region's objects (see region_index.h).
#include "world/region_index.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "dynamics/dynamics.h"
#include "world/connect.h"
#include "world/region.h"
#include "world/region_update.h"
#include "world/walk_ahead.h"

bool region_index_enabled = true;
bool region_index_follows_links = true;
bool region_index_compact_build = true;

namespace {

// One region's index and whether its tick is running and the index is
// current. Only one region ticks at a time, but a tick may search another
// region's list (which then has no open index and is walked).
struct region_index_slot {
    region_index index;
    bool open = false;
    bool current = false;
};

std::vector<std::unique_ptr<region_index_slot>>& region_index_slots() {
    static std::vector<std::unique_ptr<region_index_slot>> slots;
    return slots;
}

region_index_slot* region_index_slot_of(int index, bool make) {
    auto& slots = region_index_slots();
    if (index < 0) return nullptr;
    if (size_t(index) >= slots.size()) {
        if (!make) return nullptr;
        slots.resize(size_t(index) + 1);
    }
    auto& slot = slots[size_t(index)];
    if (!slot && make) slot = std::make_unique<region_index_slot>();
    return slot.get();
}

// The region whose tick is running (its slot is open), or null.
const region* region_index_ticking = nullptr;

}  // namespace

double region_index::box_distance(const node& n, const vec3d& p) {
    const double v[3] = {p.x, p.y, p.z};
    double squared = 0;
    for (int a = 0; a < 3; ++a) {
        const double out = v[a] < n.low[a] ? n.low[a] - v[a] : v[a] > n.high[a] ? v[a] - n.high[a] : 0.0;
        squared += out * out;
    }
    // A position that is not a number is nowhere: no box holds it.
    return std::isnan(squared) ? HUGE_VAL : std::sqrt(squared);
}

void region_index::prefetch_leaf(const node& n) const {
    if (!region_update_ahead) return;
    for (uint32_t i = n.begin; i < n.end; ++i)
        if (const dynamic* record = entries_[i].object)
            walk_ahead_detail::prefetch_lines<walk_ahead_detail::leaf_fields>(record);
}

namespace {

// A leaf holds at most this many objects.
constexpr uint32_t region_index_leaf_size = 8;

// The tree over items [from, to) from `level` down, appended to `nodes`;
// a node's range in the index's entries is its items' range moved by
// `offset`. `place_of` gives an item's position and `set_leaf` its leaf.
// Both builds run this one algorithm, so they make the same tree.
template <typename Node, typename Item, typename PlaceOf, typename SetLeaf>
int32_t build_tree(std::vector<Node>& nodes, std::vector<Item>& items, uint32_t from, uint32_t to, uint32_t offset,
                   int level, const PlaceOf& place_of, const SetLeaf& set_leaf) {
    const int32_t at = int32_t(nodes.size());
    nodes.push_back({});
    Node n{};
    n.begin = offset + from;
    n.end = offset + to;
    for (int a = 0; a < 3; ++a) {
        n.low[a] = HUGE_VAL;
        n.high[a] = -HUGE_VAL;
    }
    for (uint32_t i = from; i < to; ++i) {
        const vec3d& p = place_of(items[i]);
        const double v[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) {
            n.low[a] = std::min(n.low[a], v[a]);
            n.high[a] = std::max(n.high[a], v[a]);
        }
    }
    // The stack of a search holds two nodes a level: the depth stays within it.
    if (to - from > region_index_leaf_size && level < 30) {
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (n.high[a] - n.low[a] > n.high[axis] - n.low[axis]) axis = a;
        const uint32_t middle = from + (to - from) / 2;
        const auto coordinate = [&](const Item& item) {
            const vec3d& p = place_of(item);
            return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
        };
        const auto before = [&](const Item& a, const Item& b) { return coordinate(a) < coordinate(b); };
        std::nth_element(items.begin() + from, items.begin() + middle, items.begin() + to, before);
        n.left = build_tree(nodes, items, from, middle, offset, level + 1, place_of, set_leaf);
        n.right = build_tree(nodes, items, middle, to, offset, level + 1, place_of, set_leaf);
    } else {
        for (uint32_t i = from; i < to; ++i) set_leaf(items[i], uint32_t(at));
    }
    nodes[size_t(at)] = n;
    return at;
}

}  // namespace

// The tree over entries [begin, end) from `depth` down, reading each
// object's position from its record at every comparison: the older form
// of build_node, kept for the benchmarks (`region_index_compact_build`
// off).
int32_t region_index::build_node_in_records(uint32_t begin, uint32_t end, int depth) {
    return build_tree(
        nodes_, entries_, begin, end, 0, depth, [](const entry& e) -> const vec3d& { return e.object->position; },
        [](entry& e, uint32_t leaf) { e.leaf = leaf; });
}

// The tree over entries [begin, end) from `depth` down. The positions are
// read once as it starts: the build compares them many times over, and the
// objects' records are large and far apart.
int32_t region_index::build_node(uint32_t begin, uint32_t end, int depth) {
    struct placed_entry {
        vec3d place;
        entry e;
    };
    std::vector<placed_entry> placed;
    placed.reserve(end - begin);
    for (uint32_t i = begin; i < end; ++i) placed.push_back({entries_[i].object->position, entries_[i]});
    const int32_t root = build_tree(
        nodes_, placed, 0, end - begin, begin, depth, [](const placed_entry& e) -> const vec3d& { return e.place; },
        [](placed_entry& e, uint32_t leaf) { e.e.leaf = leaf; });
    for (uint32_t i = begin; i < end; ++i) entries_[i] = placed[i - begin].e;
    return root;
}

void region_index::build(region& r) {
    entries_.clear();
    strays_.clear();
    nodes_.clear();
    index_of_.clear();
    targeted_by_.clear();
    drift_ = 0;
    max_radius_ = 0;
    linked_ = 0;
    uint32_t order = 0;
    for (dynamic* d = dynamic_resolve(r.objects); d; d = dynamic_resolve(d->next)) {
        const vec3d& p = d->position;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(d->radius)) {
            strays_.push_back({d, order++});
            continue;
        }
        entries_.push_back({d, order++});
    }
    // Spread the places over the whole range, so an object linked between
    // two others gets a place between theirs without renumbering.
    order_gap_ = std::max<uint32_t>(1, uint32_t(UINT32_MAX / (uint64_t(order) + 2)));
    for (entry& e : entries_) e.order = (e.order + 1) * order_gap_;
    for (entry& e : strays_) e.order = (e.order + 1) * order_gap_;
    // A few large hulls (stations, carriers) would widen every search
    // between hulls by their radius: every search visits them instead, and
    // the rest widen by the largest of theirs.
    if (!entries_.empty()) {
        std::vector<float> radii;
        radii.reserve(entries_.size());
        // Read by value: objects are packed, so a member's address need not
        // be aligned for a reference to bind to it.
        for (const entry& e : entries_) radii.push_back(float(e.object->radius));
        auto ninth = radii.begin() + std::ptrdiff_t(radii.size() * 9 / 10);
        std::nth_element(radii.begin(), ninth, radii.end());
        const float large = std::max(4.0f * *ninth, 1.0f);
        size_t kept = 0;
        for (const entry& e : entries_) {
            if (e.object->radius > large) strays_.push_back(e);
            else entries_[kept++] = e;
        }
        entries_.resize(kept);
    }
    for (const entry& e : entries_) max_radius_ = std::max(max_radius_, float(e.object->radius));
    if (entries_.empty()) return;
    nodes_.reserve(2 * entries_.size() / region_index_leaf_size + 2);
    if (region_index_compact_build)
        build_node(0, uint32_t(entries_.size()), 0);
    else
        build_node_in_records(0, uint32_t(entries_.size()), 0);
    // Built again once an object left its box by more than a typical leaf
    // is wide: the searches would pass over too little.
    std::vector<double> widths;
    for (const node& n : nodes_) {
        if (n.left >= 0) continue;
        double w = 0;
        for (int a = 0; a < 3; ++a) w = std::max(w, n.high[a] - n.low[a]);
        widths.push_back(w);
    }
    auto half = widths.begin() + std::ptrdiff_t(widths.size() / 2);
    std::nth_element(widths.begin(), half, widths.end());
    drift_limit_ = std::max(2 * *half, 500.0);
    index_of_.reserve(entries_.size());
    for (uint32_t k = 0; k < entries_.size(); ++k) {
        index_of_.emplace(entries_[k].object, k);
        entries_[k].listed_target = entries_[k].object->target.raw;
        if (entries_[k].listed_target) targeted_by_[entries_[k].listed_target].push_back(k);
    }
}

void region_index::retargeted(const object_core& object) {
    const dynamic* d = object.as_dynamic();
    const auto it = index_of_.find(&object);
    if (!d || it == index_of_.end()) return;
    entry& e = entries_[it->second];
    if (e.listed_target == d->target.raw) return;
    e.listed_target = d->target.raw;
    if (e.listed_target) targeted_by_[e.listed_target].push_back(it->second);
}

bool region_index::order_of(const dynamic* object, uint32_t& order) const {
    if (const auto it = index_of_.find(object); it != index_of_.end()) {
        order = entries_[it->second].order;
        return true;
    }
    for (const entry& e : strays_) {
        if (e.object == object) {
            order = e.order;
            return true;
        }
    }
    return false;
}

bool region_index::linked(dynamic& object, const dynamic* before) {
    uint32_t held;
    if (order_of(&object, held)) return false;  // listed twice: the list is broken
    // Past this many the searches would visit more linked objects than
    // a build costs.
    if (++linked_ > 32 + index_of_.size() / 8) return false;
    // A place between the neighbours' (the range's ends when there is none).
    int64_t low = -1, high = int64_t(UINT32_MAX) + 1;
    uint32_t order;
    if (before) {
        if (!order_of(before, order)) return false;
        low = order;
    }
    const dynamic* after = dynamic_resolve(object.next);
    if (after) {
        if (!order_of(after, order)) return false;
        high = order;
    }
    const int64_t step = after ? (high - low) / 2 : std::min<int64_t>(order_gap_, (high - low) / 2);
    const int64_t place = low + step;
    if (place <= low || place >= high) return false;  // no room left: number them again
    strays_.push_back({&object, uint32_t(place)});
    return true;
}

bool region_index::unlinked(const dynamic& object) {
    if (const auto it = index_of_.find(&object); it != index_of_.end()) {
        entry& e = entries_[it->second];
        e.object = nullptr;
        e.listed_target = 0;
        index_of_.erase(it);
        return true;
    }
    for (size_t i = 0; i < strays_.size(); ++i) {
        if (strays_[i].object == &object) {
            strays_.erase(strays_.begin() + std::ptrdiff_t(i));
            return true;
        }
    }
    return false;
}

void region_index::check_targeting(platform::handle32 target) const {
#ifndef NDEBUG
    for (const entry& e : entries_) {
        if (e.object && e.object->target == target && e.listed_target != target.raw) {
            std::fprintf(stderr, "region index: an object's target changed without a report\n");
            std::abort();
        }
    }
#else
    (void)target;
#endif
}

bool region_index::moved(const object_core& object) {
    retargeted(object);
    const auto it = index_of_.find(&object);
    // Strays are visited by every search wherever they are.
    if (it == index_of_.end()) return true;
    const entry& e = entries_[it->second];
    if (!std::isfinite(object.radius)) return false;
    max_radius_ = std::max(max_radius_, float(object.radius));
    drift_ = std::max(drift_, box_distance(nodes_[e.leaf], object.position));
    return drift_ <= drift_limit_;
}

const region_index* region_index_of(region& r) {
    if (!region_index_enabled || region_index_ticking != &r) return nullptr;
    region_index_slot* slot = region_index_slot_of(r.index, false);
    if (!slot || !slot->open) return nullptr;
    if (!slot->current) {
        slot->index.build(r);
        slot->current = true;
    }
    return &slot->index;
}

void region_index_moved(const object_core& object) {
    if (!region_index_ticking || object.region != region_handle(region_index_ticking->index)) return;
    region_index_slot* slot = region_index_slot_of(region_index_ticking->index, false);
    if (slot && slot->current && !slot->index.moved(object)) slot->current = false;
}

void region_index_retargeted(const object_core& object) {
    if (!region_index_ticking || object.region != region_handle(region_index_ticking->index)) return;
    region_index_slot* slot = region_index_slot_of(region_index_ticking->index, false);
    if (slot && slot->current) slot->index.retargeted(object);
}

void region_index_list_changed(const region& r) {
    if (region_index_slot* slot = region_index_slot_of(r.index, false)) slot->current = false;
}

void region_index_linked(const region& r, dynamic& object, const dynamic* before) {
    region_index_slot* slot = region_index_slot_of(r.index, false);
    if (slot && slot->current && !(region_index_follows_links && slot->index.linked(object, before))) slot->current = false;
}

void region_index_unlinked(const region& r, const dynamic& object) {
    region_index_slot* slot = region_index_slot_of(r.index, false);
    if (slot && slot->current && !(region_index_follows_links && slot->index.unlinked(object))) slot->current = false;
}

region_index_scope::region_index_scope(region& r) : previous_(region_index_ticking) {
    region_index_slot* slot = region_index_slot_of(r.index, true);
    if (slot) {
        slot->open = true;
        slot->current = false;
    }
    region_index_ticking = &r;
}

region_index_scope::~region_index_scope() {
    if (region_index_ticking) {
        if (region_index_slot* slot = region_index_slot_of(region_index_ticking->index, false)) {
            slot->open = false;
            slot->current = false;
        }
    }
    region_index_ticking = previous_;
}
