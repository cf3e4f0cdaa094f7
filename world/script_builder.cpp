// The script builder.
#include "world/script_builder.h"

#include <cmath>
#include <cstring>

#include "world/script_records.h"

namespace {

// One letter per operand, in the order the bytes are written: 'w' is 16 bits, 'd' 32, 'f' a float
// and 'b' a byte. Null marks a code that is no navigation record, which nav() reports before it
// writes a byte.
const char* nav_layout(int code) {
    switch (code) {
    case script_code::circle:
        return "wddww";
    case script_code::jump:
    case script_code::hyperjump:
        return "w";
    case script_code::navigate_near:
        return "wwb";
    case script_code::navigate_on_planet:
        return "wwwffdwb";
    case script_code::dock:
        return "wd";
    default:
        return nullptr;
    }
}

const char* placement_layout(int kind) {
    switch (kind) {
    case placement_near:
        return "wdw";
    case placement_map_zone:
        return "wwffdw";
    case placement_circle:
        return "wddww";
    case placement_random:
        return "";
    case placement_formation:
        return "wdb";
    default:
        return nullptr;
    }
}

// Operands arrive as doubles, so a fraction such as 2.5, a NaN or a value outside the field is
// refused here instead of being cut when it is narrowed.
bool whole_in(double v, double lo, double hi) { return std::isfinite(v) && v == std::floor(v) && v >= lo && v <= hi; }

}  // namespace

void script_builder::fail(const std::string& text) {
    if (error_.empty()) error_ = text;
}

// Fills in a length left as two zero bytes, low byte first. The limit is that of a signed word,
// which is how the handler walk reads lengths: a larger one would come out negative.
void script_builder::patch16(size_t at, size_t value) {
    if (value > size_t(INT16_MAX)) {
        fail("a handler, block or condition longer than 32,767 bytes");
        return;
    }
    bytes_[at] = uint8_t(value);
    bytes_[at + 1] = uint8_t(value >> 8);
}

// Two passes over the layout: the first counts the fixed operands, so that the number of list
// entries is known when 'N' is written ahead of the list; the second writes the bytes. A missing
// or out-of-range value is written as zero and building goes on.
void script_builder::operands(const char* layout, const double* values, size_t count, const char* what) {
    const std::string name = what;
    size_t next = 0;
    auto take = [&](double lo, double hi) -> int64_t {
        if (next >= count) {
            fail(name + ": too few operands");
            return 0;
        }
        const double v = values[next++];
        if (!whole_in(v, lo, hi)) fail(name + ": operand " + std::to_string(next) + " is out of range");
        return whole_in(v, lo, hi) ? int64_t(v) : 0;
    };
    // The list's entries are the operands left after the fixed ones.
    size_t fixed = 0;
    bool pairs = false, list = false;
    // With the layout "ddwwwwwl" seven letters are fixed, so ten operands leave three list
    // entries. The 'x' and 'N' letters write bytes but take no operand.
    for (const char* c = layout; *c; ++c) {
        if (*c == 'l' || *c == 'p') {
            list = true;
            pairs = *c == 'p';
        } else if (*c != 'x' && *c != 'N') {
            ++fixed;
        }
    }
    size_t entries = count > fixed ? count - fixed : 0;
    if (!list && count > fixed) fail(name + ": too many operands");
    if (pairs && entries % 2 != 0) fail(name + ": the list takes pairs");
    // The stored count is of pairs, though each pair writes two words: six operands give 3.
    if (pairs) entries /= 2;
    for (const char* c = layout; *c; ++c) {
        switch (*c) {
        case 'w': {
            // Signed and unsigned spellings are both taken: -1 and 65535 give the same two bytes.
            const uint16_t v = uint16_t(take(INT16_MIN, UINT16_MAX));
            bytes_.push_back(uint8_t(v));
            bytes_.push_back(uint8_t(v >> 8));
            break;
        }
        case 'b':
            bytes_.push_back(uint8_t(take(INT8_MIN, UINT8_MAX)));
            break;
        case 'd': {
            const uint32_t v = uint32_t(int32_t(take(INT32_MIN, INT32_MAX)));
            for (int s = 0; s < 32; s += 8) bytes_.push_back(uint8_t(v >> s));
            break;
        }
        case 'f': {
            float f = 0;
            if (next < count) f = float(values[next++]);
            else fail(name + ": too few operands");
            uint32_t v;
            std::memcpy(&v, &f, 4);
            for (int s = 0; s < 32; s += 8) bytes_.push_back(uint8_t(v >> s));
            break;
        }
        case 'x':
            bytes_.push_back(0);
            break;
        case 'N':
            if (entries > size_t(INT16_MAX)) fail(name + ": the list is too long");
            bytes_.push_back(uint8_t(entries));
            bytes_.push_back(uint8_t(entries >> 8));
            break;
        case 'l':
        case 'p':
            while (next < count) {
                const uint16_t v = uint16_t(take(INT16_MIN, UINT16_MAX));
                bytes_.push_back(uint8_t(v));
                bytes_.push_back(uint8_t(v >> 8));
            }
            break;
        default:
            fail(name + ": a bad layout");
        }
    }
}

