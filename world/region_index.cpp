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

bool region_index_enabled = true;

namespace {

// Cell coordinates stay well inside 32 bits, so ring arithmetic never
// overflows: the cell size grows with the farthest object.
constexpr double region_index_coordinate_limit = double(1 << 28);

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

uint64_t region_index::cell_hash(const int32_t c[3]) {
    uint64_t h = uint64_t(uint32_t(c[0])) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(uint32_t(c[1])) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= uint64_t(uint32_t(c[2])) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h ^ (h >> 29);
}

int32_t region_index::coordinate(double v) const {
    const double scaled = std::floor(v * inverse_size_);
    if (!(scaled > -region_index_coordinate_limit)) return int32_t(-region_index_coordinate_limit);
    if (!(scaled < region_index_coordinate_limit)) return int32_t(region_index_coordinate_limit);
    return int32_t(scaled);
}

double region_index::outside_cell(const vec3d& p, const int32_t c[3]) const {
    const double v[3] = {p.x, p.y, p.z};
    double squared = 0;
    for (int a = 0; a < 3; ++a) {
        const double low = double(c[a]) * cell_size_, high = low + cell_size_;
        const double out = v[a] < low ? low - v[a] : v[a] > high ? v[a] - high : 0.0;
        squared += out * out;
    }
    // A position that is not a number is nowhere: the index cannot hold it.
    return std::isnan(squared) ? HUGE_VAL : std::sqrt(squared);
}

const region_index::cell_range* region_index::find_cell(const int32_t c[3]) const {
    const size_t mask = cells_.size() - 1;
    for (size_t i = size_t(cell_hash(c)) & mask;; i = (i + 1) & mask) {
        const cell_range& slot = cells_[i];
        if (slot.begin == slot.end) return nullptr;
        if (slot.cell[0] == c[0] && slot.cell[1] == c[1] && slot.cell[2] == c[2]) return &slot;
    }
}

void region_index::build(region& r) {
    entries_.clear();
    strays_.clear();
    index_of_.clear();
    targeted_by_.clear();
    drift_ = 0;
    max_radius_ = 0;
    double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    uint32_t order = 0;
    for (dynamic* d = dynamic_resolve(r.objects); d; d = dynamic_resolve(d->next)) {
        const double v[3] = {d->position.x, d->position.y, d->position.z};
        if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]) || !std::isfinite(d->radius)) {
            strays_.push_back({d, order++, {}});
            continue;
        }
        entries_.push_back({d, order++, {}});
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], v[a]);
            high[a] = std::max(high[a], v[a]);
        }
        max_radius_ = std::max(max_radius_, d->radius);
    }
    // Cells of about the volume per object, so a cell holds a few; never so
    // small that the farthest object's cell leaves the coordinate range.
    double extent_volume = 1.0, farthest = 1.0, longest = 1.0;
    for (int a = 0; a < 3; ++a) {
        if (low[a] > high[a]) low[a] = high[a] = 0;
        const double extent = high[a] - low[a];
        extent_volume *= std::max(extent, 1.0);
        longest = std::max(longest, extent);
        farthest = std::max({farthest, std::fabs(low[a]), std::fabs(high[a])});
    }
    const double count = double(std::max<size_t>(entries_.size(), 1));
    cell_size_ = std::max({std::cbrt(extent_volume / count), longest / count, farthest / (region_index_coordinate_limit / 2), 1.0});
    inverse_size_ = 1.0 / cell_size_;
    for (entry& e : entries_) {
        e.cell[0] = coordinate(e.object->position.x);
        e.cell[1] = coordinate(e.object->position.y);
        e.cell[2] = coordinate(e.object->position.z);
    }
    std::sort(entries_.begin(), entries_.end(), [](const entry& a, const entry& b) {
        if (a.cell[0] != b.cell[0]) return a.cell[0] < b.cell[0];
        if (a.cell[1] != b.cell[1]) return a.cell[1] < b.cell[1];
        if (a.cell[2] != b.cell[2]) return a.cell[2] < b.cell[2];
        return a.order < b.order;
    });
    size_t buckets = 16;
    while (buckets < 2 * entries_.size()) buckets *= 2;
    cells_.assign(buckets, cell_range{{0, 0, 0}, 0, 0});
    index_of_.reserve(entries_.size());
    for (int a = 0; a < 3; ++a) {
        low_[a] = entries_.empty() ? 0 : INT32_MAX;
        high_[a] = entries_.empty() ? 0 : INT32_MIN;
    }
    for (uint32_t i = 0; i < entries_.size();) {
        const entry& first = entries_[i];
        uint32_t end = i + 1;
        while (end < entries_.size() && std::equal(first.cell, first.cell + 3, entries_[end].cell)) ++end;
        for (size_t b = size_t(cell_hash(first.cell)) & (buckets - 1);; b = (b + 1) & (buckets - 1)) {
            if (cells_[b].begin != cells_[b].end) continue;
            cells_[b] = {{first.cell[0], first.cell[1], first.cell[2]}, i, end};
            break;
        }
        for (int a = 0; a < 3; ++a) {
            low_[a] = std::min(low_[a], first.cell[a]);
            high_[a] = std::max(high_[a], first.cell[a]);
        }
        for (uint32_t k = i; k < end; ++k) {
            index_of_.emplace(entries_[k].object, k);
            entries_[k].listed_target = entries_[k].object->target.raw;
            if (entries_[k].listed_target) targeted_by_[entries_[k].listed_target].push_back(k);
        }
        i = end;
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

void region_index::check_targeting(platform::handle32 target) const {
#ifndef NDEBUG
    for (const entry& e : entries_) {
        if (e.object->target == target && e.listed_target != target.raw) {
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
    max_radius_ = std::max(max_radius_, object.radius);
    drift_ = std::max(drift_, outside_cell(object.position, e.cell));
    return drift_ <= cell_size_;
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
