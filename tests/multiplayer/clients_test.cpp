// The player records and the multiplayer ids: the id ranges, assignment
// (wrapping, never 0, 0 when full) on the server and on a client, the
// release with a stale entry, lookups and their repeat over the clock's wrap,
// ids outside the tables, the traffic rates, the owner labels, the "Online"
// rows up to player 32, the random client craft and the body flag.
#include "multiplayer/clients.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "multiplayer/network.h"
#include "multiplayer/object_ids.h"
#include "multiplayer/session.h"
#include "tests/support/log_capture.h"
#include "world/world.h"

// Packed fields are read by value (gtest binds references).
#define V(x) (static_cast<std::remove_cvref_t<decltype(x)>>(x))

namespace {

// The creation requests transmitted: the record asked and the id.
struct create_request {
    int slot, id;
};
// Goes through the recorded transmissions, skips what does not decode or is not of type 15, and
// reads the rest as mpm_send_create. A request sent without force fails the calling test. The list
// grows over a test, so callers compare its size or look at the last entry.
std::vector<create_request> create_requests() {
    std::vector<create_request> out;
    for (const mp_transmission& t : mp_transmissions) {
        mp_decoded d;
        if (mp_decode(t.wire.data(), int(t.wire.size()), d) != mp_decode_result::ok || d.message().type != 15) continue;
        EXPECT_TRUE(t.force);
        out.push_back({t.slot, int(d.as<mpm_send_create>().mp_id)});
    }
    return out;
}

// The hooks set in SetUp capture nothing, so what they receive lands in these file-level
// variables. list_title is not cleared between tests; a test must open a list before it reads the
// title.
std::vector<std::string> list_rows;
std::string list_title;
int contact_rebuilds = 0;

// The records, the id tables, the clock and the hooks are all global, so the fixture resets them
// both before and after each test. No test may count on what another left behind.
class Clients : public testing::Test {
protected:
    void SetUp() override {
        mp_clients_reset();
        mp_ids_reset();
        mp_network_reset();
        // create_requests() has nothing to read unless recording is on.
        mp_transmit_recording = true;
        network_client = 0;
        tick_clock_ms = 0;
        list_rows.clear();
        contact_rebuilds = 0;
        mp_host_hooks.open_list = [](const char* title, const std::vector<std::string>& rows) {
            list_title = title;
            list_rows = rows;
        };
        world_import.contact_list_rebuild = [] { ++contact_rebuilds; };
        // Definition 0 a craft, 1 a person.
        objdef_table.assign(2, objdef{});
        // The owner text test needs this second kind: a person as body gives the player's name
        // alone, while a craft adds a ship, a slot or "deployed".
        objdef_table[1].class_type = 5;
    }
    void TearDown() override {
        mp_clients_reset();
        mp_ids_reset();
        mp_network_reset();
        program_mode_reset();
        tick_clock_ms = 0;
        mp_host_hooks.open_list = nullptr;
        world_import.contact_list_rebuild = nullptr;
        // The fixture destroys its objects only after TearDown, so the handles are dropped while
        // the dynamics they name still exist.
        object_handles_reset();
        objdef_table.clear();
    }
    // The fixture owns the dynamic and the caller only borrows the pointer. It stays valid for the
    // whole test, because growing the vector moves the unique_ptrs and not the objects. The owner
    // slot matters to the label of a craft used as a body: 3 gives "FC-3", -1 gives "deployed".
    dynamic* make(int definition = 0, int16_t owner_slot = -1) {
        objects.push_back(std::make_unique<dynamic>());
        dynamic* d = objects.back().get();
        d->flags = object_is_dynamic;
        d->objdef = objdef_handle(definition);
        d->owner_slot = owner_slot;
        return d;
    }
    // Fills the record directly, without a logon. The session id is slot + 100 so that a mix-up of
    // the two numbers shows. The id range, the server flag and mp_client_count stay untouched; a
    // test that needs them sets them itself.
    static mp_client& connect(int slot, const char* name, const char* ship) {
        mp_client& c = mp_clients[slot];
        c.session_id = slot + 100;
        c.player_no = slot;
        std::snprintf(c.name, sizeof c.name, "%s", name);
        std::snprintf(c.ship_name, sizeof c.ship_name, "%s", ship);
        return c;
    }
    // The flag is set before the range, as in the range test. Record 0 then owns ids 0 to 8191, of
    // which 0 is never handed out.
    static void be_server() {
        mp_clients[0].is_server = 1;
        mp_clients[0].set_id_range(0);
    }
    std::vector<std::unique_ptr<dynamic>> objects;
};

TEST_F(Clients, IdRangesOfTheServerAndTheClientSlots) {
    // The end is exclusive. The server has the lower 8192 ids and client slot n starts at 8192 +
    // (n - 1) * 256, so slot 2 starts at 8448 and slot 32 at 8192 + 31 * 256 = 16128. That last
    // range ends at 16384, the first id the lookups refuse.
    struct row {
        int slot;
        bool server;
        int first, end;
    } rows[] = {{0, true, 0, 8192}, {1, false, 8192, 8448}, {2, false, 8448, 8704}, {32, false, 16128, 16384}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.slot);
        mp_client& c = mp_clients[r.slot];
        c.is_server = r.server;
        c.set_id_range(r.slot);
        EXPECT_EQ(V(c.id_first), r.first);
        EXPECT_EQ(V(c.id_end), r.end);
        EXPECT_TRUE(c.owns_id(r.first));
        EXPECT_TRUE(c.owns_id(r.end - 1));
        EXPECT_FALSE(c.owns_id(r.end));
        EXPECT_EQ(mp_id_stamp[r.end - 1], mp_stamp_new_range);
    }
}