// The length counts from the byte after the event code, as the walk expects: a handler at 10 with
// the script now 20 bytes long gets 9, and 10 + 1 + 9 is the next record.
void script_builder::close_handler() {
    if (handler_ < 0) return;
    if (!ifs_.empty()) fail("a condition is still open at the end of its handler");
    ifs_.clear();
    patch16(size_t(handler_) + 1, bytes_.size() - size_t(handler_) - 1);
    handler_ = -1;
}

// The handler is closed first because its length must end where the block's does. A block at 4 in
// a script of 30 bytes gets 27; an empty block gets 6, the least the walk accepts for stepping
// over it.
void script_builder::close_block() {
    close_handler();
    if (block_ < 0) return;
    // The walk goes on (length - 1) bytes after the block record.
    patch16(size_t(block_) + 3, bytes_.size() - size_t(block_) + 1);
    block_ = -1;
}

script_builder& script_builder::start(int32_t delay_ms, int placement, std::initializer_list<double> values) {
    return start(delay_ms, placement, std::vector<double>(values));
}

// The placement kind lands 5 bytes into the record and its operands 6 bytes in, where place()
// reads them.
script_builder& script_builder::start(int32_t delay_ms, int placement, const std::vector<double>& values) {
    const char* layout = placement_layout(placement);
    if (!layout) {
        fail("a placement kind is 8 to 12");
        return *this;
    }
    bytes_.push_back(script_code::start);
    for (int s = 0; s < 32; s += 8) bytes_.push_back(uint8_t(uint32_t(delay_ms) >> s));
    bytes_.push_back(uint8_t(placement));
    operands(layout, values.data(), values.size(), "start");
    return *this;
}

script_builder& script_builder::nav(int code, std::initializer_list<double> values) {
    return nav(code, std::vector<double>(values));
}

script_builder& script_builder::nav(int code, const std::vector<double>& values) {
    const char* layout = nav_layout(code);
    if (!layout) {
        fail("a navigation record is 10 or 14 to 18");
        return *this;
    }
    bytes_.push_back(uint8_t(code));
    operands(layout, values.data(), values.size(), "navigation");
    return *this;
}

script_builder& script_builder::nav_end() {
    bytes_.push_back(script_code::nav_end);
    return *this;
}

script_builder& script_builder::separator() {
    // Closing first keeps the separator out of the block's length, so that the walk over a passed
    // block lands on the separator.
    close_block();
    bytes_.push_back(script_code::separator);
    return *this;
}

script_builder& script_builder::block(int16_t key) {
    close_block();
    block_ = long(bytes_.size());
    bytes_.push_back(script_code::objective_block);
    bytes_.push_back(uint8_t(key));
    bytes_.push_back(uint8_t(uint16_t(key) >> 8));
    bytes_.push_back(0);
    bytes_.push_back(0);
    return *this;
}

script_builder& script_builder::handler(int event, std::initializer_list<double> keys) {
    return handler(event, std::vector<double>(keys));
}

script_builder& script_builder::handler(int event, const std::vector<double>& keys) {
    // The range test comes before the cast, or event 286 would be taken for 30.
    const char* layout = event >= 0 && event < 256 ? script_handler_keys(uint8_t(event)) : nullptr;
    if (!layout) {
        fail("no handler has event code " + std::to_string(event));
        return *this;
    }
    close_handler();
    handler_ = long(bytes_.size());
    bytes_.push_back(uint8_t(event));
    bytes_.push_back(0);
    bytes_.push_back(0);
    operands(layout, keys.data(), keys.size(), "handler");
    return *this;
}

