/*
 * Turns class descriptions held in memory into the bytes of objclass.dat. The small factory
 * functions each make one variable value with the tag and the member that belong together;
 * class_file_bytes then walks the classes and writes each record, calling write_var, which calls
 * itself for nested values. Sizes are checked before they are narrowed to their 16-bit fields. A
 * refusal at any depth travels up as false and ends in an empty result, so the half-written buffer
 * is never handed out.
 */
#include "gamedata/class_writer.h"

#include "core/core.h"

// The tag is left at its default, class_var_number.
class_var_desc class_var_desc::number(int16_t v) {
    class_var_desc d;
    d.value = v;
    return d;
}
class_var_desc class_var_desc::list(std::vector<class_var_desc> elements) {
    class_var_desc d;
    d.tag = class_var_list;
    d.elements = std::move(elements);
    return d;
}
class_var_desc class_var_desc::enumeration(std::vector<int16_t> values) {
    class_var_desc d;
    d.tag = class_var_enumeration;
    d.values = std::move(values);
    return d;
}
// Lists and structures keep their contents in the same member and are written alike, so only the
// tag needs changing.
class_var_desc class_var_desc::structure(std::vector<class_var_desc> elements) {
    class_var_desc d = list(std::move(elements));
    d.tag = class_var_structure;
    return d;
}
class_var_desc class_var_desc::integer(int32_t v) {
    class_var_desc d;
    d.tag = class_var_integer;
    d.value = v;
    return d;
}
class_var_desc class_var_desc::string(std::string text) {
    class_var_desc d;
    d.tag = class_var_string;
    d.text = std::move(text);
    return d;
}
// The index is widened without a sign, so 65535 stays 65535 in value and comes out unchanged when
// write_var narrows it to 16 bits.
class_var_desc class_var_desc::class_ref(uint16_t index) {
    class_var_desc d;
    d.tag = class_var_class;
    d.value = index;
    return d;
}

namespace {

// A text of the class file: int16 length, then the characters and a NUL, or
// nothing more for an empty text.
bool write_text(byte_writer& out, const std::string& text) {
    // Tested before the cast, since a longer text would not fit the signed length. The length
    // leaves out the NUL: "ab" is written as 2, 'a', 'b', 0, five bytes in all.
    if (text.size() > INT16_MAX) return false;
    out.i16(static_cast<int16_t>(text.size()));
    if (!text.empty()) {
        out.bytes(text.data(), text.size());
        out.u8(0);
    }
    return true;
}

// The tag goes out before the value is checked, so after false the buffer holds a torn record and
// must be dropped. A list of the numbers 5 and 7 becomes the 16-bit values 2, 2, 1, 5, 1, 7.
bool write_var(byte_writer& out, const class_var_desc& var) {
    out.u16(var.tag);
    switch (var.tag) {
    case class_var_number:
        out.u16(static_cast<uint16_t>(var.value));
        return true;
    case class_var_list:
    case class_var_structure:
        if (var.elements.size() > UINT16_MAX) return false;
        out.u16(static_cast<uint16_t>(var.elements.size()));
        for (const class_var_desc& element : var.elements)
            if (!write_var(out, element)) return false;
        return true;
    case class_var_enumeration:
        if (var.values.size() > UINT16_MAX) return false;
        out.u16(static_cast<uint16_t>(var.values.size()));
        for (int16_t v : var.values) out.i16(v);
        return true;
    case class_var_integer:
        out.i32(var.value);
        return true;
    case class_var_string:
        return write_text(out, var.text);
    case class_var_class:
        out.u16(static_cast<uint16_t>(var.value));
        return true;
    default:
        return true;
    }
}

}  // namespace

std::optional<std::vector<uint8_t>> class_file_bytes(std::span<const class_desc> classes) {
    if (classes.size() > INT16_MAX) return std::nullopt;
    byte_writer out;
    out.i16(static_cast<int16_t>(classes.size()));
    for (const class_desc& c : classes) {
        if (!write_text(out, c.name) || c.parents.size() > UINT16_MAX) return std::nullopt;
        out.i16(c.id);
        out.u16(static_cast<uint16_t>(c.parents.size()));
        out.i16(c.object_type);
        for (uint16_t parent : c.parents) out.u16(parent);
        for (const auto& [number, var] : c.vars) {
            // Bit 0x8000 marks the end of a class's variables, so a number carrying it would be
            // taken for that mark.
            if (number & 0x8000) return std::nullopt;
            out.u16(number);
            if (!write_var(out, var)) return std::nullopt;
        }
        // Written for a class without variables too, because the format has no variable count.
        out.u16(0x8000);
    }
    return out.take();
}
