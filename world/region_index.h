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
// its cell; linking or unlinking an object, or a move of more than a cell,
// has the next search build it again. Outside a tick there is no index and
// the searches walk the list.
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
        dynamic* object;
        uint32_t order;  // place in the region's list
        int32_t cell[3];
        uint32_t listed_target = 0;  // the target it is listed under in `targeted_by_`
    };

    // Builds the index from the region's list.
    void build(region& r);
    // The object's position changed; false when the index must be built
    // again (it moved more than a cell from where the index holds it).
    bool moved(const object_core& object);
    // The largest radius of a listed object (searches between hulls widen by it).
    float max_radius() const { return max_radius_; }
    size_t size() const { return entries_.size(); }

    // Visits listed objects, nearest cells first, with their place in the
    // list. Before each ring of cells, `cutoff()` gives the distance beyond
    // which nothing is wanted any more; the visit stops once every object
    // left is farther from `centre` than that. Objects in the same ring come
    // in no particular order.
    template <class Cutoff, class Visit>
    void visit_near(const vec3d& centre, Cutoff&& cutoff, Visit&& visit) const;
    // Visits the listed objects whose target is `target` (and maybe a few
    // others: the caller tests the target), with their place in the list.
    template <class Visit>
    void visit_targeting(platform::handle32 target, Visit&& visit) const;
    // The object's target changed.
    void retargeted(const object_core& object);

private:
    struct cell_range {
        int32_t cell[3];
        uint32_t begin, end;  // into entries_; begin == end: an empty slot
    };
    const cell_range* find_cell(const int32_t c[3]) const;
    int32_t coordinate(double v) const;
    // How far the position lies outside the cell (0 inside).
    double outside_cell(const vec3d& p, const int32_t c[3]) const;
    static uint64_t cell_hash(const int32_t c[3]);

    std::vector<entry> entries_;  // sorted by cell
    // Objects whose position or radius is not a finite number: no cell
    // bounds their distance, so every search visits them.
    std::vector<entry> strays_;
    std::vector<cell_range> cells_;  // open addressing, power-of-two size
    std::unordered_map<const object_core*, uint32_t> index_of_;  // into entries_
    // Entries by the target they are listed under; an entry whose target
    // changed is listed again under the new one (and left in the old list,
    // where its listed target no longer matches).
    std::unordered_map<uint32_t, std::vector<uint32_t>> targeted_by_;
    // Checks (in builds with assertions) that every object targeting
    // `target` is listed under it: a target changed without a report would
    // make a search miss it.
    void check_targeting(platform::handle32 target) const;
    double cell_size_ = 1.0;
    double inverse_size_ = 1.0;
    double drift_ = 0.0;  // how far any object has left its cell since the build
    float max_radius_ = 0.0f;
    int32_t low_[3] = {}, high_[3] = {};  // the occupied cells' box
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
// The region's list changed: the next search builds the index again.
void region_index_list_changed(const region& r);
// Whether searches may use the index at all (tests and benchmarks compare
// with the plain walk of the list); on by default.
extern bool region_index_enabled;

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
        for (const entry& e : entries_) visit(*e.object, e.order);
        return;
    }
    check_targeting(target);
    const auto it = targeted_by_.find(target.raw);
    if (it == targeted_by_.end()) return;
    for (uint32_t i : it->second)
        if (entries_[i].listed_target == target.raw) visit(*entries_[i].object, entries_[i].order);
}

template <class Cutoff, class Visit>
void region_index::visit_near(const vec3d& centre, Cutoff&& cutoff, Visit&& visit) const {
    for (const entry& e : strays_) visit(*e.object, e.order);
    if (entries_.empty()) return;
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z)) {
        for (const entry& e : entries_) visit(*e.object, e.order);
        return;
    }
    const int64_t c[3] = {coordinate(centre.x), coordinate(centre.y), coordinate(centre.z)};
    // The cells of ring k lie k cells away (Chebyshev) from the centre's
    // cell; only those in the occupied box can hold anything.
    int64_t reach = 0;
    for (int a = 0; a < 3; ++a) reach = std::max({reach, c[a] - low_[a], high_[a] - c[a]});
    size_t visited = 0;
    for (int64_t k = 0; k <= reach; ++k) {
        // Anything in ring k is at least k - 1 whole cells away, less what
        // objects moved out of their cells (and a margin for rounding).
        const double lower = (double(k - 1) * cell_size_ - drift_) * (1.0 - 1e-6) - 1e-3;
        if (k > 1 && lower > cutoff()) return;
        int64_t from[3], to[3];
        int64_t cells = 1, inner = 1;
        for (int a = 0; a < 3; ++a) {
            from[a] = std::max<int64_t>(low_[a], c[a] - k);
            to[a] = std::min<int64_t>(high_[a], c[a] + k);
            cells *= std::max<int64_t>(0, to[a] - from[a] + 1);
            const int64_t in_from = std::max<int64_t>(low_[a], c[a] - (k - 1));
            const int64_t in_to = std::min<int64_t>(high_[a], c[a] + (k - 1));
            inner *= k == 0 ? 0 : std::max<int64_t>(0, in_to - in_from + 1);
        }
        // A ring of more cells than objects left is cheaper as one pass over
        // what is left.
        if (cells - inner > int64_t(2 * (entries_.size() - visited) + 8)) {
            for (const entry& e : entries_) {
                int64_t ring = 0;
                for (int a = 0; a < 3; ++a) ring = std::max<int64_t>(ring, std::llabs(e.cell[a] - c[a]));
                if (ring >= k) visit(*e.object, e.order);
            }
            return;
        }
        for (int64_t x = from[0]; x <= to[0]; ++x) {
            const bool x_face = std::llabs(x - c[0]) == k;
            for (int64_t y = from[1]; y <= to[1]; ++y) {
                // Inside the ring's x and y faces only its two z faces belong to it.
                const bool face = x_face || std::llabs(y - c[1]) == k;
                const int64_t step = face ? 1 : 2 * k;
                for (int64_t z = face ? from[2] : c[2] - k; z <= (face ? to[2] : c[2] + k); z += step) {
                    if (z < from[2] || z > to[2]) continue;
                    const int32_t key[3] = {int32_t(x), int32_t(y), int32_t(z)};
                    const cell_range* cell = find_cell(key);
                    if (!cell) continue;
                    for (uint32_t i = cell->begin; i < cell->end; ++i) visit(*entries_[i].object, entries_[i].order);
                    visited += cell->end - cell->begin;
                }
            }
        }
    }
}