// Lays the four lists end to end after their total and four separate counts, in the order
// script_on_detection() indexes them: with the header, the entries begin 21 bytes into the record.
script_builder& script_builder::detect_filter(bool fired, int32_t race_mask, int32_t caste_mask,
                                              const std::vector<int16_t>& targets,
                                              const std::vector<int16_t>& further,
                                              const std::vector<int16_t>& classes,
                                              const std::vector<int16_t>& items) {
    close_handler();
    handler_ = long(bytes_.size());
    bytes_.push_back(fired ? script_code::on_detect_filter_fired : script_code::on_detect_filter);
    bytes_.push_back(0);
    bytes_.push_back(0);
    const size_t total = targets.size() + further.size() + classes.size() + items.size();
    std::vector<double> values = {double(race_mask), double(caste_mask), double(total), double(targets.size()),
                                  double(further.size()), double(classes.size()), double(items.size())};
    for (const auto* list : {&targets, &further, &classes, &items})
        for (int16_t v : *list) values.push_back(v);
    operands("ddwwwwwl", values.data(), values.size(), "detect filter");
    return *this;
}

script_builder& script_builder::action(const char* name, std::initializer_list<double> values) {
    return action(name, std::vector<double>(values));
}

script_builder& script_builder::action(const char* name, const std::vector<double>& values) {
    const script_action_info* a = script_action_named(name);
    // The jump record belongs to else_(), which also sees to its length, so it cannot be named
    // here.
    if (!a || a->code == script_code::skip) {
        fail(std::string("no action is named ") + (name ? name : "(null)"));
        return *this;
    }
    bytes_.push_back(a->code);
    operands(a->layout, values.data(), values.size(), a->name);
    return *this;
}

// Writes an 8-byte record whose last word is the length, zero until else_() or end_if() patches
// it. The offset goes on a stack, so conditions nest and the innermost closes first.
script_builder& script_builder::if_(int kind, int16_t arg1, int16_t arg2, bool negate) {
    ifs_.push_back({bytes_.size()});
    bytes_.push_back(negate ? script_code::if_fails : script_code::if_holds);
    bytes_.push_back(uint8_t(kind));
    for (int16_t v : {arg1, arg2, int16_t(0)}) {
        bytes_.push_back(uint8_t(v));
        bytes_.push_back(uint8_t(uint16_t(v) >> 8));
    }
    return *this;
}

script_builder& script_builder::else_() {
    if (ifs_.empty() || ifs_.back().skip >= 0) {
        fail("an else without its condition");
        return *this;
    }
    open_if& c = ifs_.back();
    c.skip = long(bytes_.size());
    bytes_.push_back(script_code::skip);
    bytes_.push_back(0);
    bytes_.push_back(0);
    // The condition's block covers the then part and the jump over the else.
    patch16(c.condition + 6, bytes_.size() - c.condition - 8);
    return *this;
}

script_builder& script_builder::end_if() {
    if (ifs_.empty()) {
        fail("an end without its condition");
        return *this;
    }
    // With an else the jump's own length is patched, counted from the end of its 3 bytes: jump at
    // 40, end at 50 gives 7. Without one the condition's length is still open.
    const open_if c = ifs_.back();
    ifs_.pop_back();
    if (c.skip >= 0)
        patch16(size_t(c.skip) + 1, bytes_.size() - size_t(c.skip) - 3);
    else
        patch16(c.condition + 6, bytes_.size() - c.condition - 8);
    return *this;
}

script_builder& script_builder::raw(std::initializer_list<uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

// Closing the last block also closes its handler; the test after it catches a condition opened
// outside any handler, which close_handler() does not look at. The builder keeps its bytes, and
// the caller gets a copy.
std::optional<std::vector<uint8_t>> script_builder::finish() {
    close_block();
    if (!ifs_.empty()) fail("a condition is still open");
    if (bytes_.size() > size_t(INT16_MAX)) fail("a script longer than 32,767 bytes");
    if (!error_.empty()) return std::nullopt;
    return bytes_;
}
