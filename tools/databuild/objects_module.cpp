// objects.txt: the object definitions (objdefs.dat) and the class tree
// (objclass.dat).
//
// A [definition MODEL.3D] block is one objdefs.dat record with its class-list
// entry; definitions are numbered from 0 in file order. A [class NAME] block
// is one class of the tree, numbered from 1 in file order; a class with a
// "definition" is concrete and built from that definition, a class without
// one is abstract. Both files are read back with the game's readers before
// they are written.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>

#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "tools/databuild/modules.h"

namespace databuild {

namespace {

// ---------------------------------------------------------------------------
// Definition fields

enum class field_kind { u8, i16, i32, u32, f32 };

// One row of the table that ties a source key to its place in the binary record. `offset` is the
// byte distance from the start of objdef, `kind` fixes both the width that store writes and the
// range that read_record accepts, and `count` is the exact number of values the source has to
// give.
struct record_field {
    const char* key;
    size_t offset;
    field_kind kind;
    int count;  // values of an array field
};

// The key is the member's own name turned into text, so renaming a member of objdef also renames
// the key that sources must use. QV_FIELD(spin_rate, i32, 3) becomes {"spin_rate",
// offsetof(objdef, spin_rate), field_kind::i32, 3}.
#define QV_FIELD(name, kind, count) {#name, offsetof(objdef, name), field_kind::kind, count}

// Every field a source may set. The run-time references are left out: the
// reader clears them whatever the file holds.
const record_field record_fields[] = {
    QV_FIELD(blast_strength, i32, 1),  QV_FIELD(cockpit_control, i32, 6), QV_FIELD(lifetime_ms, i32, 1),
    QV_FIELD(shield_base, i32, 1),     QV_FIELD(hull_base, i32, 1),       QV_FIELD(class_flags, u32, 1),
    QV_FIELD(wreck_minutes, i32, 1),   QV_FIELD(height_low, f32, 1),      QV_FIELD(height_high, f32, 1),
    QV_FIELD(nav_distance, f32, 1),    QV_FIELD(thrust_gain, f32, 1),     QV_FIELD(max_speed, i32, 1),
    QV_FIELD(cruise_speed, i32, 1),    QV_FIELD(surface_speed, i32, 1),   QV_FIELD(jump_range, i32, 1),
    QV_FIELD(jump_recharge_ms, i32, 1), QV_FIELD(spin_rate, i32, 3),      QV_FIELD(yaw_rate, f32, 1),
    QV_FIELD(roll_rate, f32, 1),       QV_FIELD(pitch_rate, f32, 1),      QV_FIELD(bounce_factor, f32, 1),
    QV_FIELD(turnaround, i32, 1),      QV_FIELD(weapon_range, i32, 1),    QV_FIELD(reload_ms, i32, 1),
    QV_FIELD(tube_reload_ms, i32, 1),  QV_FIELD(lock_count, i32, 1),      QV_FIELD(min_range, f32, 1),
    QV_FIELD(max_range, f32, 1),       QV_FIELD(weapon_kind, u8, 1),      QV_FIELD(turret_count, i16, 1),
    QV_FIELD(mount_count, i16, 1),     QV_FIELD(tube_count, i16, 1),      QV_FIELD(bay_count, i16, 1),
    QV_FIELD(pod_count, i16, 1),
};

#undef QV_FIELD

// The hardpoint counts that a source leaves out are counted from the model
// when the first object of the class is made.
const char* const counted_fields[] = {"turret_count", "mount_count", "tube_count", "bay_count", "pod_count"};

// Class types by name; every type also takes its number.
const named_value class_types[] = {
    {"missile", 0},  {"civil", 2},    {"military", 3}, {"cargo", 4},      {"person", 5},
    {"asteroid", 6}, {"mine", 10},    {"ground", 11},  {"probe", 12},     {"ods", 15},
    {"naval", 17},   {"close_air_support", 19}, {"shuttle", 20}, {"transport", 21}, {"fighter", 22},
    {"cruiser", 23}, {"carrier", 24}, {"station", 26},
};

// The class-list flag word: where objects of the class move.
const named_value surface_bits[] = {{"ground", 0x400}, {"air", 0x800}, {"space", 0x1000}};

// Writes element `index` of a field whose first byte is `at`. An integer value has to be inside
// the range of T already, because converting a double that does not fit is undefined; read_record
// checks this beforehand.
template <typename T>
void put(unsigned char* at, int index, double value) {
    T v = static_cast<T>(value);
    // The step is the size of the stored type, so index 2 of an i32 field lands 8 bytes after its
    // start. The copy goes through memcpy because `at` is only a byte pointer into the record.
    std::memcpy(at + sizeof v * static_cast<size_t>(index), &v, sizeof v);
}

// Takes a double for every kind, since a double holds each 32-bit integer exactly, signed or
// unsigned. `index` is not checked here; callers keep it below field.count.
void store(objdef& record, const record_field& field, int index, double value) {
    auto* at = reinterpret_cast<unsigned char*>(&record) + field.offset;
    switch (field.kind) {
    case field_kind::u8: put<uint8_t>(at, index, value); break;
    case field_kind::i16: put<int16_t>(at, index, value); break;
    case field_kind::i32: put<int32_t>(at, index, value); break;
    case field_kind::u32: put<uint32_t>(at, index, value); break;
    case field_kind::f32: put<float>(at, index, value); break;
    }
}

// Reads the record fields of one definition block into `record`.
void read_record(field_set& f, objdef& record) {
    // These defaults go in before the source is read, so that a count given in the block replaces
    // the -1 and a count left out keeps it. A name in counted_fields has to match a key of
    // record_fields, or nothing is stored for it.
    for (const char* key : counted_fields)
        for (const record_field& field : record_fields)
            if (std::strcmp(field.key, key) == 0) store(record, field, 0, -1);
    // Filled by the game from the model and the class tree on first use.
    record.bottom_distance = -1.0f;
    record.flash_kind_cache = -1;
    record.muzzle_flash_size_cache = record.turret_flash_size_cache = -1.0f;

    // The loop runs over the table and not over the block, so a key the block leaves out keeps
    // what the record held before.
    for (const record_field& field : record_fields) {
        const source_field* src = f.one(field.key);
        if (!src) continue;
        // The number of values must match exactly: a spin_rate with two values is reported and
        // none of them is stored, rather than leaving the third at its old value.
        if (static_cast<int>(src->values.size()) != field.count) {
            f.error(*src, std::string("\"") + field.key + "\" takes " + std::to_string(field.count) + " value" +
                              (field.count == 1 ? "" : "s"));
            continue;
        }
        for (int i = 0; i < field.count; ++i) {
            const token& t = src->values[static_cast<size_t>(i)];
            std::optional<double> v;
            // Only a plain word can be a number. Any other token leaves `v` empty and ends in the
            // same error as a value out of range, such as 256 for the u8 field weapon_kind.
            if (t.kind == token::word) {
                switch (field.kind) {
                case field_kind::u8: v = parse_integer(t.text, 0, UINT8_MAX); break;
                case field_kind::i16: v = parse_integer(t.text, INT16_MIN, INT16_MAX); break;
                case field_kind::i32: v = parse_integer(t.text, INT32_MIN, INT32_MAX); break;
                case field_kind::u32: v = parse_integer(t.text, 0, UINT32_MAX); break;
                case field_kind::f32: v = parse_real(t.text); break;
                }
            }
            // The first bad value ends this field, though values before it are already in the
            // record. That half-filled record goes no further, because build_objects stops once a
            // message has been added.
            if (!v) {
                f.error(*src, std::string("\"") + field.key + "\": " + t.text + " does not fit the field");
                break;
            }
            store(record, field, i, *v);
        }
    }
}

// ---------------------------------------------------------------------------
// Class variables:
//   number N | integer N | string "TEXT" | class NAME | enum [ N ... ]
//   | list [ VALUE ... ] | struct [ VALUE ... ]

class var_parser {
public:
    // Both the tokens and the class map are held by reference and must outlive the parser. `start`
    // is the index of the first token to read, which lets the caller skip the variable's number.
    var_parser(const std::vector<token>& tokens, size_t start, const std::map<std::string, uint16_t>& classes)
        : tokens_(tokens), pos_(start), classes_(classes) {}

