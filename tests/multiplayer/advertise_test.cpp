// What a server advertises: the server keys (a server with a password says
// so), the rules in their order, and a row for each connected player (none
// for the server's own record or a record without its race), nothing at all
// while advertising is off.
#include "multiplayer/advertise.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/core.h"
#include "multiplayer/clients.h"
#include "multiplayer/network.h"
#include "multiplayer/server_settings.h"
#include "world/world.h"

namespace {

using platform::ms_pair;

class Advertise : public testing::Test {
protected:
    void SetUp() override {
        mp_clients_reset();
        mp_server_settings_reset();
        advertise_description.clear();
        advertising_on = 1;
        std::snprintf(mp_scenario, sizeof mp_scenario, "%s", "MP0001");
        server_client_limit = 8;
        mp_clients[0].session_id = 0;  // the server's own record: race 255
    }
    void TearDown() override {
        advertising_on = 0;
        allow_ag = 0;
        mp_rate_cap = 0;
        advertise_description.clear();
        mp_clients_reset();
        mp_server_settings_reset();
        program_mode_reset();
        mp_scenario[0] = 0;
    }
    static void connect(int slot, const char* name, int race, int caste, int experience) {
        mp_client& c = mp_clients[slot];
        c.session_id = slot;
        c.player_no = slot;
        std::snprintf(c.name, sizeof c.name, "%s", name);
        std::snprintf(c.ship_name, sizeof c.ship_name, "Ark");
        c.race = uint8_t(race);
        c.caste = uint8_t(caste);
        c.experience = experience;
        ++mp_client_count;
    }
};

TEST_F(Advertise, ServerKeysAndRulesTellAPrivateServer) {
    for (const char* password : {"", "Kestrel9"}) {
        SCOPED_TRACE(password);
        advertise_description.clear();
        std::snprintf(server_password, sizeof server_password, "%s", password);
        allow_ag = 1;
        mp_rate_cap = 3;
        mp_advertise_server_info();
        mp_advertise_rules();
        const std::string flag = password[0] ? "1" : "0";
        const std::vector<ms_pair> expected = {
            {"hostname", "QV Server"},
            {"game", "ZUDI"},
            {"map", "MP0001"},
            {"gamever", "1.00.05"},
            {"password", flag},
            {"clients", "0"},
            {"maxclients", "8"},
            {"rule.dedicated", "1"},
            {"rule.spawn_time", "20"},
            {"rule.start_delay", "20"},
            {"rule.private", flag},
            {"rule.version", "1.00.05"},
            {"rule.fleet", "0"},
            {"rule.allow_ag", "1"},
            {"rule.server_bandwidth_limit", "0"},
            {"rule.server_maxconnection", "3"},
        };
        EXPECT_EQ(advertise_description, expected);
    }
}

TEST_F(Advertise, PlayerRowsForConnectedPlayersWithTheirRace) {
    mp_advertise_players();
    EXPECT_TRUE(advertise_description.empty());  // the server's own record has no row
    connect(2, "Ann", 1, 0, 1200);     // TER, MIL
    connect(3, "Bob", 255, 0, 5);      // no race yet: no row
    connect(5, "Cyd", 14, 22, 0);
    mp_advertise_players();
    const std::vector<ms_pair> expected = {
        {"player.0.name", "Ann (Ark)"}, {"player.0.detail", "TER/MIL;1200;;;;"},
        {"player.1.name", "Cyd (Ark)"}, {"player.1.detail", "UXP/ANY;0;;;;"},
    };
    EXPECT_EQ(advertise_description, expected);

    advertise_description.clear();
    advertising_on = 0;
    mp_advertise_server_info();
    mp_advertise_rules();
    mp_advertise_players();
    EXPECT_TRUE(advertise_description.empty());
}

}  // namespace
