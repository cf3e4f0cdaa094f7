/*
 * Encodes the save game's fields as bytes and decodes them again, turning handles into numbers
 * that can name the same thing after a load. One walk over the regions numbers the objects: the
 * writer looks its references up in the result, while the reader queues each reference and sets it
 * after the same walk over the loaded objects. Both sides therefore depend on the walk meeting the
 * objects in the same order. The reader keeps its first fault, and references read after it stay
 * null.
 */
#include "world/save_codec.h"

#include <cstring>
#include <map>

#include "dynamics/dynamics.h"
#include "world/connect.h"
#include "world/region.h"
#include "world/save_standins.h"

using platform::handle32;

void save_number_walk_impl(void (*numbered)(void* context, object_head* object, int16_t region, int32_t number),
                           void* context) {
    for (int16_t i = 0; i < region_count; ++i) {
        region& r = regions[i];
        r.link_location_statics();
        // Numbers restart at 1 in each region, because object_ref writes 0 for null; an object is
        // named only by region and number together.
        int32_t n = 0;
        for (object_head* h = r.first_object(); h; h = r.next_object()) {
            // Only placed objects and statics carry the numbers (trail
            // markers have another record behind their head).
            if (!(h->flags & object_placed)) continue;
            auto* o = static_cast<object_core*>(h);
            o->save_region = i;
            o->save_number = ++n;
            numbered(context, h, i, n);
        }
    }
}

// --- writing -----------------------------------------------------------------------

void save_out::number_objects() {
    numbers_.clear();
    save_number_walk([this](object_head* h, int16_t r, int32_t n) { numbers_[h] = {r, n}; });
}

void save_out::f64(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    // The low half goes first, as save_in::f64 expects; copying the bits keeps the double exact.
    w.u32(uint32_t(u));
    w.u32(uint32_t(u >> 32));
}

void save_out::vec(const vec3d& v) {
    f64(v.x);
    f64(v.y);
    f64(v.z);
}

void save_out::string(const char* text) {
    // A null text counts as empty, and the cap of 255 lets the length fit its single byte.
    const size_t n = text ? std::min(std::strlen(text), save_string_max) : 0;
    if (n == 0) {
        w.u8(0);
        return;
    }
    w.u8(uint8_t(n));
    w.bytes(text, n);
    w.u8(0);
}

void save_out::object_ref(handle32 object) {
    const object_head* h = head_resolve(object);
    // The table holds what the last number_objects call met, so that call has to come before any
    // reference is written.
    auto found = h ? numbers_.find(h) : numbers_.end();
    if (found == numbers_.end()) {
        w.i32(0);
        return;
    }
    w.i32(found->second.save_number);
    w.i16(found->second.region);
}

void save_out::region_ref(handle32 r) {
    const region* reg = region_from_handle(r);
    w.u16(reg ? uint16_t(reg->index + 1) : 0);
}

void save_out::anomaly_ref(handle32 anomaly) {
    const auto bytes = block_bytes(anomaly);
    if (bytes.size() < sizeof(hyperspace_anomaly)) {
        w.i16(0);
        return;
    }
    hyperspace_anomaly a;
    std::memcpy(&a, bytes.data(), sizeof a);
    w.i16(a.number);
    w.i16(0);
}

// --- reading -------------------------------------------------------------------------

std::string save_in::fault() const {
    if (!fault_.empty()) return fault_;
    if (!r.ok()) return "Save file Corrupt, file ends early";
    return {};
}

double save_in::f64() {
    uint64_t lo = r.u32();
    uint64_t hi = r.u32();
    const uint64_t u = lo | (hi << 32);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

vec3d save_in::vec() {
    vec3d v;
    v.x = f64();
    v.y = f64();
    v.z = f64();
    return v;
}

std::string save_in::string() {
    const uint8_t n = r.u8();
    if (n == 0 || !r.ok()) return {};
    // The closing zero is taken along with the text: for "abc" the length byte is 3 and four bytes
    // follow it.
    auto text = r.take(size_t(n) + 1);
    if (text.empty()) return {};
    if (text[n] != 0) {
        fail("Save file Corrupt, unterminated string");
        return {};
    }
    std::string out(reinterpret_cast<const char*>(text.data()), n);
    if (out.find('\0') != std::string::npos) fail("Save file Corrupt, unterminated string");
    return out;
}

void save_in::object_ref(handle32& field) {
    field = {};
    const int32_t n = r.i32();
    if (n == 0 || !ok()) return;
    const int16_t reg = r.i16();
    if (!ok()) return;
    if (reg < 0 || reg >= region_count || n < 0) {
        fail("Save file Corrupt, invalid object reference");
        return;
    }
    // The address of the field is queued, so the record that holds it must not move or be freed
    // before resolve_links runs.
    pending_.push_back({reg, n, &field});
}

void save_in::region_ref(handle32& field) {
    const uint16_t v = r.u16();
    field = {};
    if (v == 0 || !ok()) return;
    // With 40 regions, 40 gives index 39 and 41 is a fault.
    if (v > uint16_t(region_count)) {
        fail("Save file Corrupt, invalid region reference");
        return;
    }
    field = region_handle(v - 1);
}

void save_in::anomaly_ref(handle32& field, const region* reg) {
    field = {};
    const int16_t n = r.i16();
    if (n == 0 || !ok()) return;
    // The writer puts an int16 0 after a nonzero number; it has to be consumed to keep the stream
    // in step.
    r.i16();
    if (!ok()) return;
    for (handle32 h = reg ? reg->anomalies : handle32{}; !block_bytes(h).empty();) {
        hyperspace_anomaly a;
        std::memcpy(&a, block_bytes(h).data(), sizeof a);
        if (a.number == n) {
            field = h;
            return;
        }
        h = a.next;
    }
    fail("Save file Corrupt, invalid anomaly reference");
}

void save_in::resolve_links() {
    std::map<std::pair<int16_t, int32_t>, object_head*> found;
    save_number_walk([&](object_head* h, int16_t reg, int32_t n) {
        static_cast<object_core*>(h)->region = region_handle(reg);
        found.emplace(std::make_pair(reg, n), h);
    });
    for (const pending& p : pending_) {
        auto it = found.find({p.region, p.save_number});
        *p.field = it == found.end() ? handle32{} : head_handle(it->second);
    }
    pending_.clear();
}