TEST_F(Clients, AssignmentWrapsButNeverGives0AndAFullRangeGives0) {
    be_server();
    dynamic* a = make();
    // The next search starts after the last id given out.
    mp_last_id = 8191;
    // The search passes the end of the range at 8191, wraps to 0 and steps over it, because 0
    // means "no id".
    EXPECT_EQ(mp_assign_id(a), 1);
    EXPECT_EQ(mp_object(1), a);
    // Giving out an id also clears the stamp that set_id_range left on the entry.
    EXPECT_EQ(mp_id_stamp[1], 0);
    mp_last_id = 8190;
    EXPECT_EQ(mp_assign_id(make()), 8191);
    EXPECT_EQ(mp_assign_id(make()), 2);  // 8191 was the last; 1 is taken
    // Ids 1 and 2 were given out above, so filling 3 to 8191 leaves only 0, which must not be used
    // even now.
    for (int id = 3; id < 8192; ++id) mp_objects[id] = head_handle(a);
    EXPECT_EQ(mp_assign_id(make()), 0);
    // A freed object's entry counts as free.
    dynamic* gone = make();
    mp_objects[4000] = head_handle(gone);
    // The table entry itself is not cleared. Its handle no longer leads to an object, and that
    // alone must make id 4000 free again.
    head_forget(gone);
    EXPECT_EQ(mp_assign_id(make()), 4000);
    // A client gives ids from its own slot's range.
    network_client = 1;
    // On a client the range comes from the record at mp_own_slot. After 16383 the search wraps to
    // the start of that range, 16128, and not to the server's ids.
    mp_own_slot = 32;
    mp_clients[32].set_id_range(32);
    mp_last_id = 16383;
    EXPECT_EQ(mp_assign_id(make()), 16128);
    EXPECT_EQ(mp_assign_id(make()), 16129);
}

TEST_F(Clients, ClearReleasesTheIdTheRecordsAndAStaleEntryLogged) {
    be_server();
    qvtest::start_log();
    dynamic* d = make();
    d->mp_id = mp_assign_id(d);
    ASSERT_EQ(V(d->mp_id), 1);
    mp_objects[9] = head_handle(d);  // a stale entry under another id
    mp_client& c = connect(3, "Ann", "Star");
    // The same object is both body and craft, so one mp_clear_id has to empty both references in
    // the record.
    c.set_body(d);
    c.set_craft(d);
    mp_clear_id(d);
    EXPECT_EQ(V(d->mp_id), 0);
    EXPECT_EQ(mp_object(1), nullptr);
    EXPECT_EQ(mp_object(9), nullptr);
    EXPECT_EQ(c.body_object(), nullptr);
    EXPECT_EQ(c.craft_object(), nullptr);
    // The text gives the object's own id first, then the table index where the stale entry was
    // found.
    EXPECT_NE(qvtest::stop_log().find("inconsistent mp_id 1:9 \n"), std::string::npos);
}

