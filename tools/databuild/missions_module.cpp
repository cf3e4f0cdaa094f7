// missions/*.txt: the demo scenarios, each built into its resource set as
// "<scenario>.MIS" and "<scenario>.DAT" under every name the source gives.
//
// Head keys: set (the resource set), scenarios (the names). Blocks:
//   [objective KEY]        region, start_event, end_event, completion_event,
//                          reminder_event, run_minutes, wrap_up_minutes,
//                          pause_minutes, hq "LINE" (repeats, in order)
//   [object ID "REGION"]   a mission object: class NAME, name, portrait,
//                          text3, text4, text5, shield, armour, engines,
//                          weapons, structure, systems (percent), cloak
//                          (the cloak tactics byte), race, caste
//   [script]               the script of the object above it: one record a
//                          line (the head comment of data/missions/orrin.txt)
//   [wings "REGION"]       entry PERIOD CHANCE RACE CASTE CLASS BOARDER_MASK
//                          BOARDER_CHANCE (repeats)
//   [debris "LOCATION"]    item A B C D E (repeats)
//   [event KEY]            at MINUTE PERIOD (repeats; period 0 once)
// Texts in scripts ("quoted") become entries of the string table, as do
// the HQ lines. The written file is read back with the game's reader.
#include <algorithm>
#include <filesystem>
#include <map>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "world/world.h"
#include "tools/databuild/modules.h"

namespace databuild {

namespace fs = std::filesystem;

namespace {

// Words a script may use in place of a target's number. operand() looks them up, so a script that
// says player compiles to the same operand as one that says 4098.
const named_value target_names[] = {
    {"self", 4096},   {"any", 4097},    {"player", 4098},   {"carrier", 4099},    {"home", 4118},
    {"leader", 4119}, {"target", 4120}, {"detected", 4121}, {"derelict", 4122}, {"sos", 4123},
};

// Placement words for a script's start record. compile() also takes a bare number there, but only
// from 8 to 12.
const named_value placements[] = {
    {"near", placement_near},         {"map_zone", placement_map_zone}, {"circle", placement_circle},
    {"random", placement_random},     {"formation", placement_formation},
};

// Event words for a script's on record. An event with no word here can still be written as its
// number, since compile() takes 0 to 255.
const named_value events[] = {
    {"start", 20},         {"user_event", 21},     {"attacked", 22},  {"damage_band", 23},  {"reach", 24},
    {"enter_region", 25},  {"destroyed_by", 26},   {"picked_up_by", 27}, {"crippled", 28},  {"detect", 29},
    {"detect_fired", 30},  {"seen", 33},           {"destroyed", 34}, {"region_clear", 36}, {"scenario_start", 37},
    {"docked", 99},        {"landed", 100},
};

// What a build knows of the world: the class tree and the region list this
// build wrote, read back with the game's readers for as long as it lives.
class world_tables {
public:
    // Looks through every file the modules before this one have put into a set, so the modules
    // that make objclass.dat and connect.dat must have run already. The bytes come from the
    // pending output in memory, not from the working folder.
    explicit world_tables(build_context& ctx) {
        for (const set_def& s : ctx.out.sets())
            if (const std::vector<made_file>* files = ctx.out.set_files(s.name))
                for (const made_file& f : *files) {
                    // A view of the bytes held by the output, not a copy.
                    const std::span<const uint8_t> image(reinterpret_cast<const uint8_t*>(f.bytes.data()), f.bytes.size());
                    // The reader returns its fault as text, so an empty result means the table
                    // loaded. If several sets hold the file, each is read in turn and the flag
                    // tells how the last one went.
                    if (platform::equal_nocase(f.name, "objclass.dat")) classes_ = class_read(image, "objclass.dat").empty();
                    if (platform::equal_nocase(f.name, "connect.dat")) regions_ = connect_read(image, "connect.dat").empty();
                }
    }
    // The readers fill tables that are global to the program, so they are released here, also when
    // only one of the two loaded. Nothing may look up a class or a region after this.
    ~world_tables() {
        class_free_all();
        connect_free();
    }
    // Both tables are needed: objects and wings look up classes, and nearly every block names a
    // region or a location.
    bool ready() const { return classes_ && regions_; }

private:
    bool classes_ = false, regions_ = false;
};

class mission_reader {
public:
    mission_reader(build_context& ctx, const source_doc& doc) : ctx_(ctx), doc_(doc) {}