    // The whole token list must make up exactly one value. With "number 5 6" the value ends after
    // 5, the position still points at 6, and the result is an error instead of a silently dropped
    // token. `why` is set only on failure.
    std::optional<class_var_desc> parse_all(std::string& why) {
        std::optional<class_var_desc> v = value(why);
        if (v && pos_ != tokens_.size()) {
            why = "more after the value: " + tokens_[pos_].text;
            return std::nullopt;
        }
        return v;
    }

private:
    // Returns the current token and steps past it, or null at the end without moving, so pos_
    // never exceeds the token count.
    const token* next() { return pos_ < tokens_.size() ? &tokens_[pos_++] : nullptr; }

    // Recursive descent: the first word picks the kind, and list and struct call this method again
    // for each element. For "list [ number 1 list [ ] ]" the outer list collects a number and then
    // an empty list. There is no stepping back after a failure; the innermost reason is passed
    // straight out through `why`.
    std::optional<class_var_desc> value(std::string& why) {
        const token* kind = next();
        if (!kind || kind->kind != token::word) {
            why = "a value begins with number, integer, string, class, enum, list or struct";
            return std::nullopt;
        }
        const std::string& k = kind->text;
        if (k == "list" || k == "struct") {
            if (!open(why)) return std::nullopt;
            std::vector<class_var_desc> elements;
            // Stops at the ']' without consuming it, or at the end of the tokens; close then tells
            // the two apart. A ']' directly after the '[' gives an empty list, which is accepted.
            while (pos_ < tokens_.size() && tokens_[pos_].kind != token::close) {
                std::optional<class_var_desc> e = value(why);
                if (!e) return std::nullopt;
                elements.push_back(std::move(*e));
            }
            if (!close(why) || !fits_count(elements.size(), why)) return std::nullopt;
            return k == "list" ? class_var_desc::list(std::move(elements))
                               : class_var_desc::structure(std::move(elements));
        }
        if (k == "enum") {
            if (!open(why)) return std::nullopt;
            std::vector<int16_t> values;
            // Elements of an enum are bare numbers with no kind in front, unlike those of a list.
            // Any token that is not a word ends the loop, so a nested '[' shows up as the missing
            // ']' that close reports.
            while (pos_ < tokens_.size() && tokens_[pos_].kind == token::word) {
                std::optional<int64_t> v = parse_integer(tokens_[pos_++].text, INT16_MIN, INT16_MAX);
                if (!v) {
                    why = "an enum holds 16-bit numbers";
                    return std::nullopt;
                }
                values.push_back(static_cast<int16_t>(*v));
            }
            if (!close(why) || !fits_count(values.size(), why)) return std::nullopt;
            return class_var_desc::enumeration(std::move(values));
        }
        // All remaining kinds take one token. This test comes before the kind is looked at, so an
        // unknown word with nothing after it is also told that it takes one value.
        const token* arg = next();
        if (!arg || arg->kind == token::open || arg->kind == token::close) {
            why = k + " takes one value";
            return std::nullopt;
        }
        // The two kinds differ only in width: 40000 is refused as a number, whose limit is 32767,
        // but accepted as an integer. The limits are checked here so that the casts below cannot
        // lose bits.
        if (k == "number" || k == "integer") {
            bool wide = k == "integer";
            std::optional<int64_t> v = arg->kind == token::word
                                           ? parse_integer(arg->text, wide ? INT32_MIN : INT16_MIN,
                                                           wide ? INT32_MAX : INT16_MAX)
                                           : std::nullopt;
            if (!v) {
                why = k + " takes a " + (wide ? "32" : "16") + "-bit integer, not " + arg->text;
                return std::nullopt;
            }
            return wide ? class_var_desc::integer(static_cast<int32_t>(*v))
                        : class_var_desc::number(static_cast<int16_t>(*v));
        }
        // The token's kind is not tested beyond the bracket check above, so a single bare word
        // serves as a string as well as a quoted text.
        if (k == "string") {
            if (arg->text.size() > INT16_MAX) {
                why = "the string is too long";
                return std::nullopt;
            }
            return class_var_desc::string(arg->text);
        }
        // The lookup needs the exact spelling of the class header, including case. What is stored
        // is the class's number, counted from 1, and not its name.
        if (k == "class") {
            auto it = classes_.find(arg->text);
            if (it == classes_.end()) {
                why = "there is no class " + arg->text;
                return std::nullopt;
            }
            return class_var_desc::class_ref(it->second);
        }
        why = "unknown kind of value " + k;
        return std::nullopt;
    }