TEST_F(Clients, LookupsRequestAtOnceThenAtMostEvery10SecondsOverTheWrap) {
    be_server();
    mp_client& from = connect(4, "Bob", "Kite");
    from.set_id_range(4);
    struct row {
        int32_t tick;
        size_t requests;  // requests so far
    };
    // Stamps of a new range ask at once; 3 s later nothing; 11 s after the first again.
    const int32_t start = INT_MAX - 5000;  // the tick clock wraps in between
    // The sums go through uint32_t because signed overflow is undefined. The start is 5000 ms
    // below INT_MAX, so the step of 3000 stays before the wrap and those of 10000 and 11000 come
    // out negative. A gap of exactly 10000 ms still asks nothing; only a longer one does.
    const row rows[] = {{start, 1}, {int32_t(uint32_t(start) + 3000u), 1}, {int32_t(uint32_t(start) + 10000u), 1},
                        {int32_t(uint32_t(start) + 11000u), 2}};
    for (const row& r : rows) {
        tick_clock_ms = r.tick;
        EXPECT_EQ(mp_lookup_object(&from, 8800), nullptr);
        EXPECT_EQ(create_requests().size(), r.requests) << r.tick;
    }
    // On the server the request goes to the record handed to the lookup, here slot 4.
    EXPECT_EQ(create_requests().back().slot, 4);
    EXPECT_EQ(create_requests().back().id, 8800);
    // A client asks the server for every id (a life starts the tick clock at 0).
    network_client = 1;
    tick_clock_ms = 0;
    // At tick 0 a plain stamp of 0 would look like a request made just now. The new-life stamp has
    // to let the first lookup ask at once.
    mp_id_stamp[50] = mp_stamp_new_life;
    EXPECT_EQ(mp_lookup_object(&from, 50), nullptr);
    EXPECT_EQ(create_requests().back().slot, 0);
    // Known ids come back; ids outside the tables are refused without a request.
    dynamic* d = make();
    mp_objects[70] = head_handle(d);
    EXPECT_EQ(mp_lookup_object(&from, 70), d);
    const size_t before = create_requests().size();
    // The valid indexes end at 16383, so 16384 is the first one past the tables. The count taken
    // before shows that none of these ids caused a request.
    for (int id : {-1, 16384, 40000, INT_MIN}) EXPECT_EQ(mp_lookup_object(&from, id), nullptr) << id;
    EXPECT_EQ(mp_object(-1), nullptr);
    EXPECT_EQ(create_requests().size(), before);
}

TEST_F(Clients, RatesDecayByAQuarterOrFollowTheCount) {
    // The expected value is the larger of a quarter of the old rate, in whole numbers, and the new
    // count. For 100 and 10 that is 25, for 100 and 60 it is 60, and 3 / 4 gives 0, so an idle
    // rate does reach zero.
    struct row {
        int32_t rate, count, expected;
    } rows[] = {{100, 10, 25}, {100, 60, 60}, {0, 0, 0}, {3, 0, 0}, {7, 1, 1}};
    for (const row& r : rows) {
        mp_client c;
        c.stats_second = 10;
        c.received_rate = c.sent_rate = c.received_bytes_rate = r.rate;
        c.received_count = c.sent_count = c.received_bytes = r.count;
        c.update_rates_at(10);  // the same second: nothing
        EXPECT_EQ(V(c.received_rate), r.rate);
        c.update_rates_at(11);
        EXPECT_EQ(V(c.received_rate), r.expected) << r.rate << " " << r.count;
        EXPECT_EQ(V(c.sent_rate), r.expected);
        EXPECT_EQ(V(c.received_bytes_rate), r.expected);
        EXPECT_EQ(V(c.received_count), 0);
        EXPECT_EQ(V(c.stats_second), 11);
    }
}

TEST_F(Clients, OwnerTextsNameThePlayerItsShipAndItsCraft) {
    dynamic* ship = make();
    dynamic* person = make(1);
    dynamic* fighter = make(0, 3);
    dynamic* drone = make(0, -1);
    mp_client& ann = connect(2, "Ann", "Star");
    ann.set_body(ship);
    ann.set_craft(ship);
    EXPECT_STREQ(mp_owner_text(ship), "Ann (Star)");
    struct row {
        dynamic* body;
        const char* body_text;
    } rows[] = {{person, "Ann"}, {fighter, "Ann (FC-3)"}, {drone, "Ann (deployed)"}};
    for (const row& r : rows) {
        ann.set_body(r.body);
        EXPECT_STREQ(mp_owner_text(r.body), r.body_text);
        EXPECT_STREQ(mp_owner_text(ship), "Star");  // the ship alone
    }
    // An object that belongs to no player gives null and not an empty text, so callers have to
    // test for it.
    EXPECT_EQ(mp_owner_text(make()), nullptr);
    // A free slot names nothing.
    ann.session_id = -1;
    EXPECT_EQ(mp_owner_text(ship), nullptr);
}

TEST_F(Clients, TheBodyFlagFollowsTheBodyAndTheRadarRebuilds) {
    dynamic* first = make();
    dynamic* second = make();
    mp_client& c = connect(1, "Ann", "Star");
    c.set_body(first);
    EXPECT_TRUE(first->flags & object_client_body);
    c.set_body(second);
    EXPECT_FALSE(first->flags & object_client_body);
    EXPECT_TRUE(second->flags & object_client_body);
    EXPECT_EQ(V(c.region), -1);  // no region
    EXPECT_EQ(V(c.reported_region), -1);
    EXPECT_EQ(contact_rebuilds, 2);
    c.set_craft(first);
    c.set_craft(first);  // unchanged: no rebuild
    // Two body changes and one craft change make three rebuilds; setting the same craft again adds
    // none.
    EXPECT_EQ(contact_rebuilds, 3);
    // mp_owner_name gives the appearance text and not the name "Ann". While that is empty the
    // result is an empty string, not null.
    EXPECT_EQ(mp_owner_name(second), std::string(""));
    std::snprintf(c.appearance, sizeof c.appearance, "%s", "blue");
    EXPECT_STREQ(mp_owner_name(second), "blue");
}