    mission_file_desc desc;
    // The string table. Entry 0 is a fixed empty string that text_index() never hands out, so the
    // first real text gets index 1.
    std::vector<std::string> texts = {""};

    void read() {
        // One list for each region, also for those that stay empty, because object() uses the
        // region number as the index.
        desc.regions.resize(size_t(region_count));
        for (size_t i = 0; i < doc_.blocks.size(); ++i) {
            const source_block& b = doc_.blocks[i];
            if (b.kind == "objective") {
                objective(b);
            } else if (b.kind == "object") {
                // A script belongs to the object directly before it. The ++i consumes that block
                // here, so the loop does not meet it again; a script anywhere else falls through
                // to the error below.
                const source_block* script = i + 1 < doc_.blocks.size() && doc_.blocks[i + 1].kind == "script"
                                                 ? &doc_.blocks[++i]
                                                 : nullptr;
                object(b, script);
            } else if (b.kind == "wings") {
                wings(b);
            } else if (b.kind == "debris") {
                debris(b);
            } else if (b.kind == "event") {
                event(b);
            } else {
                error(b.line, "a block here is [objective ...], [object ...] with its [script], [wings ...], "
                              "[debris ...] or [event ...]");
            }
        }
    }

private:
    void error(int line, const std::string& text) { ctx_.diag.error(doc_.where(line), text); }

    // Gives the index of a text in the string table and adds the text if it is new, so equal texts
    // share one entry. With a table of "" and "A", asking for "B" appends it and returns 2, and
    // asking for "A" returns 1. HQ lines and script texts share this table, so the order of the
    // blocks decides the numbers.
    int16_t text_index(const std::string& text, int line) {
        if (!is_plain_text(text, 1000)) error(line, "a text is printable ASCII of at most 1,000 characters");
        auto it = std::find(texts.begin() + 1, texts.end(), text);
        if (it != texts.end()) return int16_t(it - texts.begin());
        // The size counts the empty entry 0, so 32,766 real texts fit and the highest index is
        // 32,766, within int16_t.
        if (texts.size() >= size_t(INT16_MAX)) error(line, "more than 32,766 texts");
        texts.push_back(text);
        return int16_t(texts.size() - 1);
    }

    // Finds a region's number by name without regard to case; regions without a name are passed
    // over. The 0 returned after an error is itself a valid region number, so only the reported
    // error tells the two apart.
    int region_named(const std::string& name, int line) {
        for (int r = 0; r < region_count; ++r)
            if (regions[r].name() && platform::equal_nocase(regions[r].name(), name)) return r;
        error(line, "there is no region " + name);
        return 0;
    }

    // Checks that the header has exactly count values and parses the first as a number from lo to
    // hi. With a count of 2 the second value is the region name, which the caller looks up itself.
    std::optional<int64_t> header_integer(const source_block& b, int64_t lo, int64_t hi, size_t count) {
        std::optional<int64_t> v;
        if (b.header.size() == count) v = parse_integer(b.header[0].text, lo, hi);
        if (!v) error(b.line, "the block's header is [" + b.kind + " NUMBER" + (count == 2 ? " \"REGION\"" : "") + "]");
        return v;
    }

