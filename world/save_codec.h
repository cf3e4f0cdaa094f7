#pragma once
// The encodings of the save game over byte_writer / byte_reader: strings,
// labels, object refs by (save number, region index), region and anomaly
// refs, vec3d; the numbering pass that gives every placed object of every
// region its save number; and the pending links a reader resolves once all
// objects exist.
//
// `save_out` and `save_in` have the same field operations, each taking the
// field by reference, so a record is written and read by one function
// template and its order cannot differ between writer and reader.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "platform/platform.h"

struct region;

// Strings of the file are at most this long; a longer text is cut.
inline constexpr size_t save_string_max = 255;

class save_out {
public:
    static constexpr bool reading = false;

    byte_writer w;

    // Every placed object of every region in table order: region index and
    // save number counted from 1 in walk order (statics, dynamics, shots,
    // trail markers), stored in the object's head and kept here, so that a
    // reference to an object outside the walk is written as null.
    void number_objects();

    void u8(uint8_t v) { w.u8(v); }
    void i16(int16_t v) { w.i16(v); }
    void u16(uint16_t v) { w.u16(v); }
    void i32(int32_t v) { w.i32(v); }
    void f32(float v) { w.f32(v); }
    void f64(double v);
    void vec(const vec3d& v);
    void bytes(const void* data, size_t n) { w.bytes(data, n); }
    void string(const char* text);
    void label(const char* text) { string(text); }
    // An object ref: int32 0 for null, else its save number and int16 region index.
    void object_ref(platform::handle32 object);
    // uint16 region index + 1, 0 for none.
    void region_ref(platform::handle32 r);
    // int16 0 for none, else the anomaly's number in its list and int16 0.
    void anomaly_ref(platform::handle32 anomaly);

private:
    struct number {
        int16_t region;
        int32_t save_number;
    };
    std::unordered_map<const object_head*, number> numbers_;
};

class save_in {
public:
    static constexpr bool reading = true;

    explicit save_in(std::span<const uint8_t> image) : r(image) {}

    byte_reader r;

    // The first fault met; every later operation does nothing.
    bool ok() const { return fault_.empty() && r.ok(); }
    bool fail(const std::string& text) {
        if (fault_.empty()) fault_ = text;
        return false;
    }
    // The fault, or "Save file Corrupt, file ends early" when a read ran past
    // the end; "" when none.
    std::string fault() const;

    uint8_t u8() { return r.u8(); }
    int16_t i16() { return r.i16(); }
    uint16_t u16() { return r.u16(); }
    int32_t i32() { return r.i32(); }
    float f32() { return r.f32(); }
    double f64();
    vec3d vec();
    bool bytes(void* out, size_t n) { return r.bytes(out, n); }
    // A string of the file: "" for the single byte 0.
    std::string string();
    void label() { string(); }
    // Reads an object ref into `field`: cleared now, set by resolve_links
    // when the numbers name an object (null when they do not).
    void object_ref(platform::handle32& field);
    void region_ref(platform::handle32& field);
    // An anomaly ref resolved at once in `r`'s anomaly list.
    void anomaly_ref(platform::handle32& field, const region* r);

    // The numbering walk of save_out over the loaded objects, then every
    // pending link set; the list is emptied.
    void resolve_links();
    size_t pending_links() const { return pending_.size(); }

private:
    struct pending {
        int16_t region;
        int32_t save_number;
        platform::handle32* field;
    };
    std::vector<pending> pending_;
    std::string fault_;
};

// The numbering pass over every region of the table (each region's group
// statics relinked from its locations first); calls `numbered` for every
// object that gets a number.
template <typename F>
void save_number_walk(F numbered);
void save_number_walk_impl(void (*numbered)(void* context, object_head* object, int16_t region, int32_t number),
                           void* context);
template <typename F>
void save_number_walk(F numbered) {
    save_number_walk_impl(
        [](void* context, object_head* object, int16_t region, int32_t number) {
            (*static_cast<F*>(context))(object, region, number);
        },
        &numbered);
}
