#include "player/statefile.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "player/gamer.h"

player_state_import player_state_hooks{};

namespace {

constexpr int32_t version = 368746;
constexpr size_t save_name_bytes = 32;
constexpr int location_total = 109;
constexpr int spare_engineers = 10;
// A crew-message string's length byte is read as a signed number.
constexpr size_t message_string_max = 127;
constexpr size_t log_entry_max = 254;
constexpr std::string_view end_of_log = "<END OF LOG>";
constexpr int16_t link_mark = 9998;
constexpr int16_t locations_end = 9999;

std::string under_game_folder(const char* name) {
    return (game_folder.empty() ? std::string(".") : game_folder) + "\\save\\" + name;
}

// Where the record holds handles: meaningless outside this process, so a
// file holds them as 0 and a load never takes them from the file.
const std::vector<size_t>& handle_offsets() {
    static const std::vector<size_t> offsets = [] {
        std::vector<size_t> out = {offsetof(GAMER_CLASS, transfer_backup), offsetof(GAMER_CLASS, market),
                                   offsetof(GAMER_CLASS, messages),        offsetof(GAMER_CLASS, checks),
                                   offsetof(GAMER_CLASS, locations),       offsetof(GAMER_CLASS, asset_cache)};
        // The crew handles run unbroken from the officers to the intruders.
        for (size_t i = 0; i < crew_handle_count; ++i)
            out.push_back(offsetof(GAMER_CLASS, officers) + i * sizeof(platform::handle32));
        auto add_component = [&](size_t at) {
            out.push_back(at + offsetof(component_record, location));
            out.push_back(at + offsetof(component_record, power_level));
        };
        constexpr size_t c = sizeof(component_record);
        for (size_t i = 0; i < 65; ++i) add_component(offsetof(GAMER_CLASS, components) + i * c);
        for (size_t f = 0; f < 16; ++f) {
            for (size_t j = 0; j < 16; ++j)
                add_component(offsetof(GAMER_CLASS, fc) + f * sizeof(fc_record) + offsetof(fc_record, components) + j * c);
            for (size_t j = 0; j < 12; ++j)
                add_component(offsetof(GAMER_CLASS, sc) + f * sizeof(sc_record) + offsetof(sc_record, components) + j * c);
            for (size_t j = 0; j < 14; ++j)
                add_component(offsetof(GAMER_CLASS, oc) + f * sizeof(oc_record) + offsetof(oc_record, components) + j * c);
        }
        return out;
    }();
    return offsets;
}

void zero_handles(unsigned char* record) {
    for (size_t at : handle_offsets()) std::memset(record + at, 0, sizeof(platform::handle32));
}

void write_message_string(byte_writer& out, const std::optional<std::string>& text) {
    const size_t n = text ? std::min(text->size(), message_string_max) : 0;
    out.u8(static_cast<uint8_t>(n));
    if (n) out.bytes(text->data(), n);
}

// "" or the fault; `text` stays missing for a length of 0.
std::string read_message_string(byte_reader& in, std::optional<std::string>& text) {
    const int8_t n = static_cast<int8_t>(in.u8());
    if (n < 0) return "crew messages: a text is longer than 127 characters";
    std::span<const uint8_t> bytes = in.take(static_cast<size_t>(n));
    if (!in.ok()) return "crew messages: a record is cut short";
    if (n > 0) text = std::string(bytes.begin(), bytes.end());
    return {};
}

// The entries of a player log file: each up to its NUL, cut to 254
// characters; a last entry without its NUL still counts.
std::vector<std::string> log_entries(std::string_view bytes) {
    std::vector<std::string> entries;
    while (!bytes.empty()) {
        const size_t end = bytes.find('\0');
        std::string_view entry = bytes.substr(0, end);
        entries.emplace_back(entry.substr(0, log_entry_max));
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    return entries;
}

// Reads the state part of the file into `g`, which holds no lists and no
// crew. `live` marks the pass that keeps its result: it alone logs the
// damaged list bytes, touches the markets and the front end's screen.
class state_reader {
public:
    state_reader(GAMER_CLASS& g, byte_reader& in, bool live) : g(g), in(in), live(live) {}

    std::string run() {
        std::span<const uint8_t> raw = in.take(sizeof(GAMER_CLASS));
        if (raw.size() != sizeof(GAMER_CLASS)) return "the command record is cut short";
        auto* record = reinterpret_cast<unsigned char*>(&g);
        std::memcpy(record, raw.data(), raw.size());
        zero_handles(record);
        if (live && player_state_hooks.set_return_screen) player_state_hooks.set_return_screen(g.saved_screen);
        g.create_lists();
        g.create_crew();
        for (auto step : {&state_reader::messages, &state_reader::checks, &state_reader::locations,
                          &state_reader::components, &state_reader::crew}) {
            std::string fault = (this->*step)();
            if (!fault.empty()) return fault;
        }
        return live ? markets::load(in) : markets::check(in);
    }

private:
    // Reads list items after '~' until '#' or the end; another byte is
    // reported and skipped.
    std::string read_list(const char* what, std::string (state_reader::*item)()) {
        for (;;) {
            if (in.remaining() == 0) return {};
            const uint8_t mark = in.u8();
            if (mark == '#') return {};
            if (mark != '~') {
                if (live) fatal_error_log(what);
                continue;
            }
            std::string fault = (this->*item)();
            if (!fault.empty()) return fault;
        }
    }

    std::string messages() { return read_list("error loading COMLST", &state_reader::message); }
    std::string message() {
        crew_message m;
        m.sound_row = in.i16();
        m.category = in.u8();
        for (std::optional<std::string>* text : {&m.text, &m.sound_name, &m.extra_sound}) {
            std::string fault = read_message_string(in, *text);
            if (!fault.empty()) return fault;
        }
        if (!in.ok()) return "crew messages: a record is cut short";
        g.message_list()->append(new crew_message(std::move(m)));
        return {};
    }

    std::string checks() { return read_list("error loading CHKLST", &state_reader::check); }
    std::string check() {
        advisory_check c;
        c.a = in.i16();
        c.b = in.i16();
        c.c = in.i16();
        if (!in.ok()) return "checks: a record is cut short";
        g.check_list()->append(new advisory_check(c));
        return {};
    }

    std::string locations() {
        object_list<LOCATION>& list = *g.location_list();
        for (;;) {
            if (in.remaining() == 0) break;
            const int16_t id = in.i16();
            if (!in.ok()) return "locations: cut short";
            if (id == locations_end) break;
            if (id == link_mark) {
                const int16_t a = in.i16(), b = in.i16();
                if (!in.ok()) return "locations: a link is cut short";
                if (a < 0 || b < 0 || a >= list.count() || b >= list.count())
                    return "locations: a link names a location that is not there";
                list.item_at(a)->add_link(list.item_at(b));
                continue;
            }
            if (id != list.count() || id >= location_total) return "locations: the ids do not rise from 0 to 108";
            LOCATION* made = g.make_location(id);
            list.append(made);
            std::string fault = made->read_record(in);
            if (!fault.empty()) return fault;
            if (made->get_id() != id) return "locations: a record's id differs from its place";
        }
        if (list.count() != location_total) return "locations: fewer than 109";
        return {};
    }

    std::string components() {
        object_list<LOCATION>& list = *g.location_list();
        g.components[5].set_power_level(&g.power[g.power_index_of(2)]);
        g.components[14].set_power_level(&g.power[g.power_index_of(1)]);
        for (int i = 0; i < component_index_count; ++i) {
            component_record* c = g.component(i);
            const int id = c->location_id;
            c->clear_location();
            if (id == -1) continue;
            if (id < 0 || id >= location_total) return "components: a location id is outside 0..108";
            list.item_at(id)->add_component(c);
        }
        return {};
    }

    // The spare engineers go back into their stored place like everyone
    // else: a spare engineer left in no location could never be sent to
    // work again, and the state would not save to the bytes it was read from.
    std::string crew() {
        object_list<LOCATION>& list = *g.location_list();
        for (int i = 0; i < personnel_slot_count + spare_engineers; ++i) {
            PERSON_CLASS* p = i < personnel_slot_count
                                  ? g.person(i)
                                  : person_handles.resolve(*g.spare_engineer_slot(i - personnel_slot_count));
            if (!p) return "crew: a slot has no crew member";
            std::string fault = p->load(in);
            if (!fault.empty()) return fault;
            const int id = p->location_id;
            p->leave_location();
            if (id == -1) continue;
            if (id < 0 || id >= location_total) return "crew: a location id is outside 0..108";
            list.item_at(id)->add_person(p);
            p->set_target(-1);
        }
        return {};
    }

    GAMER_CLASS& g;
    byte_reader& in;
    bool live;
};

// The rest of the file after the state: the player log up to its end mark
// and the save game. "" or the fault.
struct file_tail {
    std::vector<std::string> log;
    std::span<const uint8_t> save_game;
};

std::string read_tail(byte_reader& in, file_tail& out) {
    for (;;) {
        std::string entry;
        for (;;) {
            if (in.remaining() == 0) return "player log: no end mark";
            const uint8_t c = in.u8();
            if (c == 0) break;
            if (entry.size() == log_entry_max) return "player log: an entry is longer than 254 characters";
            entry.push_back(static_cast<char>(c));
        }
        if (entry == end_of_log) break;
        out.log.push_back(std::move(entry));
    }
    out.save_game = in.take(in.remaining());
    return {};
}

// Write a file whole, or remove it; a failure is logged and skipped.
void replace_file(const std::string& path, std::string_view bytes) {
    if (!platform::write_file_atomic(path, bytes)) log_printf("Could not write %s\n", path.c_str());
}

void append_log_entries(std::initializer_list<std::string> entries) {
    platform::make_folder(under_game_folder(""));
    FILE* f = platform::open_file(player_log_path(), "ab");
    if (!f) return;
    for (const std::string& e : entries) {
        const std::string_view cut = std::string_view(e).substr(0, log_entry_max);
        std::fwrite(cut.data(), 1, cut.size(), f);
        std::fputc('\0', f);
    }
    std::fclose(f);
}

}  // namespace

int32_t save_format_version() { return version; }

int32_t state_program_tag() { return multiplayer_program ? state_tag_multiplayer : state_tag_single_player; }

std::string player_state_path(int profile) {
    return under_game_folder(("player" + std::to_string(profile) + ".sgd").c_str());
}
std::string player_log_path() { return under_game_folder("player.log"); }
std::string player_save_game_path() { return under_game_folder("player.sav"); }
std::string player_slot_path(int profile, int slot) {
    return under_game_folder(("player" + std::to_string(profile) + ".sg" + std::to_string(slot)).c_str());
}
std::string player_save_folder() { return (game_folder.empty() ? std::string(".") : game_folder) + "\\save"; }

// --- writing

void GAMER_CLASS::write(byte_writer& out) {
    // A file always holds a finished minute: a cycle under way runs to its end.
    while (gamer_phase != 0) elapse_minute();
    if (player_state_hooks.return_screen) saved_screen = player_state_hooks.return_screen();

    std::vector<unsigned char> record(sizeof(GAMER_CLASS));
    std::memcpy(record.data(), static_cast<const void*>(this), record.size());
    zero_handles(record.data());
    out.bytes(record.data(), record.size());

    if (object_list<crew_message>* list = message_list())
        list->for_each([&](const crew_message* m) {
            if (m->sound_row == 9999 || m->category == 255 || !m->text) return;
            out.u8('~');
            out.i16(m->sound_row);
            out.u8(m->category);
            write_message_string(out, m->text);
            write_message_string(out, m->sound_name);
            write_message_string(out, m->extra_sound);
        });
    out.u8('#');
    if (object_list<advisory_check>* list = check_list())
        list->for_each([&](const advisory_check* c) {
            out.u8('~');
            out.i16(c->a);
            out.i16(c->b);
            out.i16(c->c);
        });
    out.u8('#');
    if (object_list<LOCATION>* list = location_list()) {
        list->for_each([&](const LOCATION* l) {
            out.i16(l->get_id());
            l->write_record(out);
        });
        list->for_each([&](const LOCATION* l) { l->write_links(out); });
    }
    out.i16(locations_end);
    // Every slot holds a crew member once the crew exists; a state never set
    // up writes none, and its file is refused on load.
    for (int slot = 0; slot < personnel_slot_count; ++slot)
        if (const PERSON_CLASS* p = person(slot)) p->save(out);
    for (int i = 0; i < spare_engineers; ++i)
        if (const PERSON_CLASS* p = person_handles.resolve(*spare_engineer_slot(i))) p->save(out);
    const std::vector<uint8_t> saved = markets::save();
    out.bytes(saved.data(), saved.size());
}

namespace {

// Items 2 to 9 of the file: version, save name and the state.
void write_head_and_state(GAMER_CLASS& g, int32_t program_tag, std::string_view title, byte_writer& body) {
    body.i32(version);
    char name[save_name_bytes] = {};
    std::memcpy(name, title.data(), std::min(title.size(), save_name_bytes - 1));
    body.bytes(name, sizeof name);
    g.reserved_75614 = program_tag;
    g.write(body);
}

// The player log and the save game after the state, and the digest line in front.
std::string signed_with_tail(byte_writer& body, std::string_view log, std::string_view save_game) {
    for (const std::string& entry : log_entries(log)) body.bytes(entry.c_str(), entry.size() + 1);
    body.bytes(end_of_log.data(), end_of_log.size());
    body.u8(0);
    body.bytes(save_game.data(), save_game.size());
    const std::vector<uint8_t>& bytes = body.data();
    return digest_signed_image(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Writes the state with the current log and save game under `title`; the
// world's fresh save game, when it gives one, replaces player.sav only after
// the state file is in place, so the file on disk is never newer than its
// state's copy. False when the state file could not be written.
bool store_state(GAMER_CLASS& g, const std::string& path, std::string_view title) {
    platform::make_folder(under_game_folder(""));
    byte_writer body;
    write_head_and_state(g, state_program_tag(), title, body);
    std::string fresh;
    const bool have_fresh = player_state_hooks.save_game_image && player_state_hooks.save_game_image(fresh);
    const std::string log = platform::read_whole_file(player_log_path(), player_state_file_cap).value_or("");
    const std::string sav =
        have_fresh ? fresh : platform::read_whole_file(player_save_game_path(), player_state_file_cap).value_or("");
    if (!platform::write_file_atomic(path, signed_with_tail(body, log, sav))) {
        log_printf("Could not write %s: the save game stays as it was\n", path.c_str());
        return false;
    }
    if (have_fresh && !platform::write_file_atomic(player_save_game_path(), fresh))
        log_printf("Could not write %s (%s holds it)\n", player_save_game_path().c_str(), path.c_str());
    return true;
}

}  // namespace

std::string player_state_image(GAMER_CLASS& g, int32_t program_tag, std::string_view log, std::string_view save_game,
                               std::string_view title) {
    byte_writer body;
    write_head_and_state(g, program_tag, title, body);
    return signed_with_tail(body, log, save_game);
}

bool player_state_store(GAMER_CLASS& g, const std::string& path, std::string_view title) {
    return store_state(g, path, title);
}

int16_t GAMER_CLASS::save_game(int number) {
    if (number == 99) return 1;
    return store_state(*this, player_state_path(number), "AUTOSAVE") ? 0 : 1;
}

// --- reading

namespace {

// Reads the state (and, with `tail`, the rest of the file) into a scratch
// state that is then thrown away: "" when the real read will succeed.
std::string probe_state(byte_reader in, file_tail* tail) {
    const uint8_t flag = new_game_flag;  // construction clears it
    auto scratch = std::make_unique<GAMER_CLASS>();
    new_game_flag = flag;
    std::string fault = state_reader(*scratch, in, false).run();
    if (fault.empty() && tail) fault = read_tail(in, *tail);
    return fault;
}

// Why a body of a player-state file cannot be loaded ("" when it can);
// `tail` and `in` are left at the state for the real read.
std::string body_fault(byte_reader& in, file_tail& tail) {
    const int32_t found = in.i32();
    if (!in.ok()) return "it ends before its version";
    if (found != version) return "its version is " + std::to_string(found) + ", not " + std::to_string(version);
    in.take(save_name_bytes);
    if (!in.ok()) return "it ends before its state";
    // The tail is checked with the state, so a refused file changes nothing.
    return probe_state(in, &tail);
}

}  // namespace

int16_t GAMER_CLASS::read(byte_reader& in) {
    if (!in.ok()) return 1;
    if (const std::string fault = probe_state(in, nullptr); !fault.empty()) {
        log_printf("Player state refused: %s\n", fault.c_str());
        return 1;
    }
    destroy(0);
    state_reader(*this, in, true).run();
    return 0;
}

namespace {

// The body after a good digest line, or nothing.
std::optional<std::span<const uint8_t>> signed_body(std::string_view file) {
    const long at = digest_check_buffer(file.data(), file.size());
    if (at < 0) return std::nullopt;
    return std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()).subspan(size_t(at));
}

}  // namespace

std::optional<std::string> player_state_title(std::string_view file) {
    const auto body = signed_body(file);
    if (!body) return std::nullopt;
    byte_reader in(*body);
    if (in.i32() != version || !in.ok()) return std::nullopt;
    std::span<const uint8_t> name = in.take(save_name_bytes);
    if (!in.ok()) return std::nullopt;
    // The name ends inside its field even when the file gives no zero byte.
    const auto end = std::find(name.begin(), name.end(), uint8_t(0));
    return std::string(name.begin(), end);
}

std::string player_state_fault(std::string_view file) {
    const auto body = signed_body(file);
    if (!body) return "it fails its authenticity check";
    byte_reader in(*body);
    file_tail tail;
    return body_fault(in, tail);
}

int16_t GAMER_CLASS::load_game(int number) {
    const std::string path = player_state_path(number);
    platform::read_error why = platform::read_error::none;
    std::optional<std::string> file = platform::read_whole_file(path, player_state_file_cap, &why);
    char what[32];
    std::snprintf(what, sizeof what, "save\\player%d.sgd", number);
    if (!file) {
        log_printf("Player profile %s not loaded: %s\n", what, platform::read_error_text(why, player_state_file_cap).c_str());
        return 1;
    }
    return load_state_image(*file, std::string("Player profile ") + what);
}

int16_t GAMER_CLASS::load_state_image(std::string_view file, const std::string& what) {
    const auto body = signed_body(file);
    if (!body) {
        fatal_error_log("Savegame authenticity verification failed");
        log_printf("%s not loaded: it fails its authenticity check\n", what.c_str());
        return 1;
    }
    byte_reader in(*body);
    file_tail tail;
    if (const std::string fault = body_fault(in, tail); !fault.empty()) {
        log_printf("%s not loaded: %s\n", what.c_str(), fault.c_str());
        return 1;
    }
    destroy(0);
    state_reader(*this, in, true).run();

    platform::make_folder(under_game_folder(""));
    if (tail.log.empty()) {
        platform::remove_file(player_log_path());
    } else {
        std::string log;
        for (const std::string& entry : tail.log) log.append(entry).push_back('\0');
        replace_file(player_log_path(), log);
    }
    const bool foreign = reserved_75614 != 0 && reserved_75614 != state_program_tag();
    if (tail.save_game.size() < 2 || foreign) {
        if (foreign && tail.save_game.size() >= 2)
            log_printf("The save game of %s belongs to the other program: not restored\n", what.c_str());
        platform::remove_file(player_save_game_path());
    } else {
        replace_file(player_save_game_path(),
                     std::string_view(reinterpret_cast<const char*>(tail.save_game.data()), tail.save_game.size()));
    }
    return 0;
}

// --- the player log

void GAMER_CLASS::log_date_line() {
    append_log_entries({std::string("[") + format_game_day(clock_minutes) + "]", " "});
}

void GAMER_CLASS::log_event(const char* title, const char* text) {
    append_log_entries({std::string("    ") + format_game_time(clock_minutes) + " - " + (title ? title : ""),
                        std::string("    ") + (text ? text : ""), " "});
}

// --- profiles

int gamer_load_profile() {
    int number = config.playerProfile();
    if (number < 0 || number > 9) {
        number = 0;
        config.setPlayerProfile(0);
        config.save();
    }
    if (gamer && gamer->load_game(number) == 0) return 0;
    config.setExitOption(0x4000);
    config.save();
    return 1;
}

int gamer_save_profile() {
    if (gamer) gamer->save_game(config.playerProfile());
    return 1;
}