    void objective(const source_block& b) {
        const auto key = header_integer(b, INT32_MIN, INT32_MAX, 1);
        field_set f(doc_, b.fields, b.line, ctx_.diag);
        mission_objective o;
        o.key = int32_t(key.value_or(0));
        const std::string region = f.text("region", "", true);
        // An empty name skips the lookup, so region_named() does not complain about a region
        // called nothing.
        o.region = region.empty() ? 0 : region_named(region, b.line);
        o.start_event = int32_t(f.integer("start_event", INT16_MIN, INT16_MAX, 0));
        o.end_event = int32_t(f.integer("end_event", INT16_MIN, INT16_MAX, 0));
        o.completion_event = int32_t(f.integer("completion_event", INT16_MIN, INT16_MAX, 0));
        o.reminder_event = int32_t(f.integer("reminder_event", INT16_MIN, INT16_MAX, 0));
        o.run_time = int32_t(f.integer("run_minutes", 0, INT32_MAX, 0));
        o.wrap_up_time = int32_t(f.integer("wrap_up_minutes", 0, INT32_MAX, 0));
        o.pause = int32_t(f.integer("pause_minutes", 0, INT32_MAX, 0));
        // The lines are stored as indices into the string table, in source order. A line that
        // repeats an earlier text gets the same index again.
        for (const source_field* line : f.all("hq")) {
            if (line->values.size() != 1 || line->values[0].kind != token::quoted)
                f.error(*line, "an HQ line is one \"quoted text\"");
            else
                o.lines.push_back(text_index(line->values[0].text, line->line));
        }
        f.finish();
        desc.objectives.push_back(std::move(o));
    }

    // Adds one object to its region's list. script is null when no script block follows, and the
    // object then keeps the script its description starts with.
    void object(const source_block& b, const source_block* script) {
        const auto id = header_integer(b, 1, INT16_MAX, 2);
        // A header of the wrong length has already been reported by header_integer(), so region 0
        // is taken here without a second message.
        const int region = b.header.size() == 2 ? region_named(b.header[1].text, b.line) : 0;
        field_set f(doc_, b.fields, b.line, ctx_.diag);
        mission_object_desc o;
        o.mission_id = int16_t(id.value_or(0));
        const std::string class_name = f.text("class", "", true);
        const class_entry* entry = class_name.empty() ? nullptr : class_lookup_by_name(class_name.c_str());
        if (!entry || entry->is_abstract())
            f.error("\"class\" names a class with a definition, not " + class_name);
        else {
            // Counted from 1: the class at class_table[4] is stored as 5. wings() stores the same
            // class counted from 0, as 4.
            o.class_tree_index = int32_t(entry - class_table.data()) + 1;
            o.object_class = entry->object_type;
        }
        // The order here is the slot order in the object's texts: text5 goes to slot 0, portrait
        // to 1, name to 2, text3 to 3 and text4 to 4. Moving a key moves its text to another slot.
        // These texts are kept in the object itself and do not enter the string table.
        const char* text_keys[] = {"text5", "portrait", "name", "text3", "text4"};
        for (size_t k = 0; k < 5; ++k) {
            o.texts[k] = f.text(text_keys[k]);
            if (!is_plain_text(o.texts[k], size_t(INT16_MAX))) f.error(std::string("\"") + text_keys[k] + "\" is printable ASCII");
        }
        // A percentage the source leaves out counts as 100, while cloak, race and caste default to
        // 0.
        o.shield_percent = int8_t(f.integer("shield", 0, 100, 100));
        o.armour_percent = int8_t(f.integer("armour", 0, 100, 100));
        o.engines = uint8_t(f.integer("engines", 0, 100, 100));
        o.weapons = uint8_t(f.integer("weapons", 0, 100, 100));
        o.structure = uint8_t(f.integer("structure", 0, 100, 100));
        o.systems = uint8_t(f.integer("systems", 0, 100, 100));
        o.cloak = uint8_t(f.integer("cloak", 0, UINT8_MAX, 0));
        o.race = uint8_t(f.integer("race", 0, UINT8_MAX, 0));
        o.caste = uint8_t(f.integer("caste", 0, UINT8_MAX, 0));
        f.finish();
        if (script) o.script = compile(*script);
        // Done before the push, so the new object is not compared with itself. Ids need to differ
        // only within a region; the same id in two regions is accepted.
        for (const mission_object_desc& other : desc.regions[size_t(region)])
            if (other.mission_id == o.mission_id) error(b.line, "the region has mission id " + std::to_string(o.mission_id) + " twice");
        desc.regions[size_t(region)].push_back(std::move(o));
    }