    // Uses up a token even when it is the wrong one, which does no harm because every caller gives
    // up on false.
    bool open(std::string& why) {
        const token* t = next();
        if (t && t->kind == token::open) return true;
        why = "a '[' must follow";
        return false;
    }
    bool close(std::string& why) {
        const token* t = next();
        if (t && t->kind == token::close) return true;
        why = "a ']' is missing";
        return false;
    }
    static bool fits_count(size_t n, std::string& why) {
        if (n <= UINT16_MAX) return true;
        why = "more than 65,535 elements";
        return false;
    }

    const std::vector<token>& tokens_;
    size_t pos_;
    const std::map<std::string, uint16_t>& classes_;
};

// ---------------------------------------------------------------------------

// The game finds a class by name with blanks taken as '_' in a buffer of 128.
bool good_class_name(const std::string& name) { return is_identifier(name) && name.size() < 128; }

// The class list's strings, as the region list's: at most 259 characters.

struct objects_source {
    // The position in this list is the definition's number, and it is what classes and the
    // fallback refer to.
    std::vector<objdefs_file_entry> definitions;
    std::map<std::string, size_t> definition_index;  // upper-case model name
    // In the order of the class blocks, so the class at position 0 is the one that parents and
    // class values call 1.
    std::vector<class_desc> classes;
};

// Turns one block into an entry of src.definitions. Errors in single fields do not keep the entry
// out, so classes that name this definition still find it and no follow-on errors appear; only a
// bad header or a repeated name drops it.
void read_definition(build_context& ctx, const source_doc& doc, const source_block& block, objects_source& src) {
    std::string where = doc.where(block.line);
    if (block.header.size() != 1 || !good_text(block.header[0].text) || block.header[0].text.empty()) {
        ctx.diag.error(where, "a definition is \"[definition MODEL.3D]\"");
        return;
    }
    objdefs_file_entry entry;
    entry.name = block.header[0].text;
    field_set f(doc, block.fields, block.line, ctx.diag);
    entry.second = f.text("display");
    if (!good_text(entry.second)) f.error("\"display\" is a text key of printable ASCII");
    if (const source_field* type = f.one("class_type", true)) {
        std::optional<int64_t> v;
        if (type->values.size() == 1) v = named_or_number(type->values[0].text, class_types, INT16_MIN, INT16_MAX);
        if (v)
            entry.record.class_type = static_cast<int16_t>(*v);
        else
            f.error(*type, "\"class_type\" is a class type name or number, not " + joined(type->values));
    }
    // Each word adds its bits to the flag word: "ground space" gives 0x400 | 0x1000 = 0x1400. A
    // plain number is merged in the same way, so it can be mixed with names.
    for (const std::string& word : f.words("surfaces")) {
        std::optional<int64_t> bit = named_or_number(word, surface_bits, 0, INT32_MAX);
        if (bit)
            entry.flags |= static_cast<int32_t>(*bit);
        else
            f.error("\"surfaces\" are ground, air, space or a number, not " + word);
    }
    read_record(f, entry.record);
    f.finish();
    // The current size is the position the entry will get, so the map and the list stay in step
    // only if the push below follows each successful emplace. The upper-case key makes names that
    // differ just in case count as the same definition.
    auto [it, fresh] = src.definition_index.emplace(platform::upper_ascii(entry.name), src.definitions.size());
    if (!fresh) {
        ctx.diag.error(where, "the definition " + entry.name + " is given twice");
        return;
    }
    src.definitions.push_back(std::move(entry));
}

// Works in two passes, first numbering the names and then reading the fields. src.definition_index
// must be complete before the call, because the "definition" field of a class is looked up in it.
void read_classes(build_context& ctx, const source_doc& doc, objects_source& src) {
    // Classes may name later classes as parents or values, so the names come first.
    std::map<std::string, uint16_t> index;  // 1-based class index by name
    // Points into doc.blocks, which stays unchanged for the whole function. Only blocks with a
    // valid, new name are kept, so a refused one uses up no number.
    std::vector<const source_block*> blocks;
    for (const source_block& block : doc.blocks) {
        if (block.kind != "class") continue;
        std::string where = doc.where(block.line);
        if (block.header.size() != 1 || !good_class_name(block.header[0].text)) {
            ctx.diag.error(where, "a class is \"[class NAME]\", the name of letters, digits and '_'");
            continue;
        }
        std::string name = block.header[0].text;
        // The game finds classes by name without regard to case.
        bool clash = std::any_of(index.begin(), index.end(),
                                 [&](const auto& e) { return platform::upper_ascii(e.first) == platform::upper_ascii(name); });
        if (clash) {
            ctx.diag.error(where, "the class " + name + " is given twice");
            continue;
        }
        // The block is added before its number is taken, which makes the first class 1. The cast
        // could wrap in a huge file, but the size check after the loop returns before any such
        // number is used.
        blocks.push_back(&block);
        index.emplace(name, static_cast<uint16_t>(blocks.size()));
    }
    if (blocks.size() > INT16_MAX) {
        ctx.diag.error(doc.shown, "more than 32,767 classes");
        return;
    }

    std::map<int64_t, int> ids;
    for (const source_block* block : blocks) {
        field_set f(doc, block->fields, block->line, ctx.diag);
        class_desc c;
        c.name = block->header[0].text;
        int64_t id = f.integer("id", INT16_MIN, INT16_MAX, 0, true);
        c.id = static_cast<int16_t>(id);
        // Only an id that is really given is entered, so several classes that lack the field are
        // not reported a second time for sharing a value.
        if (f.one("id")) {
            auto [it, fresh] = ids.emplace(id, block->line);
            if (!fresh)
                f.error("the class id " + std::to_string(id) + " is taken (line " + std::to_string(it->second) + ")");
        }
        std::string definition = f.text("definition");
        // The position found becomes the object type, so the second definition in the file gives
        // 1. Without this field object_type is left as class_desc sets it up.
        if (!definition.empty()) {
            auto it = src.definition_index.find(platform::upper_ascii(definition));
            if (it == src.definition_index.end()) {
                f.error("there is no definition " + definition);
            } else if (it->second == 0) {
                // Object type 0 marks an abstract class.
                f.error("definition 0 cannot back a class: object type 0 means abstract");
            } else {
                c.object_type = static_cast<int16_t>(it->second);
            }
        }
        for (const std::string& parent : f.words("parents")) {
            auto it = index.find(parent);
            if (it == index.end())
                f.error("there is no class " + parent);
            else
                c.parents.push_back(it->second);
        }
        // Starts empty for each class: a variable number may occur once within a class, while
        // another class is free to use the same one.
        std::map<int64_t, int> numbers;
        for (const source_field* var : f.all("var")) {
            std::optional<int64_t> number;
            if (!var->values.empty() && var->values[0].kind == token::word)
                number = parse_integer(var->values[0].text, 0, 0x7fff);
            if (!number) {
                f.error(*var, "a variable is \"var NUMBER VALUE\", the number from 0 to 32767");
                continue;
            }
            if (!numbers.emplace(*number, var->line).second) {
                f.error(*var, "variable " + std::to_string(*number) + " is given twice");
                continue;
            }
            std::string why;
            // Token 0 is the variable's number, so parsing starts at 1: in "var 7 list [ number 1
            // ]" the parser first sees "list". It gets the full name index, which is why a class
            // value can point forward in the file.
            std::optional<class_var_desc> value = var_parser(var->values, 1, index).parse_all(why);
            if (!value) {
                f.error(*var, why);
                continue;
            }
            c.vars.emplace_back(static_cast<uint16_t>(*number), std::move(*value));
        }
        f.finish();
        // Added even after errors in its fields, so that every kept block has its entry and
        // positions go on matching the numbers in `index`.
        src.classes.push_back(std::move(c));
    }
}

// Reads the written files back with the game's readers.
void check_readers(build_context& ctx, const std::string& shown, const std::vector<uint8_t>& defs,
                   const std::vector<uint8_t>& classes) {
    // The readers keep what they load in state of their own, hence the two free calls at the end,
    // which run whether or not the data was accepted. The class list is tried only after the
    // definitions pass, so the first refusal is the one reported.
    std::string error = objdefs_read(defs, "objdefs.dat");
    if (error.empty()) error = class_read(classes, "objclass.dat");
    if (!error.empty()) ctx.diag.error(shown, "the game's readers refuse what was written: " + error);
    class_free_all();
    objdefs_free();
}

}  // namespace

// Reads every definition, then the classes, then resolves the fallback, and only after that makes
// bytes. Problems in the text are gathered along the way, so one run reports as many of them as it
// can.
void build_objects(build_context& ctx) {
    std::optional<source_doc> doc = ctx.read("objects.txt");
    if (!doc) return;
    // Remembered so that messages from earlier steps of the build do not stop this one; only a
    // message added from here on does.
    size_t errors_before = ctx.diag.messages().size();
    field_set head(*doc, doc->head, 1, ctx.diag);
    std::string set = head.text("set", "", true);
    std::string fallback = head.text("fallback", "", true);

    objects_source src;
    // Class blocks are passed over in this loop and read afterwards, so a class may stand above
    // the definition it names.
    for (const source_block& block : doc->blocks) {
        if (block.kind == "definition")
            read_definition(ctx, *doc, block, src);
        else if (block.kind != "class")
            ctx.diag.error(doc->where(block.line), "a block here is [definition ...] or [class ...]");
    }
    read_classes(ctx, *doc, src);

    // Unlike a definition that backs a class, the fallback may be number 0. An unknown name also
    // leaves 0 here, but its error ends the function before the value is used.
    uint16_t fallback_index = 0;
    if (!fallback.empty()) {
        auto it = src.definition_index.find(platform::upper_ascii(fallback));
        if (it == src.definition_index.end())
            head.error("the fallback " + fallback + " is no definition");
        else
            fallback_index = static_cast<uint16_t>(it->second);
    }
    head.finish();
    if (src.definitions.empty()) ctx.diag.error(doc->shown, "holds no definition");
    if (ctx.diag.messages().size() != errors_before) return;

    // Both builders return nothing when the data cannot be expressed in the format, and neither
    // file is added unless both succeed.
    std::optional<std::vector<uint8_t>> defs = objdefs_file_bytes(src.definitions, fallback_index);
    std::optional<std::vector<uint8_t>> classes = class_file_bytes(src.classes);
    if (!defs || !classes) {
        ctx.diag.error(doc->shown, "does not fit the file formats");
        return;
    }
    check_readers(ctx, doc->shown, *defs, *classes);
    // A set name that is not in the set list is reported by add_to_set, so it needs no check here.
    ctx.out.add_to_set(set, "objdefs.dat", std::string(defs->begin(), defs->end()), doc->shown);
    ctx.out.add_to_set(set, "objclass.dat", std::string(classes->begin(), classes->end()), doc->shown);
}

}  // namespace databuild