TEST_F(Clients, TheOnlineListShowsTheServerAndPlayer32) {
    mp_client& server = connect(0, "", "");
    server.session_id = 0;
    server.player_no = 0;
    server.received_rate = 12;
    // Shown as 00010 in the row below: 1280 * 8 / 1024 = 10.
    server.received_bytes_rate = 1280;
    mp_client& last = connect(32, "Zed", "Omega");
    last.race = 1;
    last.caste = 2;
    last.experience = 77;
    // Bytes 2 and 3 are the port, high byte first, so 0x0900 is 2304; the next four are the IPv4
    // address 10.0.0.32.
    const uint8_t address[16] = {0, 0, 0x09, 0x00, 10, 0, 0, 32};
    std::memcpy(last.address, address, sizeof address);
    mp_show_online_menu();
    EXPECT_EQ(list_title, "Online");
    ASSERT_EQ(list_rows.size(), 2u);
    EXPECT_EQ(list_rows[0], "0\t 0, 0\t\tSERVER\t\t\t\t\t\t\t[unkown socket : 0]\t00012 00000 00010 00000");
    const std::string expected = std::string("32\t132,32\t") + race_code(1) + "/" + caste_code(2) + "\t" +
                                 career_code(0) + "\tZed\tOmega\t\t" + rank_title(0, 0) +
                                 "\tEP 77\tUndefined\t[10.0.0.32 : 2304]\t00000 00000 00000 00000";
    EXPECT_EQ(list_rows[1], expected);
    char text[80];
    mp_client_name_text(0, text, sizeof text);
    EXPECT_STREQ(text, "SERVER");
    mp_client_name_text(32, text, sizeof text);
    EXPECT_STREQ(text, "Zed");
    // Slot 33 is past the last record. The buffer still holds "Zed", so the empty result shows
    // that the call writes to it even then.
    mp_client_name_text(33, text, sizeof text);
    EXPECT_STREQ(text, "");
    mp_client_race_text(32, text, sizeof text);
    EXPECT_EQ(std::string(text), std::string(race_code(1)) + "/" + caste_code(2));
    mp_client_race_text(0, text, sizeof text);
    EXPECT_STREQ(text, "");
}

TEST_F(Clients, ARandomClientCraftComesFromSlots1To32AndIsNotDocked) {
    EXPECT_EQ(mp_random_client_craft(), nullptr);
    dynamic* docked = make();
    docked->state_bits = state_docked;
    connect(1, "Ann", "Star").set_body(docked);
    EXPECT_EQ(mp_random_client_craft(), nullptr);
    dynamic* flying = make();
    connect(32, "Zed", "Omega").set_body(flying);
    EXPECT_EQ(mp_random_client_craft(), flying);
    connect(0, "", "").set_body(make());  // the server's record never counts
    // The pick is random, hence several draws. The server's craft is not docked either, so only
    // its slot keeps it out.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(mp_random_client_craft(), flying);
}

TEST_F(Clients, ResetEmptiesTheRecordAndCountsTheClientOut) {
    mp_client& c = connect(5, "Ann", "Star");
    c.set_id_range(5);
    c.password_attempts = 3;
    c.stats_second = 99;
    // connect() does not count the client, so the test does. The first reset takes the count from
    // 1 to 0; the second finds the record already empty and must not take it to -1.
    mp_client_count = 1;
    c.reset();
    c.reset();
    EXPECT_EQ(mp_client_count, 0);
    EXPECT_FALSE(c.is_connected());
    EXPECT_EQ(V(c.player_no), -1);
    EXPECT_STREQ(c.name, "");
    EXPECT_EQ(V(c.password_attempts), 0);
    EXPECT_EQ(V(c.needs_environment), 1);
    EXPECT_EQ(V(c.race), 255);
    EXPECT_EQ(V(c.id_first), 8192 + 4 * 256);  // the range and the second stay
    EXPECT_EQ(V(c.stats_second), 99);
    EXPECT_EQ(mp_get_client_limit(), 32);
}

TEST(ClientsTime, TheTimeTextHasNoLineEnd) {
    // The standard ctime form ends in a line feed and would have 25 characters; 24 means the line
    // feed was cut.
    const std::string text = mp_time_text();
    EXPECT_EQ(text.size(), 24u);  // "Www Mmm dd hh:mm:ss yyyy"
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

}  // namespace