    // One operand: a number, a target name, or a quoted text (its index).
    std::optional<double> operand(const token& t, int line) {
        // Quoted texts are taken first, so "player" in quotes is a string table entry while the
        // bare word player is target 4098. Names and whole numbers come next, and a value such as
        // 2.5 is left to parse_real().
        if (t.kind == token::quoted) return text_index(t.text, line);
        if (auto n = named_or_number(t.text, target_names, INT32_MIN, INT32_MAX)) return double(*n);
        if (auto r = parse_real(t.text)) return *r;
        error(line, "\"" + t.text + "\" is no number, target name or quoted text");
        return std::nullopt;
    }
    // Converts the values from position from onward. A bad one becomes 0 instead of being dropped,
    // so the operands after it keep their positions; operand() has already reported it.
    std::vector<double> operands(const source_field& field, size_t from) {
        std::vector<double> out;
        for (size_t i = from; i < field.values.size(); ++i) out.push_back(operand(field.values[i], field.line).value_or(0));
        return out;
    }

    // Feeds the script to the builder record by record, in source order. A malformed start or on
    // is reported and skipped, and the lines after it are still checked. A fault found by the
    // builder ends the script with an empty result.
    std::vector<uint8_t> compile(const source_block& script) {
        script_builder b;
        for (const source_field& field : script.fields) {
            const std::string& key = field.key;
            // The first words of "start" and "on" are names, not operands.
            const size_t from = key == "start" ? 2 : key == "on" ? 1 : 0;
            const std::vector<double> v = operands(field, std::min(from, field.values.size()));
            // An operand that is not given reads as 0: "if 3 7" passes 3, 7 and 0.
            auto at = [&](size_t i) { return i < v.size() ? v[i] : 0.0; };
            // The builder reports faults through its error text. Comparing the text's length
            // before and after the record ties a new fault to this line.
            const size_t before = b.error().size();
            if (key == "start") {
                std::optional<int64_t> kind, delay;
                // "start 500 circle 1 2" gives a delay of 500, the placement circle and the
                // operands 1 and 2. With fewer than two values both optionals stay empty and the
                // error below covers it.
                if (field.values.size() >= 2) {
                    delay = parse_integer(field.values[0].text, 0, INT32_MAX);
                    kind = named_or_number(field.values[1].text, placements, 8, 12);
                }
                if (!kind || !delay) {
                    error(field.line, "a start record is: start DELAY_MS PLACEMENT OPERANDS...");
                    continue;
                }
                b.start(int32_t(*delay), int(*kind), v);
            } else if (key == "circle") {
                b.nav(script_code::circle, v);
            } else if (key == "nav_end") {
                b.nav_end();
            } else if (key == "separator") {
                b.separator();
            } else if (key == "block") {
                b.block(int16_t(at(0)));
            } else if (key == "on") {
                std::optional<int64_t> code;
                // "on docked 5" gives code 99 with the single key 5.
                if (!field.values.empty()) code = named_or_number(field.values[0].text, events, 0, 255);
                if (!code) {
                    error(field.line, "a handler is: on EVENT KEYS...");
                    continue;
                }
                b.handler(int(*code), v);
            } else if (key == "if" || key == "ifnot") {
                // Both forms share one builder call; the last argument tells ifnot from if.
                b.if_(int(at(0)), int16_t(at(1)), int16_t(at(2)), key == "ifnot");
            } else if (key == "else") {
                b.else_();
            } else if (key == "end") {
                b.end_if();
            } else {
                // Any other word goes to the builder as the name of an action, so a new kind of
                // record needs its own branch before this one.
                b.action(key.c_str(), v);
            }
            if (b.error().size() != before) {
                error(field.line, b.error());
                return {};
            }
        }
        // A fault that shows only once the script is complete has no single record to blame, so it
        // is reported at the line of the script block.
        std::optional<std::vector<uint8_t>> bytes = b.finish();
        if (!bytes) {
            error(script.line, b.error());
            return {};
        }
        return *bytes;
    }

    // Each block becomes one group of wings for a region. Entries of the wrong shape are reported
    // and left out.
    void wings(const source_block& b) {
        if (b.header.size() != 1) error(b.line, "a wings block is [wings \"REGION\"]");
        mission_wings_desc w;
        w.region = int16_t(b.header.empty() ? 0 : region_named(b.header[0].text, b.line));
        for (const source_field& field : b.fields) {
            if (field.key != "entry" || field.values.size() != 7) {
                error(field.line, "a wing is: entry PERIOD CHANCE RACE CASTE CLASS BOARDER_MASK BOARDER_CHANCE");
                continue;
            }
            // Parses one value of the entry within its range. A bad value is reported and read as
            // 0, so a single entry can give several messages.
            auto number = [&](size_t i, int64_t lo, int64_t hi) {
                auto v = parse_integer(field.values[i].text, lo, hi);
                if (!v) error(field.line, "\"" + field.values[i].text + "\" is out of range");
                return v.value_or(0);
            };
            wing_entry e;
            e.period = int32_t(number(0, 1, INT32_MAX));
            e.chance = uint16_t(number(1, 0, UINT16_MAX));
            e.race = uint16_t(number(2, 0, UINT16_MAX));
            e.caste = uint16_t(number(3, 0, UINT16_MAX));
            const class_entry* c = class_lookup_by_name(field.values[4].text.c_str());
            if (!c) error(field.line, "there is no class " + field.values[4].text);
            // The class's position in class_table, counted from 0. An unknown class also leaves 0
            // here, but the error above keeps it from being written.
            e.class_code = int16_t(c ? c - class_table.data() : 0);
            e.boarder_mask = uint8_t(number(5, 0, UINT8_MAX));
            e.boarder_chance = uint16_t(number(6, 0, UINT16_MAX));
            // The region is repeated in every entry, besides being stored once for the group.
            e.region = w.region;
            w.entries.push_back(e);
        }
        desc.wings.push_back(std::move(w));
    }

    // The header names only a location; the region is found by searching the locations of all
    // regions, and the first match without regard to case wins.
    void debris(const source_block& b) {
        mission_debris_desc d;
        bool found = false;
        // The break below leaves only the inner loop, so found has to stop this one too. A header
        // without exactly one value skips the search and ends in the same error as an unknown
        // location.
        for (int r = 0; r < region_count && !found && b.header.size() == 1; ++r)
            for (const region_location& l : region_locations(regions[r])) {
                const char* name = connect_string(l.name);
                if (name && platform::equal_nocase(name, b.header[0].text)) {
                    d.location_id = l.id;
                    d.region = int16_t(r);
                    found = true;
                    break;
                }
            }
        if (!found) error(b.line, "a debris block is [debris \"LOCATION\"] of a location of regions.txt");
        for (const source_field& field : b.fields) {
            // All five stay empty if the key or the number of values is wrong, so the one test
            // below covers a wrong shape as well as a value out of range.
            std::optional<int64_t> v[5];
            if (field.key == "item" && field.values.size() == 5) {
                v[0] = parse_integer(field.values[0].text, 0, UINT16_MAX);
                for (size_t i = 1; i < 4; ++i) v[i] = parse_integer(field.values[i].text, INT16_MIN, INT16_MAX);
                v[4] = parse_integer(field.values[4].text, INT32_MIN, INT32_MAX);
            }
            if (!v[0] || !v[1] || !v[2] || !v[3] || !v[4]) {
                error(field.line, "a debris item is: item A B C D E");
                continue;
            }
            // The first and last values change places: "item 1 2 3 4 5" is stored as 5, 2, 3, 4,
            // 1.
            d.items.push_back({int32_t(*v[4]), int16_t(*v[1]), int16_t(*v[2]), int16_t(*v[3]), uint16_t(*v[0])});
        }
        desc.debris.push_back(std::move(d));
    }

    // Collects the times of one event key in source order. The minute may be negative, the period
    // may not, and a line that is not a proper "at" is reported and left out.
    void event(const source_block& b) {
        const auto key = header_integer(b, INT16_MIN, INT16_MAX, 1);
        mission_event_group g;
        g.key = int16_t(key.value_or(0));
        for (const source_field& field : b.fields) {
            std::optional<int64_t> minute, period;
            if (field.key == "at" && field.values.size() == 2) {
                minute = parse_integer(field.values[0].text, INT32_MIN, INT32_MAX);
                period = parse_integer(field.values[1].text, 0, INT32_MAX);
            }
            if (!minute || !period) {
                error(field.line, "an event time is: at MINUTE PERIOD");
                continue;
            }
            g.times.push_back({int32_t(*minute), int32_t(*period)});
        }
        desc.events.push_back(std::move(g));
    }

    build_context& ctx_;
    const source_doc& doc_;
};

// Builds one source in stages: the head, the blocks, the bytes of both files, the read-back and
// last the output. Each stage after the blocks needs the one before it to have succeeded, so a
// faulty source adds nothing to the set. The class and region tables must be loaded by then.
void build_one(build_context& ctx, const fs::path& file) {
    std::optional<source_doc> doc = ctx.read(file.lexically_relative(ctx.data));
    if (!doc) return;
    // Errors are counted from here, so a fault in an earlier source does not keep this one from
    // being built and checked.
    const size_t errors_before = ctx.diag.messages().size();
    field_set head(*doc, doc->head, 1, ctx.diag);
    const std::string set = head.text("set", "", true);
    const std::vector<std::string> names = head.words("scenarios", true);
    head.finish();
    for (const std::string& name : names)
        if (name.empty() || name.size() > 11 || !is_identifier(name))
            ctx.diag.error(doc->shown, "a scenario name is 1 to 11 letters, digits or '_', not \"" + name + "\"");
    mission_reader reader(ctx, *doc);
    reader.read();
    if (ctx.diag.messages().size() != errors_before) return;

    std::optional<std::vector<uint8_t>> mis = mission_file_bytes(reader.desc);
    std::optional<std::vector<uint8_t>> dat = strings_file_bytes(reader.texts);
    if (!mis || !dat) {
        ctx.diag.error(doc->shown, "does not fit the file formats");
        return;
    }
    // These only receive what the readers return and are then dropped; the proof is that the
    // game's readers accept the bytes.
    mission_file_desc back;
    std::vector<std::string> texts;
    std::string fault = mission_file_read(*mis, region_count, back);
    // Runs only if the mission file was accepted, so the first fault is the one reported.
    if (fault.empty()) fault = script_strings_read(*dat, texts);
    if (!fault.empty()) {
        ctx.diag.error(doc->shown, "the game's readers refuse what was written: " + fault);
        return;
    }
    // Every scenario name gets its own pair of files with identical bytes.
    for (const std::string& name : names) {
        ctx.out.add_to_set(set, name + ".MIS", std::string(mis->begin(), mis->end()), doc->shown);
        ctx.out.add_to_set(set, name + ".DAT", std::string(dat->begin(), dat->end()), doc->shown);
    }
}

}  // namespace

// Collects the sources, loads the world tables and builds the missions one by one. A missing
// folder sets ec instead of throwing and leaves the list empty.
void build_missions(build_context& ctx) {
    const fs::path folder = ctx.data / "missions";
    std::error_code ec;
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".txt") files.push_back(e.path());
    // A directory is listed in no particular order; sorting keeps the messages and the order of
    // the output the same from run to run.
    std::sort(files.begin(), files.end());
    // Leaving before the tables are loaded lets a data set without missions build even if it has
    // no classes or regions.
    if (files.empty()) return;
    // Must live until the last source is built, since its destructor frees the tables that
    // build_one() looks things up in.
    world_tables tables(ctx);
    if (!tables.ready()) {
        ctx.diag.error(ctx.shown(folder), "the missions need objects.txt and regions.txt built first");
        return;
    }
    for (const fs::path& file : files) build_one(ctx, file);
}

}  // namespace databuild
