// The headless world runner on the demo folder: a world restart in both
// programs' layouts with its log lines in order, every region loaded with
// its statics and mission objects, the player's carrier beside the start
// station, the scripts and objectives after a few game minutes, and the
// same dump from two runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

#include "platform/platform.h"
#include "tests/support/demo_working.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string runner = QV_BINARY_DIR "/tools/worldrun/qvworld";

struct run_result {
    int code = -1;
    std::string log;   // the program log (standard output)
    std::string dump;  // the dump file
};

class WorldRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new qvtest::TempDir;
        work = folder->path() / "work";
        ASSERT_TRUE(qvtest::copy_demo_working(work)) << "the demo folder was not built";
        if (!getenv("LSAN_OPTIONS"))
            setenv("LSAN_OPTIONS", (std::string("suppressions=") + QV_SOURCE_DIR + "/tools/lsan.supp").c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    // Runs qvworld on a fresh copy of the demo folder (its player log starts
    // empty), the program log read from its standard output.
    static run_result run(const std::string& program, int ticks, const std::string& copy_name,
                          const std::string& extra = "", const std::string& config = "") {
        const fs::path copy = folder->path() / copy_name;
        fs::remove_all(copy);
        fs::copy(work, copy, fs::copy_options::recursive);
        if (!config.empty()) {
            std::FILE* f = std::fopen((copy / "qvconfig.ini").c_str(), "w");
            EXPECT_NE(f, nullptr);
            if (f) {
                std::fputs(config.c_str(), f);
                std::fclose(f);
            }
        }
        const fs::path dump = copy / "world.txt";
        const std::string command = "'" + runner + "' '" + copy.string() + "' --program " + program +
                                    " --log-level 2 --ticks " + std::to_string(ticks) + " " + extra + " --dump '" +
                                    dump.string() + "'";
        run_result r;
        FILE* out = popen(command.c_str(), "r");
        if (!out) return r;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, out)) > 0) r.log.append(buffer, n);
        const int status = pclose(out);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.dump = qvtest::read_file(dump);
        player_log = qvtest::read_file(copy / "save" / "player.log");
        return r;
    }

    // The --input argument of a script in which the player holds the
    // carrier still (throttle lever at 0) from the first tick.
    static std::string hold_input(const std::string& name) {
        const fs::path script = folder->path() / name;
        std::FILE* f = std::fopen(script.c_str(), "w");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fputs("0 throttle 0\n", f);
            std::fclose(f);
        }
        return "--input '" + script.string() + "'";
    }

    static inline qvtest::TempDir* folder = nullptr;
    static inline fs::path work;
    static inline std::string player_log;
};

// The lines of `expected` appear in `text` in this order.
void expect_in_order(const std::string& text, const std::vector<std::string>& expected) {
    size_t at = 0;
    for (const std::string& line : expected) {
        const size_t found = text.find(line + "\n", at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << line;
        at = found + line.size();
    }
}

// The three coordinates of the "position (x, y, z)" line after `title`.
std::vector<double> position_after(const std::string& dump, const std::string& title) {
    const size_t at = dump.find(title);
    if (at == std::string::npos) return {};
    const size_t p = dump.find("position (", at);
    double x = 0, y = 0, z = 0;
    if (std::sscanf(dump.c_str() + p, "position (%lf, %lf, %lf)", &x, &y, &z) != 3) return {};
    return {x, y, z};
}

// The "REGION#N" reference the dump gives the `n`-th object (from 0, in the
// dump's order) titled `title` (with its quotes), e.g. ref_of(dump,
// "\"Skewer fighter\"", 1) gives "VERGEZ#20"; empty when there is none. An
// object's number is its place in the region's list, which moves up when an
// object before it dies, so the runs name objects by their titles.
std::string ref_of(const std::string& dump, const std::string& title, int n = 0) {
    const std::string key = " " + title + " class ";
    for (size_t at = dump.find(key); at != std::string::npos; at = dump.find(key, at + 1)) {
        if (n-- > 0) continue;
        const size_t start = dump.rfind(' ', at - 1);
        return start == std::string::npos ? std::string() : dump.substr(start + 1, at - start - 1);
    }
    return {};
}

TEST_F(WorldRun, RestartsTheDemoWorldInBothLayouts) {
    for (const char* program : {"qvrn", "qvrnmp"}) {
        SCOPED_TRACE(program);
        const run_result r = run(program, 0, std::string("restart_") + program);
        ASSERT_EQ(r.code, 0) << r.log;
        expect_in_order(r.log, {"Entering restart() @ 'Lantern Hold'", "Freeing heap", "Initialise message queue",
                                "Flushing regions", "Freeing visitor list", "Flushing groups", "alliance_init()",
                                "Reading Debris Field Info", "Initialise waypoints", "Loading start region",
                                "Adding AG events", "Reset planets", "Initialise palette", "Leaving restart()"});
        // The scenario-start handler of the station ran.
        EXPECT_NE(r.log.find("Lantern Hold to all craft"), std::string::npos);
        // Every region loaded with its statics; the mission objects made.
        EXPECT_NE(r.dump.find("region 0 VERGEZ: loaded 1 surface 0 locations 3 statics 3 wings 0"), std::string::npos);
        EXPECT_NE(r.dump.find("region 1 DEEPZ: loaded 1 surface 0 locations 7 statics 7 wings 1"), std::string::npos);
        EXPECT_NE(r.dump.find("region 2 nulspace: loaded 1"), std::string::npos);
        // The second quadrant's two regions.
        EXPECT_NE(r.dump.find("region 6 VASHTIZ: loaded 1 surface 0 locations 1 statics 1"), std::string::npos);
        EXPECT_NE(r.dump.find("region 7 Kestrel: loaded 1 surface 0 locations 1 statics 1"), std::string::npos);
        for (const char* object : {"\"Lantern Hold\" class LANTERN_DEPOT", "\"Raider One\" class SKEWER",
                                   "\"Raider Two\" class SKEWER", "\"Lost Cargo\" class CARGO1",
                                   "\"Wraith\" class SKEWER", "\"Outrider\" class SKEWER"})
            EXPECT_NE(r.dump.find(object), std::string::npos) << object;
        // The player's carrier beside the station, where choice 0 puts it:
        // station + D x 2r + ((0, 0, 1) x D) x 2r with D the unit vector of
        // the station's position (it circles nothing).
        EXPECT_NE(r.dump.find("player craft: " + ref_of(r.dump, "\"CSV Tarrant Reach\"") + " (record 0)"),
                  std::string::npos);
        const std::vector<double> s = position_after(r.dump, "\"Lantern Hold\"");
        const std::vector<double> c = position_after(r.dump, "\"CSV Tarrant Reach\" class MARAVEL");
        ASSERT_EQ(s.size(), 3u);
        ASSERT_EQ(c.size(), 3u);
        const size_t radius_at = r.dump.find("radius ", r.dump.find("\"Lantern Hold\""));
        const double radius = std::atof(r.dump.c_str() + radius_at + 7);
        const double n = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        const double d[3] = {s[0] / n, s[1] / n, s[2] / n};
        const double expected[3] = {s[0] + 2 * radius * (d[0] - d[1]), s[1] + 2 * radius * (d[1] + d[0]),
                                    s[2] + 2 * radius * d[2]};
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[size_t(i)], expected[i], 0.2) << "axis " << i;
        // The restart's 500 held at the demo carrier's top speed of 420.
        EXPECT_NE(r.dump.find("speed 420.0", r.dump.find("\"CSV Tarrant Reach\"")), std::string::npos);
    }
}

TEST_F(WorldRun, ScriptsAndObjectivesActOverGameMinutes) {
    // The first minute event of a restart without a saved game comes
    // 30,000 ms of game time later: the scenario's one-off event waits for it.
    const run_result before = run("qvrn", 299, "minute_before");
    ASSERT_EQ(before.code, 0);
    EXPECT_NE(before.dump.find("one-off at 30"), std::string::npos);
    EXPECT_EQ(before.log.find("Firing one-off event"), std::string::npos);

    const run_result r = run("qvrn", 3000, "minutes_a");
    ASSERT_EQ(r.code, 0);
    EXPECT_NE(r.log.find("Firing one-off event"), std::string::npos);
    // Skarn Spire's start signal (event 410, three game minutes on) fired
    // and its handler sent the station's fleet home.
    const size_t signal = r.log.find("signal...event 410");
    ASSERT_NE(signal, std::string::npos);
    const size_t fired = r.log.find("Firing one-off event at 04/04/3035 21:03\n", signal);
    ASSERT_NE(fired, std::string::npos);
    EXPECT_NE(r.log.find("Skarn Spire:fleetrtb", fired), std::string::npos);
    EXPECT_EQ(r.dump.find("one-off at 30"), std::string::npos);
    // The first objective went through its phases: its HQ lines, then the next one's.
    const size_t first = player_log.find("Raiders were sighted near the Calder Gate.");
    EXPECT_NE(first, std::string::npos) << player_log;
    EXPECT_NE(player_log.find("A cargo pod went adrift beyond the gate.", first), std::string::npos);
    EXPECT_NE(r.dump.find("objectives: 2 current 1 phase 1"), std::string::npos);
    // Two runs dump the same.
    const run_result again = run("qvrn", 3000, "minutes_b");
    EXPECT_EQ(again.dump, r.dump);
}

// The dump as the save game carries it: the clocks are the restart's (the
// file keeps only the minute offset), the object's flag word is rebuilt by
// the object's set-up except for the scenario start's "active from start" and
// the craft-record kind flag, and event bits 0 and 1 are the set-up's too;
// bit 0x10 marks a motion step of the running tick, which the file does not
// carry; state bits 0x01 and 0x02 say whether the trail effects are attached
// (and whether the model has any), which the next motion step after a load
// finds out again; state bit 0x08 says the object fired at the player's
// craft this tick (each tick's first pass clears it, as the set-up after a
// load does); a cloak's state is the one loading gives it.
std::string as_saved(const std::string& dump) {
    std::string out;
    size_t at = 0;
    while (at < dump.size()) {
        size_t end = dump.find('\n', at);
        if (end == std::string::npos) end = dump.size();
        std::string line = dump.substr(at, end - at);
        at = end + 1;
        if (line.rfind("clock:", 0) == 0) continue;
        // A cloak engaging or on comes back from the file re-engaging, a
        // cloak disengaging comes back off.
        if (line.rfind("     cloak ", 0) == 0 && line.size() > 11) {
            const char state = line[11];
            if (state == '1' || state == '2') line[11] = '4';
            if (state == '3') line[11] = '0';
        }
        for (const auto& [field, mask] : {std::pair{std::string(" flags 0x"), ~0x01800000u},
                                         std::pair{std::string(" events 0x"), ~0x13u},
                                         std::pair{std::string(" bits 0x"), ~0x0Bu}}) {
            const size_t f = line.find(field);
            if (f == std::string::npos) continue;
            const size_t v = f + field.size();
            size_t n = 0;
            const unsigned value = unsigned(std::stoul(line.substr(v), &n, 16)) & mask;
            char text[16];
            std::snprintf(text, sizeof text, "%x", value);
            line.replace(v, n, text);
        }
        out += line + "\n";
    }
    return out;
}

TEST_F(WorldRun, SaveAndLoadGiveBackTheWorldBeforeTheSave) {
    for (const char* program : {"qvrn", "qvrnmp"}) {
        SCOPED_TRACE(program);
        const run_result before = run(program, 300, std::string("save_before_") + program);
        ASSERT_EQ(before.code, 0) << before.log;
        const run_result after = run(program, 300, std::string("save_after_") + program, "--save --load");
        ASSERT_EQ(after.code, 0) << after.log;
        // The second restart read the file instead of building the scenario.
        const size_t second = after.log.find("Entering restart()", after.log.find("Leaving restart()"));
        ASSERT_NE(second, std::string::npos) << after.log;
        EXPECT_EQ(after.log.find("Loading start region", second), std::string::npos);
        EXPECT_NE(after.dump.find("\"Raider One\" class SKEWER"), std::string::npos);
        EXPECT_EQ(as_saved(after.dump), as_saved(before.dump));
    }
}

double distance_between(const std::string& dump, const std::string& a, const std::string& b) {
    const std::vector<double> p = position_after(dump, a), q = position_after(dump, b);
    if (p.size() != 3 || q.size() != 3) return -1;
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

// The text of an object's two dump lines after its title.
std::string object_lines(const std::string& dump, const std::string& title) {
    const size_t at = dump.find(title);
    if (at == std::string::npos) return {};
    size_t end = at;
    for (int i = 0; i < 4 && end != std::string::npos; ++i) end = dump.find('\n', end + 1);
    return dump.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST_F(WorldRun, RaidersHuntTheCarrierBreakOffHomeAndMeetTheEscort) {
    const std::string raider_one = "\"Raider One\"", raider_two = "\"Raider Two\"";
    const std::string carrier = "\"CSV Tarrant Reach\"", spire = "\"Skarn Spire\"";
    // The player brings the carrier to a stop (throttle lever at 0), so the
    // raiders can reach it: under way it outruns them.
    const std::string hold = hold_input("hold.txt");
    const run_result early = run("qvrn", 100, "hunt_early", hold);
    const run_result middle = run("qvrn", 1000, "hunt_middle", hold);
    const run_result late = run("qvrn", 1500, "hunt_late", hold);
    ASSERT_EQ(late.code, 0) << late.log;
    // Both raiders take the player's carrier as their target and close in.
    EXPECT_NE(early.log.find("EMP/INS Raider One targetting CSV Tarrant Reach\n"), std::string::npos) << early.log;
    EXPECT_NE(early.log.find("EMP/INS Raider Two targetting CSV Tarrant Reach\n"), std::string::npos) << early.log;
    const double first = distance_between(early.dump, raider_one, carrier);
    const double last = distance_between(late.dump, raider_one, carrier);
    EXPECT_GT(first, 0);
    EXPECT_LT(last, first - 30000);  // at least 30 km nearer in 140 s
    // Raider Two, beaten below its break-off threshold by the scenario's
    // script, breaks off for Skarn Spire: DOCK, its home as target.
    EXPECT_NE(late.log.find("Script action for EMP/INS Raider Two:rtb"), std::string::npos);
    const std::string two = object_lines(late.dump, raider_two);
    EXPECT_NE(two.find("order 0 state 2"), std::string::npos) << two;
    const std::string home = ref_of(late.dump, spire);
    ASSERT_FALSE(home.empty()) << late.dump;
    EXPECT_NE(two.find("target " + home + " goal " + home + " leader - home " + home), std::string::npos) << two;
    EXPECT_LT(distance_between(late.dump, raider_two, spire), distance_between(middle.dump, raider_two, spire));
    // The escort turns on the carrier's attackers.
    EXPECT_NE(late.log.find("Script action for TER/MIL Warden:escort"), std::string::npos);
    EXPECT_NE(late.log.find("TER/MIL Warden targetting EMP/INS Raider"), std::string::npos) << late.log;
    EXPECT_NE(object_lines(late.dump, "\"Warden\"").find("leader " + ref_of(late.dump, carrier)), std::string::npos);
    // The cloaked raider comes with them: fully cloaked from the start, it
    // hunts the carrier too, drops its cloak to fire and engages it again,
    // marking the next disturbance as a request to drop it.
    const auto wraith_cloak = [](const run_result& r) {
        const size_t at = r.dump.find("\"Wraith\"");
        const size_t line = at == std::string::npos ? at : r.dump.find("     cloak ", at);
        return line == std::string::npos ? std::string() : r.dump.substr(line + 5, r.dump.find('\n', line) - line - 5);
    };
    EXPECT_EQ(wraith_cloak(early), "cloak 2 tactics 0x4 flicker 0") << early.dump;
    EXPECT_NE(late.log.find("EMP/INS Wraith targetting CSV Tarrant Reach\n"), std::string::npos);
    const run_result fired = run("qvrn", 1200, "hunt_fired", hold);
    EXPECT_EQ(wraith_cloak(fired), "cloak 0 tactics 0x4 flicker 0") << fired.dump;
    EXPECT_EQ(wraith_cloak(late), "cloak 2 tactics 0x6 flicker 0") << late.dump;
}

// The Courier of the demo, ordered from Calder to Orrin by its start
// handler, steers at the Orrin Gate a few kilometres ahead, passes it and
// arrives in Orrin beside the Calder Gate (the other end: both are location
// 100), facing away from it. The raiders' minelayer leaves a mine at its
// first stop; the sweeper takes the lost pod's cargo; two runs dump the same.
TEST_F(WorldRun, CraftPassTheGatesLayMinesAndSweep) {
    const run_result early = run("qvrn", 5, "gates_early");
    ASSERT_EQ(early.code, 0) << early.log;
    EXPECT_NE(early.log.find("Script action for TER/MIL Courier:hyperjump\n"), std::string::npos);
    EXPECT_NE(object_lines(early.dump, "\"Courier\"").find("gate DEEPZ@Orrin Gate goal_region 0"), std::string::npos)
        << early.dump;
    // 150 s: the minelayer's random stops put its first mine between 130
    // and 150 s in.
    const run_result r = run("qvrn", 1500, "gates");
    ASSERT_EQ(r.code, 0) << r.log;
    const size_t left = r.log.find("TER/MIL Courier has left DEEP\n");
    ASSERT_NE(left, std::string::npos) << r.log;
    EXPECT_NE(r.log.find("TER/MIL Courier has entered VERGE\n", left), std::string::npos);
    const std::vector<double> p = position_after(r.dump, "\"Courier\"");
    ASSERT_EQ(p.size(), 3u);
    // Its arrival point lies beside the Calder Gate (-2850, -33000, 0 km); it
    // flies on from there towards its home.
    EXPECT_LT(std::hypot(p[0] + 2850000, p[1] + 33000000, p[2]), 200000) << object_lines(r.dump, "\"Courier\"");
    EXPECT_NE(r.log.find("EMP/INS Crab mine created\n"), std::string::npos);
    EXPECT_NE(r.dump.find("\"Crab mine\" class MINE_"), std::string::npos);
    EXPECT_NE(r.log.find("MUL/MIL Lost Cargo vanished\n"), std::string::npos);
    EXPECT_NE(object_lines(r.dump, "\"Sweeper\"").find("order 9"), std::string::npos);
    EXPECT_EQ(run("qvrn", 1500, "gates_again").dump, r.dump);
}

// The bay slots line of an object's dump ("bays STATE:CRAFT ...").
std::string bays_of(const std::string& dump, const std::string& title) {
    const size_t at = dump.find(title);
    if (at == std::string::npos) return {};
    const size_t b = dump.find("     bays ", at);
    const size_t next = dump.find("\n  #", at);
    if (b == std::string::npos || (next != std::string::npos && b > next)) return {};
    return dump.substr(b + 10, dump.find('\n', b) - b - 10);
}

TEST_F(WorldRun, TheRaidersStationLaunchesItsFightersAtTheCarrierAndRecallsThem) {
    const std::string spire = "\"Skarn Spire\"", carrier = "\"CSV Tarrant Reach\"";
    const std::string hold = hold_input("hold_bays.txt");
    const run_result early = run("qvrn", 100, "bays_early", hold);
    const run_result out = run("qvrn", 1500, "bays_out", hold);
    const run_result recalled = run("qvrn", 2500, "bays_recalled", hold);
    ASSERT_EQ(recalled.code, 0) << recalled.log;
    // The carrier, held 418 km out, is within the station's far range: two
    // fighters leave its bays at the first search and the slots show them out.
    EXPECT_NE(early.log.find("EMP/INS Skarn Spire craft 0 launched\n"), std::string::npos) << early.log;
    EXPECT_NE(early.log.find("EMP/INS Skarn Spire craft 1 launched\n"), std::string::npos);
    const std::string fighter = "\"Skewer fighter\"";
    EXPECT_EQ(bays_of(out.dump, spire),
              "1:" + ref_of(out.dump, fighter, 0) + " 1:" + ref_of(out.dump, fighter, 1) + " 0:- 0:- 0:-")
        << out.dump;
    // They close in and fight: nearer to the carrier than the station is,
    // pursuing (the carrier's escort draws them by then).
    const double station_to_carrier = distance_between(out.dump, spire, carrier);
    const std::string first_out = ref_of(out.dump, fighter) + " " + fighter;
    const double early_gap = distance_between(early.dump, ref_of(early.dump, fighter) + " " + fighter, carrier);
    const double gap = distance_between(out.dump, first_out, carrier);
    EXPECT_GT(early_gap, 0);
    EXPECT_LT(gap, station_to_carrier);
    EXPECT_NE(object_lines(out.dump, first_out).find(" state 7 "), std::string::npos) << out.dump;
    EXPECT_NE(out.log.find("EMP/INS Skewer fighter targetting"), std::string::npos);
    // Recalled, the two break off for home: their bays are marked returning
    // (state 2; the next test sees them docked and readied), and the station
    // sends the next two out.
    EXPECT_NE(recalled.log.find("Script action for EMP/INS Skarn Spire:fleetrtb"), std::string::npos);
    EXPECT_EQ(bays_of(recalled.dump, spire), "2:" + ref_of(recalled.dump, fighter, 0) + " 2:" +
                                                 ref_of(recalled.dump, fighter, 1) + " 1:" +
                                                 ref_of(recalled.dump, fighter, 2) + " 1:" +
                                                 ref_of(recalled.dump, fighter, 3) + " 0:-")
        << recalled.dump;
    // The demo pod holds its items; two runs dump the same.
    EXPECT_NE(recalled.dump.find("cargo 83x12 100x4"), std::string::npos);
    EXPECT_EQ(run("qvrn", 2500, "bays_again", hold).dump, recalled.dump);
}

// The raiders' station sends its fighters at the carrier the player holds
// still, its shields lowered (four quarters down): they launch a NEEDLE at
// it and open fire with their guns; the rounds fly, hit through the
// collision pass and wear the carrier's hull down, while its turrets shoot
// back at the fighters. Raider One, recalled with the station's craft,
// flies home to Skarn Spire and docks there, not at the player's station.
// Two runs dump the same.
TEST_F(WorldRun, TheStationsFightersFireGunsAndANeedleIntoTheHeldCarrier) {
    const fs::path script = folder->path() / "hold_fire.txt";
    {
        std::FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("0 throttle 0\n1 type SHIFT+[\n2 type SHIFT+[\n3 type SHIFT+[\n4 type SHIFT+[\n", f);
        std::fclose(f);
    }
    const std::string hold = "--input '" + script.string() + "'";
    const run_result first = run("qvrn", 5000, "carrier_fire_a", hold);
    const run_result second = run("qvrn", 5000, "carrier_fire_b", hold);
    ASSERT_EQ(first.code, 0) << first.log;
    EXPECT_NE(first.log.find("Raider One attempting dock with Skarn Spire\n"), std::string::npos);
    EXPECT_EQ(first.log.find("Raider One attempting dock with Lantern Hold"), std::string::npos);
    const std::string launch = "Needle missile launched from EMP/INS Skewer fighter at CSV Tarrant Reach\n";
    const size_t launched = first.log.find(launch);
    ASSERT_NE(launched, std::string::npos) << first.log;
    // The NEEDLE homes in on the carrier: it strikes, or the carrier's FLAK
    // shoots it down on its way in (which of the two depends on where the
    // fighters come from).
    const bool struck =
        first.log.find("450 unit hit on CSV Tarrant Reach by EMP/INS Skewer fighter\n", launched) != std::string::npos;
    const bool shot_down =
        first.log.find("EMP/INS Needle missile destroyed by CSV Tarrant Reach", launched) != std::string::npos;
    EXPECT_TRUE(struck || shot_down) << first.log.substr(launched);
    // Gun rounds: many hits, each at its own later tick.
    size_t hits = 0;
    for (size_t at = first.log.find(" unit hit on CSV Tarrant Reach by EMP/INS Skewer fighter\n"); at != std::string::npos;
         at = first.log.find(" unit hit on CSV Tarrant Reach by EMP/INS Skewer fighter\n", at + 1))
        ++hits;
    EXPECT_GT(hits, 20u);
    // The carrier's FLAK turrets (powered from the start, their cones over
    // the stern and the bow) shoot back and hit the fighters.
    EXPECT_NE(first.log.find(" unit hit on EMP/INS Skewer fighter by CSV Tarrant Reach\n"), std::string::npos);
    const std::string carrier = object_lines(first.dump, "\"CSV Tarrant Reach\"");
    const size_t armour = carrier.find("armour ");
    ASSERT_NE(armour, std::string::npos) << carrier;
    const long hull = std::strtol(carrier.c_str() + armour + 7, nullptr, 10);
    EXPECT_GT(hull, 0) << carrier;
    EXPECT_LT(hull, 48000);
    EXPECT_EQ(first.dump, second.dump);
}

TEST_F(WorldRun, BadCommandLinesAreRefused) {
    for (const char* arguments : {"--program qvxx", "--ticks -1", "--log-level x", "--nothing", "--dump"}) {
        SCOPED_TRACE(arguments);
        const std::string command = "'" + runner + "' '" + work.string() + "' " + arguments + " 2>/dev/null";
        EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 2);
    }
    EXPECT_EQ(WEXITSTATUS(std::system(("'" + runner + "' 2>/dev/null").c_str())), 2);
    const int status = std::system(("'" + runner + "' /nonexistent/folder 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// FIFOs in place of the files a world run writes beside its data (the
// alliance table, the data tables' fault log, the player log) are refused
// with a line naming each; the run goes on and ends as usual.
TEST_F(WorldRun, FifosInPlaceOfItsSideFilesNeverHangIt) {
    const fs::path copy = folder->path() / "fifos";
    fs::remove_all(copy);
    fs::copy(work, copy, fs::copy_options::recursive);
    fs::create_directories(copy / "save");
    for (const char* name : {"qv_alliance.log", "FatalError.log", "save/player.log"})
        ASSERT_EQ(::mkfifo((copy / name).c_str(), 0644), 0) << name;
    const std::string command = "'" + runner + "' '" + copy.string() + "' --log-level 2 --ticks 20 2>&1";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string log;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, out)) > 0) log.append(buffer, n);
    const int status = pclose(out);
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    EXPECT_NE(log.find("qv_alliance.log is not a regular file"), std::string::npos) << log;
}

// The three numbers of the first "NAME (x, y, z)" after `title`.
std::vector<double> vector_after(const std::string& dump, const std::string& title, const std::string& name) {
    const size_t at = dump.find(title);
    if (at == std::string::npos) return {};
    const size_t p = dump.find(name + " (", at);
    double x = 0, y = 0, z = 0;
    if (p == std::string::npos || std::sscanf(dump.c_str() + p + name.size(), " (%lf, %lf, %lf)", &x, &y, &z) != 3)
        return {};
    return {x, y, z};
}

double length(const std::vector<double>& v) { return v.size() == 3 ? std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) : 0; }

TEST_F(WorldRun, TheScriptedPlayerFliesTheCarrier) {
    const fs::path thrust = folder->path() / "thrust.txt";
    const fs::path turn = folder->path() / "turn.txt";
    {
        std::FILE* f = std::fopen(thrust.c_str(), "w");
        std::fputs("# brake, thrust, let go\n0 key down S\n60 key up S\n61 key down W\n100 key up W\n", f);
        std::fclose(f);
        f = std::fopen(turn.c_str(), "w");
        std::fputs("0 key down Q\n30 key up Q\n30 key down LSHIFT\n30 key down 17\n60 key up W\n60 key up LSHIFT\n", f);
        std::fclose(f);
    }
    const std::string carrier = "\"CSV Tarrant Reach\"";
    auto speed_at = [&](const fs::path& script, int ticks) {
        const run_result r = run("qvrn", ticks, "fly_" + std::to_string(ticks), " --input '" + script.string() + "'");
        EXPECT_EQ(r.code, 0) << r.log;
        return length(vector_after(r.dump, carrier, "velocity"));
    };
    // Holding the thrust key speeds the carrier up; letting go holds the speed reached.
    const double before = speed_at(thrust, 61);
    const double reached = speed_at(thrust, 100);
    const double later = speed_at(thrust, 140);
    EXPECT_GT(reached, before + 50);
    EXPECT_NEAR(later, reached, reached * 0.01);

    // The yaw key turns it about the vertical, then the pitch keys nose it
    // down, each within the class rate (4 and 3 degrees a second at full
    // demand, scaled by the smoothing's steady gain).
    auto facing_at = [&](int ticks) {
        const run_result r = run("qvrn", ticks, "turn_" + std::to_string(ticks), " --input '" + turn.string() + "'");
        EXPECT_EQ(r.code, 0) << r.log;
        return vector_after(r.dump, "player flight:", "facing");
    };
    const std::vector<double> f0 = facing_at(0), f30 = facing_at(30), f60 = facing_at(60);
    ASSERT_EQ(f0.size(), 3u);
    ASSERT_EQ(f30.size(), 3u);
    ASSERT_EQ(f60.size(), 3u);
    const double degrees = 180.0 / 3.14159265358979;
    const double yawed = std::fabs(std::atan2(f30[1], f30[0]) - std::atan2(f0[1], f0[0])) * degrees;
    EXPECT_GT(yawed, 5.0);
    EXPECT_LT(yawed, 3.0 * 4.0 / 1.75 / 0.25);
    EXPECT_NEAR(f30[2], 0.0, 0.01);
    const double pitched = std::asin(std::fabs(f60[2])) * degrees;
    EXPECT_GT(pitched, 3.0);
    EXPECT_LT(pitched, 3.0 * 3.0 / 1.65 / 0.35);

    // Two runs of one script dump the same world; a bad script is refused.
    const std::string args = " --input '" + turn.string() + "'";
    EXPECT_EQ(run("qvrn", 40, "same_a", args).dump, run("qvrn", 40, "same_b", args).dump);
    const fs::path bad = folder->path() / "bad.txt";
    std::FILE* f = std::fopen(bad.c_str(), "w");
    std::fputs("5 key down W\n3 key up W\n", f);
    std::fclose(f);
    const run_result refused = run("qvrn", 10, "bad", " --input '" + bad.string() + "' 2>&1");
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.log.find("line 2: the frames go backwards"), std::string::npos) << refused.log;
}

}  // namespace

// The line of the dump that starts with `start`.
std::string dump_line(const std::string& dump, const std::string& start) {
    const size_t at = dump.find(start);
    return at == std::string::npos ? std::string() : dump.substr(at, dump.find('\n', at) - at);
}

// Runs the keys of `keys` (one "FRAME type KEY" a line) with the carrier held still.
std::string key_script(const fs::path& folder, const char* name, const char* keys) {
    const fs::path script = folder / name;
    std::FILE* f = std::fopen(script.c_str(), "w");
    if (!f) return {};
    std::fputs("0 throttle 0\n", f);
    std::fputs(keys, f);
    std::fclose(f);
    return "--input '" + script.string() + "'";
}

// The number in its region's list that a restart gives the object titled
// `title` (with its quotes): what an input script names it by. Objects
// added to the scenario move these numbers, so the scripts ask.
std::string restart_number(const std::string& dump, const std::string& title) {
    const std::string ref = ref_of(dump, title);
    const size_t hash = ref.find('#');
    return hash == std::string::npos ? std::string() : ref.substr(hash + 1);
}

// Ten game minutes with two fighters out: the officers' messages are each
// spoken once on their channel and none stays waiting; the wounded pilot is
// reported, the one dead at his seat loses his fighter, and the commander's
// death (five minutes in) ends the run on the commlink with the carrier
// still manned; the end is checked no more once the commlink shows.
TEST_F(WorldRun, CrewMessagesAreSpokenHurtPilotsReportedAndTheCommandersDeathEndsTheRun) {
    const std::string args = key_script(folder->path(), "crew.txt",
                                        "2 call launch_fighter 0\n3 call launch_fighter 1\n60 call hurt_pilot 0\n"
                                        "70 call kill_pilot 1\n3000 call kill_commander\n");
    const run_result r = run("qvrn", 6000, "crew", args);
    ASSERT_EQ(r.code, 0) << r.log;
    int spoken = 0;
    for (size_t at = r.log.find("\nmsg:"); at != std::string::npos; at = r.log.find("\nmsg:", at + 1)) {
        // "msg:CATEGORY:TEXT:SOUND:SOUND2:", then its radio line.
        const size_t begin = at + 5, end = r.log.find('\n', begin);
        const std::string line = r.log.substr(begin, end - begin);
        // The sounds hold no colon: the text runs up to the third colon from the end.
        const size_t colon = line.find(':');
        size_t text_end = line.size() - 1;
        for (int i = 0; i < 2 && text_end != std::string::npos && text_end > 0; ++i) text_end = line.rfind(':', text_end - 1);
        ASSERT_TRUE(colon != std::string::npos && text_end != std::string::npos && text_end > colon) << line;
        const int category = std::atoi(line.c_str());
        const std::string text = line.substr(colon + 1, text_end - colon - 1);
        // The radio line that follows holds the text (its first row, when the strip wraps it).
        const std::string prefix = "radio " + std::to_string(category >= 0 && category <= 8 ? category : 0) + ": ";
        const std::string next = r.log.substr(end + 1, r.log.find('\n', end + 1) - end - 1);
        ASSERT_EQ(next.rfind(prefix, 0), 0u) << line << " / " << next;
        EXPECT_EQ(text.rfind(next.substr(prefix.size()), 0), 0u) << line << " / " << next;
        ++spoken;
    }
    EXPECT_GE(spoken, 5);
    const size_t hurt = r.log.find("radio 6: FC-1:pilot's health 50%\n");
    EXPECT_NE(hurt, std::string::npos);
    EXPECT_EQ(r.log.find("radio 6: FC-1:pilot's health 50%\n", hurt + 1), std::string::npos);
    EXPECT_NE(r.log.find("FC-2 destroyed by Pilot Ejection"), std::string::npos);
    EXPECT_EQ(r.log.find("FC-1 destroyed"), std::string::npos);
    EXPECT_EQ(dump_line(r.dump, "player screen:"),
              "player screen: 17 message \"K\" return 17 gamer status 2 crew messages 0");
    const size_t saved = r.log.find("Player profile 0 saved status(2)");
    EXPECT_NE(saved, std::string::npos);
    EXPECT_EQ(r.log.find("Player profile 0 saved", saved + 1), std::string::npos);
}

// The demo's last objective runs 30 minutes and wraps up in 2; its
// completion ends the mission, and the run ends on the commlink's "R".
TEST_F(WorldRun, TheLastObjectivesCompletionEndsTheRunOnTheCommlink) {
    const std::string args =
        key_script(folder->path(), "objectives.txt", "2500 call skip_minutes 40\n2700 call skip_minutes 3\n");
    const run_result before = run("qvrn", 2600, "objectives_before", args);
    ASSERT_EQ(before.code, 0) << before.log;
    EXPECT_NE(before.dump.find("objectives: 2 current 1 phase 2"), std::string::npos)
        << dump_line(before.dump, "objectives:");
    EXPECT_EQ(dump_line(before.dump, "player screen:"), "player screen: 20 message \"\" return 20 gamer status 0 crew messages 0");
    const run_result r = run("qvrn", 3000, "objectives", args);
    ASSERT_EQ(r.code, 0) << r.log;
    EXPECT_EQ(dump_line(r.dump, "player screen:").rfind("player screen: 17 message \"R\"", 0), 0u)
        << dump_line(r.dump, "player screen:");
}

// The numbers of the dump's "player energy" line: shield level and weapon
// energy of the craft the player flies.
std::pair<long, long> shield_and_weapon(const std::string& dump) {
    long shield = -1, weapon = -1;
    const std::string line = dump_line(dump, "player energy ");
    const size_t s = line.find("shield level "), w = line.find(" weapon ");
    if (s != std::string::npos) shield = std::strtol(line.c_str() + s + 13, nullptr, 10);
    if (w != std::string::npos) weapon = std::strtol(line.c_str() + w + 8, nullptr, 10);
    return {shield, weapon};
}

// The carrier's shields charge from the start on their power. With its
// weapons engaged (Backspace) the fire key (Enter) fires its guns on the
// weapon energy, which the ion disruptor array's charge fills again within
// a second; without the key nothing is spent.
TEST_F(WorldRun, TheFireKeySpendsTheCarriersWeaponEnergyAndTheChargeRefillsIt) {
    const std::string engaged = key_script(folder->path(), "fire_engaged.txt", "3 type BACK\n5 type RETURN\n");
    const auto [shield_5, before] = shield_and_weapon(run("qvrn", 5, "fire_5", engaged).dump);
    const auto [shield_7, spent] = shield_and_weapon(run("qvrn", 7, "fire_7", engaged).dump);
    const auto [shield_20, refilled] = shield_and_weapon(run("qvrn", 20, "fire_20", engaged).dump);
    EXPECT_EQ(before, 30000);
    EXPECT_LT(spent, 10000);
    EXPECT_EQ(refilled, 30000);
    EXPECT_GT(shield_5, 0);
    EXPECT_GT(shield_7, shield_5);
    EXPECT_GT(shield_20, shield_7);
    const std::string idle = key_script(folder->path(), "fire_idle.txt", "3 type BACK\n");
    EXPECT_EQ(shield_and_weapon(run("qvrn", 7, "fire_idle", idle).dump).second, 30000);
}

TEST_F(WorldRun, ThePlayerTargetsTheEscortAndOrdersItToHalt) {
    // F11 takes the external view, a second F11 targets the follower (the
    // escort is out after 20 s); Esc opens the order menu on it, F7 halts it.
    const std::string args =
        key_script(folder->path(), "halt.txt", "260 type F11\n265 type F11\n270 type ESC\n275 type F7\n");
    const run_result before = run("qvrn", 272, "halt_before", args);
    const run_result after = run("qvrn", 285, "halt_after", args);
    ASSERT_EQ(after.code, 0) << after.log;
    const std::string warden_ref = ref_of(before.dump, "\"Warden\"");
    ASSERT_FALSE(warden_ref.empty()) << before.dump;
    EXPECT_EQ(dump_line(before.dump, "player target "), "player target " + warden_ref + " designated -");
    EXPECT_NE(object_lines(before.dump, "\"Warden\"").find("order 3 state 7"), std::string::npos);
    const std::string warden = object_lines(after.dump, "\"Warden\"");
    EXPECT_NE(warden.find("order 12 state 14"), std::string::npos) << warden;
}

TEST_F(WorldRun, ThePlayerOrdersTheEscortToStrikeTheDesignatedRaider) {
    // The nearest attacker (O), a hostile fighter, is designated (Ctrl+P);
    // once the designation's notice on the radio has passed, the escort is
    // targeted and F3 orders the strike.
    const std::string args = key_script(folder->path(), "strike.txt",
                                        "250 type O\n255 type CTRL+P\n300 type F11\n305 type F11\n310 type ESC\n"
                                        "315 type F3\n");
    const run_result chosen = run("qvrn", 258, "orders_chosen", args);
    ASSERT_EQ(chosen.code, 0) << chosen.log;
    const std::string chosen_line = dump_line(chosen.dump, "player target ");
    ASSERT_FALSE(chosen_line.empty());
    // The raider is both the target and the designated target.
    char target[64] = {}, designated[64] = {};
    ASSERT_EQ(std::sscanf(chosen_line.c_str(), "player target %63s designated %63s", target, designated), 2);
    EXPECT_STREQ(target, designated);
    const std::string raider = target;
    // A hostile fighter: a raider, or one the raiders' station sent out.
    const std::string picked = object_lines(chosen.dump, " " + raider + " \"");
    EXPECT_NE(picked.find("class SKEWER"), std::string::npos) << chosen.dump;
    EXPECT_NE(picked.find(" caste 7 "), std::string::npos) << picked;
    const run_result ordered = run("qvrn", 330, "orders_given", args);
    ASSERT_EQ(ordered.code, 0) << ordered.log;
    const std::string warden = object_lines(ordered.dump, "\"Warden\"");
    EXPECT_NE(warden.find("order 1 state 7"), std::string::npos) << warden;
    EXPECT_NE(warden.find("target " + raider + " goal " + raider), std::string::npos) << warden;
    EXPECT_NE(ordered.dump.find("designated " + raider), std::string::npos);
}

TEST_F(WorldRun, ADestroyedRaiderSignalsTheOtherScripts) {
    // O targets the nearest attacker and test mode's Alt+X destroys it, four
    // times over: the raiders are among the attackers with the station's
    // fighters. A raider's destroyed handler signals 200, which Lantern
    // Hold's script answers.
    const std::string args =
        key_script(folder->path(), "destroy.txt",
                   "250 type O\n252 type ALT+X\n254 type O\n256 type ALT+X\n258 type O\n260 type ALT+X\n"
                   "262 type O\n264 type ALT+X\n") +
        " --test-mode";
    const run_result r = run("qvrn", 270, "raider_destroyed", args);
    ASSERT_EQ(r.code, 0) << r.log;
    const size_t destroyed = r.log.find("Raider One destroyed by ") != std::string::npos
                                 ? r.log.find("Raider One destroyed by ")
                                 : r.log.find("Raider Two destroyed by ");
    ASSERT_NE(destroyed, std::string::npos) << r.log;
    const size_t handler = r.log.find("Script action for EMP/INS Raider", destroyed);
    ASSERT_NE(handler, std::string::npos) << r.log.substr(destroyed);
    const size_t signal = r.log.find("signal...event 200", handler);
    ASSERT_NE(signal, std::string::npos) << r.log.substr(handler);
    EXPECT_NE(r.log.find("one raider down.", signal), std::string::npos) << r.log.substr(signal);
    // Without test mode the key does nothing.
    const std::string plain = key_script(folder->path(), "no_destroy.txt", "250 type O\n255 type ALT+X\n");
    const run_result kept = run("qvrn", 270, "raider_kept", plain);
    ASSERT_EQ(kept.code, 0);
    EXPECT_EQ(kept.log.find("one raider down."), std::string::npos);
}

// The player takes a fighter out after Raider One and shoots it down: each
// frame the sight is laid on the raider where a round meets it, the
// throttle is eased once they are close (so the fighter never rams it) and
// the fire key is pressed every frame. The raider dies by the fighter's
// gunfire, its script's line reaches the radio, and it explodes: the sixty
// fragments of its blast fly (the kill comes a little before tick 1,310),
// then expire. Two runs dump the same.
TEST_F(WorldRun, ThePlayersFighterShootsRaiderOneDownAndItExplodes) {
    const run_result start = run("qvrn", 0, "gunfire_start");
    ASSERT_EQ(start.code, 0) << start.log;
    const std::string raider = "\"Raider One\"";
    const std::string raider_ref = ref_of(start.dump, raider);
    ASSERT_EQ(raider_ref.rfind("VERGEZ#", 0), 0u) << start.dump;
    std::string keys = "5 call launch_fighter 0\n6 call player_switch_craft 1\n7 type BACK\n8 throttle 99\n8 call face_object " +
                       raider_ref.substr(7) + "\n";
    for (int frame = 9; frame < 1400; ++frame) {
        const std::string f = std::to_string(frame);
        if (frame == 520) keys += f + " throttle 30\n";
        keys += f + " call face_target\n";
        if (frame >= 450) keys += f + " type RETURN\n";
    }
    const std::string args = key_script(folder->path(), "gunfire.txt", keys.c_str());
    // The kill lands at tick 1,313; the fragments fly for less than 30
    // ticks.
    const run_result burning = run("qvrn", 1320, "gunfire_burning", args);
    ASSERT_EQ(burning.code, 0) << burning.log;
    const std::string& log = burning.log;
    const size_t killed = log.find("EMP/INS Raider One destroyed by FC-1 (Excessive Damage)\n");
    ASSERT_NE(killed, std::string::npos) << log;
    // Gunfire, not a ram: the fighter's rounds hit it many times, the two
    // never touch, and the raider never docked anywhere.
    size_t hits = 0;
    for (size_t at = log.find(" unit hit on EMP/INS Raider One by FC-1\n"); at < killed;
         at = log.find(" unit hit on EMP/INS Raider One by FC-1\n", at + 1))
        ++hits;
    EXPECT_GT(hits, 10u);
    EXPECT_EQ(log.find("Raider One and FC-1 collided"), std::string::npos);
    EXPECT_EQ(log.find("FC-1 and EMP/INS Raider One collided"), std::string::npos);
    EXPECT_EQ(log.find("Raider One attempting dock"), std::string::npos);
    expect_in_order(log.substr(killed), {"radio -34: Lantern Hold to all craft: one raider down.",
                                         "EMP/INS Raider One exploded", "EMP/INS Raider One creating blast"});
    // Breaking up: the fragments of its blast are in flight (a few may
    // already have struck something and gone).
    EXPECT_EQ(object_lines(burning.dump, raider).find(" life 128 "), std::string::npos);
    const size_t fragments = burning.dump.find(" FRAG1.3D x");
    ASSERT_NE(fragments, std::string::npos) << burning.dump;
    const long flying = std::strtol(burning.dump.c_str() + fragments + 11, nullptr, 10);
    EXPECT_GE(flying, 50);
    EXPECT_LE(flying, 60);
    EXPECT_EQ(run("qvrn", 1320, "gunfire_again", args).dump, burning.dump);
    // Their lifetime over, the fragments are gone.
    const run_result after = run("qvrn", 1380, "gunfire_after", args);
    ASSERT_EQ(after.code, 0) << after.log;
    EXPECT_EQ(after.dump.find("FRAG1.3D"), std::string::npos);
}

TEST_F(WorldRun, AGroundVehicleStartsOnTheSurfaceWhereTheTerrainRuns) {
    // Profile 4 starts in a ground vehicle on Orrin Prime, at the centre of
    // the outpost's zone. Without the terrain engine (a dedicated server's
    // case) the start cannot go on.
    const std::string profile = "[reserved]\nPlayerProfile=4\n";
    const run_result without = run("qvrn", 0, "surface_without", "", profile);
    EXPECT_NE(without.code, 0);
    EXPECT_EQ(without.log.find("Leaving restart()"), std::string::npos);
    // With it the world runs, and the vehicle stands on the ground.
    const run_result r = run("qvrn", 20, "surface_with", "--terrain", profile);
    ASSERT_EQ(r.code, 0) << r.log;
    EXPECT_EQ(r.log.find("not supported"), std::string::npos);
    // In the surface region (its place in the list follows the depot it
    // landed on).
    EXPECT_NE(r.dump.find("player craft: OrrinPrime#"), std::string::npos) << r.dump;
    double ground = 0, z = 0, bottom = 0;
    const size_t at = r.log.find("terrain: ground ");
    ASSERT_NE(at, std::string::npos) << r.log;
    ASSERT_EQ(std::sscanf(r.log.c_str() + at, "terrain: ground %lf under the player's craft at %lf, %lf above its bottom",
                          &ground, &z, &bottom),
              3);
    // The zone's centre is the outpost's: the vehicle rests on the depot's
    // floor, 5 above the ground.
    EXPECT_NEAR(z - bottom, ground + 5, 0.5) << "resting on the depot";
}

// The "terrain: tag K1,K2 flags F NAME at (x, y, z) ground G" lines of a log.
struct surface_tag {
    int key1 = 0, key2 = 0;
    unsigned flags = 0;
    std::string name;
    double x = 0, y = 0, z = 0, ground = 0;
};
std::vector<surface_tag> surface_tags(const std::string& log) {
    std::vector<surface_tag> out;
    for (size_t at = log.find("terrain: tag "); at != std::string::npos; at = log.find("terrain: tag ", at + 1)) {
        surface_tag t;
        int used = 0;
        if (std::sscanf(log.c_str() + at, "terrain: tag %d,%d flags %x %n", &t.key1, &t.key2, &t.flags, &used) != 3)
            continue;
        const size_t open = log.find(" at (", at + size_t(used));
        t.name = log.substr(at + size_t(used), open - at - size_t(used));
        if (std::sscanf(log.c_str() + open, " at (%lf, %lf, %lf) ground %lf", &t.x, &t.y, &t.z, &t.ground) != 4) continue;
        out.push_back(t);
    }
    return out;
}

TEST_F(WorldRun, TheOutpostStandsOnTheGroundAndALostBuildingStaysDown) {
    // Profile 1 starts in a ground vehicle at the outpost of Orrin Prime: the
    // outpost's group (members 1-3 of scene item 0, and its two jump pads,
    // 4 and 5) and its single cargo pod (item 1) stand as objects of the
    // surface, the craft at the site.
    const run_result r = run("qvrn", 10, "outpost", "--terrain --profile 1");
    ASSERT_EQ(r.code, 0) << r.log;
    EXPECT_NE(r.log.find("Surface start (scene waypoint)"), std::string::npos) << r.log;
    EXPECT_NE(r.dump.find("player craft: OrrinPrime#1"), std::string::npos);
    const std::vector<double> craft = position_after(r.dump, "\"CSV Tarrant Reach\"");
    ASSERT_EQ(craft.size(), 3u);
    // The site lies at game (102400, -102400); the craft's start waypoint
    // is beside the depot.
    EXPECT_LT(std::hypot(craft[0] - 102400, craft[1] + 102400), 400.0);
    const std::vector<surface_tag> tags = surface_tags(r.log);
    struct want {
        int key1, key2;
        const char* name;
    } wanted[] = {{0, 1, "TER/MIL Dropped cargo"},
                  {0, 2, "TER/MIL Cargo pod"},
                  {0, 3, "TER/MIL Lantern Depot"},
                  {0, 4, "TER/MIL Transporter pad  "},
                  {0, 5, "TER/MIL Transporter pad B"},
                  {1, 0, "TER/COL Cargo pod"}};
    ASSERT_EQ(tags.size(), std::size(wanted)) << r.log;
    for (const want& w : wanted) {
        SCOPED_TRACE(w.name);
        const auto t = std::find_if(tags.begin(), tags.end(),
                                    [&](const surface_tag& t) { return t.key1 == w.key1 && t.key2 == w.key2; });
        ASSERT_NE(t, tags.end());
        EXPECT_EQ(t->name, w.name);
        EXPECT_EQ(t->flags & 0x49u, 0x48u);  // made here, positioned, not gone
        EXPECT_GE(t->z, t->ground - 0.5);   // on the ground (a member may stand on the group's floor)
        EXPECT_LT(std::hypot(t->x - 102400, t->y + 102400), 400.0);
    }
    // Over the outpost the HUD names its owners, the zone and the site.
    EXPECT_NE(r.log.find("terrain: region TER-COL zone OUTPOST site OUTPOST[TER/MIL]"), std::string::npos) << r.log;

    // A pod knocked down leaves no standing object behind, and a save and
    // a load do not raise it again: its tag is gone while it still explodes
    // (six seconds do not end the explosion), so the load makes no hidden
    // copy beside the exploding one. The depot's class
    // leaves a wreck to rebuild (240 minutes): its tag, marked hidden, goes
    // on naming the one object there, through the save and the load too.
    struct knocked {
        int key1, key2;
        const char* dump_title;  // the object's dump line up to its class
        const char* spot;        // the start of its position
        unsigned flags;          // the tag's gone and hidden bits after
        const char* tag_names;   // the object the tag names after
    } hits[] = {{1, 0, "\"Cargo pod\" class CARGO1", "(102520.0, -102220.0", 0x03, "(none)"},
                {0, 3, "\"Lantern Depot\" class LANTERN_DEPOT", "(102400.0, -102400.0", 0x02, "TER/MIL Lantern Depot"}};
    for (const char* extra : {"", " --save --load"}) {
        SCOPED_TRACE(extra);
        const run_result hit = run("qvrn", 60, "outpost_hit",
                                   std::string("--terrain --profile 1 --destroy-tag 1,0 --destroy-tag 0,3") + extra);
        ASSERT_EQ(hit.code, 0) << hit.log;
        EXPECT_NE(hit.log.find("destroying TER/COL Cargo pod (tag 1,0)"), std::string::npos);
        EXPECT_NE(hit.log.find("destroying TER/MIL Lantern Depot (tag 0,3)"), std::string::npos);
        const std::vector<surface_tag> after = surface_tags(hit.log);
        for (const knocked& k : hits) {
            SCOPED_TRACE(k.dump_title);
            int at_the_spot = 0;
            for (size_t at = hit.dump.find(k.dump_title); at != std::string::npos;
                 at = hit.dump.find(k.dump_title, at + 1)) {
                const std::string lines = hit.dump.substr(at, hit.dump.find("target ", at) - at);
                if (lines.find(k.spot) == std::string::npos) continue;
                ++at_the_spot;
                // Exploding, neither standing (128) nor hidden (126): its life
                // counts the explosion's seconds down from above 128.
                const size_t life = lines.find(" life ");
                ASSERT_NE(life, std::string::npos) << lines;
                EXPECT_GT(std::atoi(lines.c_str() + life + 6), 128) << lines;
            }
            EXPECT_EQ(at_the_spot, 1) << hit.dump;
            const auto t = std::find_if(after.begin(), after.end(), [&](const surface_tag& t) {
                return t.key1 == k.key1 && t.key2 == k.key2;
            });
            ASSERT_NE(t, after.end()) << hit.log;
            EXPECT_EQ(t->flags & 0x03u, k.flags);
            EXPECT_EQ(t->name, k.tag_names);
        }
    }
}

// The colonists' rover on Orrin Prime drives its square round and round,
// each corner it reaches sending it on to the next, on the ground all the
// way (runs of growing length from the same start).
TEST_F(WorldRun, TheOutpostRoverDrivesItsSquareOnTheGround) {
    struct sample {
        double x = 0, y = 0, z = 0, ground = 0, bottom = 0;
    };
    std::vector<sample> seen;
    std::string log;
    for (int ticks : {250, 600, 1000, 1700}) {
        SCOPED_TRACE(ticks);
        const run_result r = run("qvrn", ticks, "rover", "--terrain --profile 1");
        ASSERT_EQ(r.code, 0) << r.log;
        const char* line = "terrain: object TER/COL Outpost Rover at (";
        const size_t at = r.log.find(line);
        ASSERT_NE(at, std::string::npos) << r.log;
        sample s;
        ASSERT_EQ(std::sscanf(r.log.c_str() + at + std::strlen(line), "%lf, %lf, %lf) ground %lf bottom %lf", &s.x,
                              &s.y, &s.z, &s.ground, &s.bottom),
                  5);
        seen.push_back(s);
        log = r.log;
    }
    // Every corner in turn, and on to the first again.
    size_t from = 0;
    for (int id : {1, 2, 3, 4, 1}) {
        from = log.find("signalling reach id: " + std::to_string(id) + " for TER/COL Outpost Rover\n", from);
        ASSERT_NE(from, std::string::npos) << "corner " << id << "\n" << log;
        ++from;
    }
    for (size_t i = 0; i < seen.size(); ++i) {
        const sample& s = seen[i];
        SCOPED_TRACE(i);
        EXPECT_NEAR(s.z - s.bottom, s.ground, 0.25);  // its underside on the ground
        // The square (104800..105200, -102600..-102200) with its turns.
        EXPECT_GT(s.x, 104400);
        EXPECT_LT(s.x, 105600);
        EXPECT_GT(s.y, -103000);
        EXPECT_LT(s.y, -101800);
        if (i > 0) EXPECT_GT(std::hypot(s.x - seen[i - 1].x, s.y - seen[i - 1].y), 100);
    }
}

TEST_F(WorldRun, AFighterLaunchesFromTheCarrierLandsOnItAndTheStationsFightersDock) {
    // Fighter 1 goes out beside the carrier, the player takes it, flies off,
    // targets the carrier and docks (the deck is powered: it lands at once).
    const std::string args = key_script(folder->path(), "launch.txt",
                                        "5 call launch_fighter 0\n6 call player_switch_craft 1\n7 throttle 99\n"
                                        "40 call player_target 0\n41 type ALT+D\n");
    const std::string carrier = "\"CSV Tarrant Reach\"", fighter = "\"FC-1\"";
    const run_result out = run("qvrn", 6, "launch_out", args);
    ASSERT_EQ(out.code, 0) << out.log;
    // Slot 1's offset (-1280, 640, 0) from the carrier, a tick of flight apart.
    EXPECT_NEAR(distance_between(out.dump, fighter, carrier), std::sqrt(1280.0 * 1280 + 640 * 640), 150) << out.dump;
    EXPECT_EQ(dump_line(out.dump, "player fighters:"), "player fighters: FC-1 1/10/0 FC-2 0/6/0 FC-3 0/6/0 FC-4 0/6/0");
    const run_result flying = run("qvrn", 30, "launch_flying", args);
    EXPECT_EQ(dump_line(flying.dump, "player craft:"), "player craft: " + ref_of(flying.dump, fighter) + " (record 1)")
        << flying.dump;
    // Launched along its facing at the carrier's speed, it flies off under
    // the player's full throttle (the carrier turns away on its own course).
    const std::vector<double> a = position_after(out.dump, fighter), b = position_after(flying.dump, fighter);
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_GT(std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]), 1500);
    const run_result landed = run("qvrn", 45, "launch_landed", args);
    ASSERT_EQ(landed.code, 0) << landed.log;
    EXPECT_EQ(dump_line(landed.dump, "player craft:"), "player craft: " + ref_of(landed.dump, carrier) + " (record 0)");
    EXPECT_EQ(landed.dump.find(fighter), std::string::npos);
    // Aboard again, in its bay being readied.
    EXPECT_EQ(dump_line(landed.dump, "player fighters:"), "player fighters: FC-1 0/7/0 FC-2 0/6/0 FC-3 0/6/0 FC-4 0/6/0");

    // The carrier docks at Lantern Hold: the station's screen of the ship's computer.
    const run_result station = run("qvrn", 8, "dock_station",
                                   key_script(folder->path(), "station.txt", "5 call player_target_object 0\n6 type ALT+D\n"));
    ASSERT_EQ(station.code, 0) << station.log;
    EXPECT_NE(station.log.find("Docked at Lantern Hold (screen 5)\n"), std::string::npos) << station.log;

    // Skarn Spire's recalled fighters dock: their bays go into service for
    // 200 game minutes and the fighters leave the region's play.
    const run_result recalled = run("qvrn", 3500, "bays_docked", hold_input("hold_docked.txt"));
    ASSERT_EQ(recalled.code, 0) << recalled.log;
    const size_t docked = recalled.log.find("Skarn Spire fighter 0 docked (ready in 200 minutes)\n");
    EXPECT_NE(docked, std::string::npos) << recalled.log;
    int minute = 0;
    ASSERT_EQ(std::sscanf(dump_line(recalled.dump, "clock: minute").c_str(), "clock: minute %d", &minute), 1);
    const std::string bays = bays_of(recalled.dump, "\"Skarn Spire\"");
    int first = 0, second = 0;
    ASSERT_EQ(std::sscanf(bays.c_str(), "3@%d:- 3@%d:-", &first, &second), 2) << bays;
    EXPECT_GT(first, minute + 150);
    EXPECT_LE(first, minute + 200);
    const std::string skewer = "\"Skewer fighter\"";
    EXPECT_NE(object_lines(recalled.dump, ref_of(recalled.dump, skewer) + " " + skewer).find("life 126"),
              std::string::npos);
}

// The player ejects from a launched fighter: the question is asked, the yes
// destroys the fighter as an ejection and the craft-loss sequence runs. In a
// ground vehicle out in space (profile 3) the question is never asked and
// the yes changes nothing.
TEST_F(WorldRun, EjectingFromAFighterLosesItAndAVehicleInSpaceCannotEject) {
    const run_result fighter =
        run("qvrn", 20, "eject_fighter",
            key_script(folder->path(), "eject.txt",
                       "5 call launch_fighter 0\n6 call player_switch_craft 1\n10 type CTRL+ALT+E\n"
                       "15 call transit_player_eject\n"));
    ASSERT_EQ(fighter.code, 0) << fighter.log;
    expect_in_order(fighter.log, {"radio 0: Abandon the craft? (Y/N)", "FC-1 destroyed by Player Eject"});
    EXPECT_EQ(dump_line(fighter.dump, "player transition:").rfind("player transition: mode 3 ", 0), 0u)
        << fighter.dump;
    EXPECT_EQ(dump_line(fighter.dump, "player fighters:"), "player fighters: FC-1 3/3/0 FC-2 0/6/0 FC-3 0/6/0 FC-4 0/6/0");

    const run_result vehicle =
        run("qvrn", 12, "eject_vehicle",
            "--profile 3 " + key_script(folder->path(), "eject_vehicle.txt",
                                        "5 type CTRL+ALT+E\n8 call transit_player_eject\n"));
    ASSERT_EQ(vehicle.code, 0) << vehicle.log;
    EXPECT_EQ(vehicle.log.find("Abandon the craft?"), std::string::npos);
    EXPECT_EQ(vehicle.log.find("destroyed by"), std::string::npos);
    EXPECT_EQ(dump_line(vehicle.dump, "player craft:"),
              "player craft: " + ref_of(vehicle.dump, "\"CSV Tarrant Reach\"") + " (record 65)");
    EXPECT_EQ(dump_line(vehicle.dump, "player transition:").rfind("player transition: mode 0 ", 0), 0u);
}

// With the flight deck unpowered the fighter asking to land holds for 30 s;
// powered again, it lands when the wait is over. Once the minutes of its
// readying have passed, a second launch puts it out again.
TEST_F(WorldRun, AFighterHoldsWhileTheDeckIsUnpoweredAndLaunchesAgainOnceReadied) {
    const std::string args =
        key_script(folder->path(), "hold.txt",
                   "5 call launch_fighter 0\n6 call player_switch_craft 1\n7 throttle 99\n"
                   "20 call flight_deck_power 0\n40 call player_target 0\n41 type ALT+D\n"
                   "200 call flight_deck_power 5\n400 call skip_minutes 60\n590 call flight_deck_power 5\n"
                   "600 call launch_fighter 0\n");
    const std::string fighter = "\"FC-1\"";
    const run_result holding = run("qvrn", 45, "hold_pattern", args);
    ASSERT_EQ(holding.code, 0) << holding.log;
    EXPECT_EQ(dump_line(holding.dump, "player craft:"), "player craft: " + ref_of(holding.dump, fighter) + " (record 1)")
        << holding.dump;
    EXPECT_NE(holding.dump.find(fighter), std::string::npos);
    int left = 0;
    ASSERT_EQ(std::sscanf(dump_line(holding.dump, "player fighters:").c_str(), "player fighters: FC-1 1/10/%d", &left),
              1)
        << dump_line(holding.dump, "player fighters:");
    EXPECT_GT(left, 29000);
    EXPECT_LE(left, 30000);
    EXPECT_NE(holding.log.find("FC-1 holding: the deck cannot take it yet"), std::string::npos) << holding.log;

    // Still holding just before the 30 s are over, aboard just after.
    EXPECT_NE(dump_line(run("qvrn", 330, "hold_still", args).dump, "player fighters:").find("FC-1 1/10/"),
              std::string::npos);
    const run_result landed = run("qvrn", 360, "hold_landed", args);
    EXPECT_EQ(dump_line(landed.dump, "player craft:"),
              "player craft: " + ref_of(landed.dump, "\"CSV Tarrant Reach\"") + " (record 0)")
        << landed.dump;
    EXPECT_EQ(landed.dump.find(fighter), std::string::npos);
    EXPECT_EQ(dump_line(landed.dump, "player fighters:"), "player fighters: FC-1 0/7/0 FC-2 0/6/0 FC-3 0/6/0 FC-4 0/6/0");

    // Readied in the skipped hour, it goes out beside the carrier again (the
    // deck powered once more: the hour leaves launch control without power).
    const run_result again = run("qvrn", 605, "launch_again", args);
    ASSERT_EQ(again.code, 0) << again.log;
    EXPECT_EQ(dump_line(again.dump, "player fighters:"), "player fighters: FC-1 1/10/0 FC-2 0/6/0 FC-3 0/6/0 FC-4 0/6/0")
        << again.log;
    EXPECT_NE(again.dump.find(fighter), std::string::npos);
}

// A missile queued on the carrier's fire control (the target menus' row
// and the sight's lock, by the script) leaves its launcher at the next world
// tick, once, and strikes the raiders' scout parked off the station.
TEST_F(WorldRun, AQueuedCarrierMissileFiresOnceAtItsTarget) {
    const run_result start = run("qvrn", 0, "queued_missile_start");
    ASSERT_EQ(start.code, 0) << start.log;
    const size_t at = start.dump.find("\"Skarn Lookout\"");
    ASSERT_NE(at, std::string::npos) << start.dump;
    const size_t hash = start.dump.rfind('#', at);  // its place in the region: "VERGEZ#N"
    ASSERT_NE(hash, std::string::npos);
    const std::string calls = "1 call queue_missile " + std::to_string(std::atoi(start.dump.c_str() + hash + 1)) + "\n";
    const run_result r = run("qvrn", 100, "queued_missile", key_script(folder->path(), "queued.txt", calls.c_str()));
    ASSERT_EQ(r.code, 0) << r.log;
    const std::string launch = " missile launched from CSV Tarrant Reach at EMP/INS Skarn Lookout\n";
    const size_t launched = r.log.find(launch);
    ASSERT_NE(launched, std::string::npos) << r.log;
    EXPECT_EQ(r.log.find(launch, launched + 1), std::string::npos) << "the slot fired again";
    EXPECT_NE(r.log.find(" unit hit on EMP/INS Skarn Lookout by CSV Tarrant Reach\n", launched), std::string::npos)
        << r.log.substr(launched);
    EXPECT_EQ(r.log.find("The queued missile could not be launched"), std::string::npos);
}

// With the Calder Gate targeted, the test-mode jump key takes the carrier to
// Calder beside the Orrin Gate, the arrival texts on the radio.
TEST_F(WorldRun, TheJumpKeyTakesTheCarrierThroughTheTargetedGate) {
    const std::string args = key_script(folder->path(), "jump.txt", "2 call player_target_location 0\n3 type SHIFT+ALT+J\n");
    const run_result r = run("qvrn", 10, "jump", args + " --test-mode");
    ASSERT_EQ(r.code, 0) << r.log;
    EXPECT_NE(r.log.find("CSV Tarrant Reach has left VERGE\nCSV Tarrant Reach has entered DEEP\n"), std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("radio 0: Jump complete. We have arrived at\nradio 0: Calder/DEEP...\n"
                         "radio 0: Quadrant Tallowmere on the chart\n"),
              std::string::npos);
    const std::vector<double> p = position_after(r.dump, "\"CSV Tarrant Reach\"");
    ASSERT_EQ(p.size(), 3u);
    EXPECT_LT(std::hypot(p[0] + 5500000, p[1], p[2] + 2000000), 60000) << r.dump;
    EXPECT_NE(r.dump.find("player craft: DEEPZ#"), std::string::npos);
    // Without test mode the key does nothing.
    const run_result plain = run("qvrn", 10, "no_jump", args);
    EXPECT_EQ(plain.log.find("has left VERGE"), std::string::npos);
}

// The player's carrier carried past Orrin's edge falls into nulspace in the
// next frame, with both of its radio texts.
TEST_F(WorldRun, ACraftPastTheRegionsEdgeFallsIntoNulspace) {
    const std::string args = key_script(folder->path(), "stray.txt", "3 call stray_past_edge\n");
    const run_result r = run("qvrn", 10, "stray", args);
    ASSERT_EQ(r.code, 0) << r.log;
    EXPECT_NE(r.log.find("CSV Tarrant Reach has left VERGE\n"), std::string::npos) << r.log;
    EXPECT_NE(r.dump.find("player craft: nulspace#0"), std::string::npos) << r.dump;
    const size_t first = r.log.find("radio 2: We have strayed into nulspace!\n");
    ASSERT_NE(first, std::string::npos) << r.log;
    EXPECT_NE(r.log.find("radio 2: No region in reach: find a way back\n", first), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("CSV Tarrant Reach has entered nulspace\n"), std::string::npos) << r.log;
}

// Planetfall on Orrin Prime takes the carrier down through the approach,
// descent and landing into the planet's surface region; the jump key there
// finds it below its ceiling (it comes down to its class's ceiling, which the
// carrier's class leaves at 0) and says so; the climb takes it to orbit; the
// carrier's loss then runs its 8 s and the gamer loses the carrier.
TEST_F(WorldRun, PlanetfallTheClimbToOrbitAndTheCarriersLoss) {
    const std::string args = key_script(folder->path(), "planetfall.txt",
                                        "4 call planetfall 1\n125 type SHIFT+9\n"
                                        "130 call transit_return_to_space\n210 call carrier_destroyed\n");
    const run_result approach = run("qvrn", 30, "planetfall_approach", args);
    ASSERT_EQ(approach.code, 0) << approach.log;
    EXPECT_NE(approach.dump.find("player transition: mode 5 countdown 3400 carrier slot 1"), std::string::npos)
        << dump_line(approach.dump, "player transition:");

    const run_result r = run("qvrn", 300, "planetfall", args);
    ASSERT_EQ(r.code, 0) << r.log;
    EXPECT_NE(r.log.find("radio 0: Too low to climb to orbit: gain height first\n"), std::string::npos);
    EXPECT_EQ(r.log.find("radio 0: Climb back to orbit? (Y/N)\n"), std::string::npos);
    expect_in_order(r.log, {"CSV Tarrant Reach has left VERGE", "CSV Tarrant Reach has entered OrrinPrime",
                            "CSV Tarrant Reach has left OrrinPrime", "CSV Tarrant Reach has entered VERGE"});
    EXPECT_NE(r.dump.find("player craft: VERGEZ#"), std::string::npos) << dump_line(r.dump, "player craft:");
    EXPECT_NE(r.dump.find("player transition: mode 0 countdown 0 carrier slot 0 status 3"), std::string::npos)
        << dump_line(r.dump, "player transition:");
}

// The commander, wounded to 30, leaves the carrier in space as the body on
// foot beside it: the body holds the item manager, the carrier none, and the
// carrier is his target. Beamed to the station's ring (the program log's
// teleport), the use key finds a service object ahead and asks to use it;
// the yes-answer opens the station menu; its item 2 starts the medical visit
// and leaves the menu open; health climbs through the visit to 100 and the
// treatment's end is told on the radio.
TEST_F(WorldRun, TheCommanderLeavesTheCarrierAndTheMedicalStationHealsHim) {
    const std::string infirmary_number = restart_number(run("qvrn", 0, "station_numbers").dump, "\"Lantern Infirmary\"");
    ASSERT_FALSE(infirmary_number.empty());
    const std::string keys = "2 call hurt_commander 30\n5 type ALT+E\n20 call teleport_to_object " + infirmary_number +
                             "\n21 type U\n30 call station_service\n31 call station_menu 2\n";
    const std::string args = key_script(folder->path(), "station.txt", keys.c_str());
    const run_result early = run("qvrn", 31, "station_early", args);
    ASSERT_EQ(early.code, 0) << early.log;
    EXPECT_EQ(dump_line(early.dump, "player craft:").find("(record 66)") != std::string::npos, true) << early.dump;
    EXPECT_EQ(dump_line(early.dump, "player on foot:"),
              "player on foot: health 30 ff 0 gesture 0/0 station 0/0 cooldown 0 items 1 left 0");
    EXPECT_NE(early.log.find("radio 0: Use the service station?\n"), std::string::npos) << early.log;
    // The HUD target is one of the ring's two service objects.
    const std::string target = dump_line(early.dump, "player target ");
    const std::string infirmary_ref = ref_of(early.dump, "\"Lantern Infirmary\""),
                      stores_ref = ref_of(early.dump, "\"Lantern Stores\"");
    ASSERT_FALSE(infirmary_ref.empty() || stores_ref.empty()) << early.dump;
    EXPECT_TRUE(target.find(infirmary_ref + " ") != std::string::npos ||
                target.find(stores_ref + " ") != std::string::npos)
        << target;
    const std::vector<double> body = position_after(early.dump, "(record 66)");
    const std::vector<double> infirmary = position_after(early.dump, "\"Lantern Infirmary\"");
    ASSERT_EQ(body.size(), 3u);
    ASSERT_EQ(infirmary.size(), 3u);

    const run_result mid = run("qvrn", 190, "station_mid", args);
    ASSERT_EQ(mid.code, 0) << mid.log;
    const std::string during = dump_line(mid.dump, "player on foot:");
    int health = 0;
    ASSERT_EQ(std::sscanf(during.c_str(), "player on foot: health %d", &health), 1) << during;
    EXPECT_GT(health, 30);
    EXPECT_LT(health, 100);
    EXPECT_NE(during.find(" station 0/"), std::string::npos);  // the medical visit runs

    const run_result done = run("qvrn", 400, "station_done", args);
    ASSERT_EQ(done.code, 0) << done.log;
    EXPECT_EQ(dump_line(done.dump, "player on foot:"),
              "player on foot: health 100 ff 0 gesture 0/0 station 0/0 cooldown 0 items 1 left 0");
    EXPECT_NE(done.log.find("radio 0: Treatment completed: health restored\n"), std::string::npos);

}

// Beamed beside a transporter pad on Lantern Hold's ring and turned to face
// it, the use key takes the pad, not the station it stands on nor the
// infirmary within reach, and asks whether to use it.
TEST_F(WorldRun, TheUseKeyBesideAJumpPadAsksToUseIt) {
    const std::string number = restart_number(run("qvrn", 0, "pad_numbers").dump, "\"Transporter pad  \"");
    ASSERT_FALSE(number.empty());
    const std::string keys = "5 type ALT+E\n20 call teleport_to_object " + number + "\n21 call face_object " + number +
                             "\n22 type U\n";
    const std::string args = key_script(folder->path(), "pad.txt", keys.c_str());
    const run_result r = run("qvrn", 24, "pad", args);
    ASSERT_EQ(r.code, 0) << r.log;
    const std::string pad = dump_line(r.dump, "  #" + number + " ");
    EXPECT_NE(pad.find("class DJP"), std::string::npos) << pad;
    EXPECT_NE(r.log.find("radio 0: Use the jump pad?\n"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("radio 0: Use the service station?\n"), std::string::npos);
    EXPECT_EQ(dump_line(r.dump, "player target "), "player target VERGEZ#" + number + " designated -");
}

// The commander leaves his ground vehicle on Orrin Prime as the body on
// foot: it takes the class of the asset named like his person model (the
// female commander's "officer_fcmdr.3d"; without one the exit is refused)
// and the commander's own standard gear (its rations), not the space-force
// marine's. Holding W walks him over the ground.
TEST_F(WorldRun, OnAPlanetSurfaceTheCommanderLeavesInHisOwnOutfit) {
    const std::string profile = "[reserved]\nPlayerProfile=4\n";
    const std::string args =
        "--terrain " + key_script(folder->path(), "surface_exit.txt", "5 type ALT+E\n30 key down W\n50 key up W\n");
    const run_result out = run("qvrn", 30, "surface_exit", args, profile);
    ASSERT_EQ(out.code, 0) << out.log;
    const std::string craft = dump_line(out.dump, "player craft:");
    EXPECT_NE(craft.find("OrrinPrime#"), std::string::npos) << craft;
    EXPECT_NE(craft.find("(record 66)"), std::string::npos) << craft;
    EXPECT_EQ(dump_line(out.dump, "player on foot:"),
              "player on foot: health 100 ff 0 gesture 0/0 station 0/0 cooldown 0 items 1 left 0");
    const size_t gear = out.log.find("Inventory for person id:  0");
    ASSERT_NE(gear, std::string::npos) << out.log;
    const std::string listed = out.log.substr(gear, out.log.find("-----\n", gear) - gear);
    EXPECT_NE(listed.find("2:GALLEY RATIONS"), std::string::npos) << listed;

    const run_result walked = run("qvrn", 55, "surface_walked", args, profile);
    ASSERT_EQ(walked.code, 0) << walked.log;
    const std::string body = craft.substr(std::strlen("player craft: "), craft.find(" (record") - std::strlen("player craft: "));
    const std::vector<double> before = position_after(out.dump, body + " \""), after = position_after(walked.dump, body + " \"");
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_GT(std::hypot(after[0] - before[0], after[1] - before[1]), 3.0);
}

// The distance between the positions of two objects of a dump; -1 when one
// is missing.
double apart(const std::string& dump, const std::string& a, const std::string& b) {
    const std::vector<double> p = position_after(dump, a), q = position_after(dump, b);
    if (p.size() != 3 || q.size() != 3) return -1;
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

// Lantern Hold's marine squad and its services stand on the station's ring,
// each with its kit, and stay on it; the followers gather at their
// sergeant. Two minutes in the two boarders come alive on the ring
// and go for the marines, who take them on: they draw their rifles, their
// rounds strike home both ways, and someone falls to the other side and
// leaves the region once his death has played. Two runs dump the same.
TEST_F(WorldRun, TheStationsSquadStandsOnItsRingAndMeetsTheBoardersAtMinuteTwo) {
    const std::string hold = "\"Lantern Hold\"", vale = "\"Sergeant Vale\"", okafor = "\"Marine Okafor\"",
                      brandt = "\"Marine Brandt\"", boarder = "\"Skarn Boarder\"", cutter = "\"Skarn Cutter\"";
    const run_result start = run("qvrn", 1, "squad_start", hold_input("squad_start.txt"));
    ASSERT_EQ(start.code, 0) << start.log;
    // Set down on the ring around its middle, off the core: 0.45 to 0.65 of
    // the station's radius (220.5 m) from its centre.
    for (const std::string& who : {vale, okafor, brandt, boarder, cutter, std::string("\"Lantern Infirmary\""),
                                   std::string("\"Lantern Stores\"")}) {
        const double r = apart(start.dump, hold, who);
        EXPECT_GT(r, 95) << who;
        EXPECT_LT(r, 148) << who;
    }
    for (const char* who : {"TER/MIL Sergeant Vale", "EMP/INS Skarn Cutter"}) {
        // The rifle kit: four T3 clips, the ZS10 and the frag grenades.
        const size_t at = start.log.find(std::string("--------- Inventory for NPC Person ") + who);
        ASSERT_NE(at, std::string::npos) << who;
        EXPECT_NE(start.log.find("    4:ORDNANCE 055\n    1:ORDNANCE 065\n", at), std::string::npos) << who;
    }
    EXPECT_NE(object_lines(start.dump, boarder).find("life 127"), std::string::npos);  // not yet landed

    const run_result before = run("qvrn", 1150, "squad_before", hold_input("squad_before.txt"));
    ASSERT_EQ(before.code, 0) << before.log;
    // Gathered at the sergeant: within a few strides of him on a ring 150 m
    // across.
    EXPECT_LT(apart(before.dump, vale, okafor), 16);
    EXPECT_LT(apart(before.dump, vale, brandt), 16);
    for (const std::string& who : {vale, okafor, brandt}) {
        const double r = apart(before.dump, hold, who);
        EXPECT_GT(r, 60) << who << ": still on the ring";
        EXPECT_LT(r, 160) << who << ": still on the ring";
    }
    EXPECT_NE(object_lines(before.dump, boarder).find("life 127"), std::string::npos);
    EXPECT_EQ(before.log.find("Script action for EMP/INS Skarn Boarder:attack"), std::string::npos);

    // Well past the meeting (the fight is over within seconds of it): the
    // boarders came alive on the ring and went for the marines, who took them
    // on; hand rounds flew both ways across the ring's deck and struck home
    // through the collision pass.
    const run_result after = run("qvrn", 1600, "squad_after", hold_input("squad_after.txt"));
    ASSERT_EQ(after.code, 0) << after.log;
    expect_in_order(after.log, {"Script action for EMP/INS Skarn Boarder:attack",
                                "Script action for TER/MIL Sergeant Vale:attack",
                                "Script action for TER/MIL Marine Okafor:attack"});
    const auto hit_by = [&](const std::string& on, const std::string& by) {
        for (size_t at = after.log.find(" unit hit on " + on); at != std::string::npos;
             at = after.log.find(" unit hit on " + on, at + 1)) {
            const size_t end = after.log.find('\n', at);
            if (after.log.substr(at, end - at).find(" by " + by) != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_TRUE(hit_by("TER/MIL ", "EMP/INS Skarn ")) << "no boarder's round struck a marine";
    EXPECT_TRUE(hit_by("EMP/INS Skarn ", "TER/MIL ")) << "no marine's round struck a boarder";
    // Someone of one side fell to the other: the kill is in the log, and the
    // fallen are gone from the region once their death has played out (the
    // body falls with its death animation, then fades). A round still in
    // flight when its shooter fell kills without a name.
    int kills = 0;
    for (const std::string& who : {vale, okafor, brandt, boarder, cutter}) {
        const std::string name = who.substr(1, who.size() - 2);
        const std::string foe = who == boarder || who == cutter ? "TER/MIL " : "EMP/INS Skarn ";
        if (after.log.find(name + " destroyed by " + foe) != std::string::npos) ++kills;
        if (after.log.find(name + " destroyed by ") == std::string::npos) {
            // Still standing: on the station, and alive (the boarders landed).
            const double r = apart(after.dump, hold, who);
            EXPECT_GE(r, 0) << who;
            EXPECT_LT(r, 160) << who << ": on the station";
            EXPECT_NE(object_lines(after.dump, who).find("life 128"), std::string::npos) << who;
            continue;
        }
        EXPECT_EQ(after.dump.find(who), std::string::npos) << who << " still in the region";
    }
    EXPECT_GT(kills, 0) << "nobody fell to the other side";
    const run_result again = run("qvrn", 1600, "squad_again", hold_input("squad_again.txt"));
    EXPECT_EQ(again.dump, after.dump);
}

// The dump's line on the player's body on foot: posture, standing, what it
// stands on, status text, place in the frame of what it stands on, hand.
struct body_state {
    int posture = -1, landed = -1, hand = -2;
    std::string on, status;
    double x = 0, y = 0, z = 0;
};
body_state body_at(const run_result& r) {
    body_state b;
    const std::string line = dump_line(r.dump, "player body:");
    char on[64] = {}, status[64] = {};
    const int n = std::sscanf(line.c_str(),
                              "player body: posture %d landed %d on %63s status \"%63[^\"]\" local (%lf, %lf, %lf) hand %d",
                              &b.posture, &b.landed, on, status, &b.x, &b.y, &b.z, &b.hand);
    EXPECT_EQ(n, 8) << line;
    b.on = on;
    b.status = status;
    return b;
}

// The number of the object titled `title` in its region (the dump's #N), or -1.
int object_number(const std::string& dump, const std::string& title) {
    const size_t at = dump.find(title);
    const size_t hash = at == std::string::npos ? at : dump.rfind("  #", at);
    return hash == std::string::npos ? -1 : std::atoi(dump.c_str() + hash + 3);
}

// The player's body as the dump names it ("REGION#n").
std::string body_name(const run_result& r) {
    const std::string line = dump_line(r.dump, "player craft: ");
    const size_t from = std::strlen("player craft: ");
    return line.size() > from ? line.substr(from, line.find(' ', from) - from) : std::string();
}

// The gesture step of the person titled `title` (its "person ... gesture
// STEP/TIMER" line), or -1.
int person_gesture(const std::string& dump, const std::string& title) {
    const size_t at = dump.find(title);
    const size_t line = at == std::string::npos ? at : dump.find("\n     person ", at);
    const size_t next = at == std::string::npos ? at : dump.find("\n  #", at);
    if (line == std::string::npos || (next != std::string::npos && next < line)) return -1;
    int id = 0, step = -1, timer = 0;
    return std::sscanf(dump.c_str() + line, "\n     person %d gesture %d/%d", &id, &step, &timer) == 3 ? step : -1;
}

// The angle between the body's facings of two dumps, in radians.
double facing_turn(const std::string& a, const std::string& b) {
    const std::vector<double> p = vector_after(a, "player flight:", "facing"), q = vector_after(b, "player flight:", "facing");
    if (p.size() != 3 || q.size() != 3) return -1;
    return std::acos(std::clamp(p[0] * q[0] + p[1] * q[1] + p[2] * q[2], -1.0, 1.0));
}

// The commander leaves the carrier (brought round and to a stop first), lifts
// with the jet pack over its deck, hovers and comes down onto it: he stands
// on the carrier. Holding W walks him ahead along the deck while the carrier,
// sent to Lantern Hold, turns and flies; he rides with it and stays on the
// deck. The crouch, prone and run keys change his posture and status text.
// The salute key (a held ';', a bound command) is refused while he holds the
// pistol that Weapon 1 drew, and salutes once he has holstered it. A marine
// he tells to follow him answers his next salute with his own. Two runs dump
// the same.
TEST_F(WorldRun, TheCommanderWalksOnTheCarriersDeckWhileItFliesAndSalutes) {
    const std::string deck_keys = "0 key down S\n0 key down Q\n150 key up Q\n170 key up S\n"
                                  "172 type ALT+E\n"
                                  "175 key down F\n177 key down D\n187 key up D\n187 key down Z\n"
                                  "205 key up F\n215 key up Z\n"
                                  "220 call carrier_fly_to 0\n220 key down W\n440 key up W\n"
                                  "450 key down C\n451 key up C\n"
                                  "470 key down X\n471 key up X\n490 key down X\n491 key up X\n"
                                  "500 key down LSHIFT\n500 key down W\n510 key up W\n510 key up LSHIFT\n"
                                  "520 key down 1\n521 key up 1\n560 key down ;\n561 key up ;\n"
                                  "570 key down 0\n571 key up 0\n590 key down ;\n591 key up ;\n";
    const std::string args = key_script(folder->path(), "deck.txt", deck_keys.c_str());
    const std::string carrier = "\"CSV Tarrant Reach\"";

    // Down on the deck: standing on the carrier, a body height above its plates.
    const run_result landed = run("qvrn", 216, "deck_landed", args);
    ASSERT_EQ(landed.code, 0) << landed.log;
    const body_state on_deck = body_at(landed);
    EXPECT_EQ(on_deck.posture, 0);
    EXPECT_EQ(on_deck.landed, 1);
    EXPECT_EQ(on_deck.on, ref_of(landed.dump, carrier));
    EXPECT_EQ(on_deck.status, "STAND");
    EXPECT_LT(std::fabs(on_deck.y), 10.0);
    EXPECT_NEAR(on_deck.z, 8.1, 0.2);
    const std::vector<double> carrier_before = position_after(landed.dump, carrier);
    const std::vector<double> facing_before = vector_after(landed.dump, "player flight:", "facing");

    // 22 s of W: about 55 m ahead in the carrier's frame, while the carrier
    // flew on and turned (the body turned with it).
    const run_result walked = run("qvrn", 440, "deck_walked", args);
    ASSERT_EQ(walked.code, 0) << walked.log;
    const body_state after = body_at(walked);
    EXPECT_EQ(after.on, ref_of(walked.dump, carrier));
    EXPECT_EQ(after.landed, 1);
    EXPECT_EQ(after.status, "WALK");
    EXPECT_NEAR(after.x - on_deck.x, 55.0, 5.0);
    EXPECT_NEAR(after.y, on_deck.y, 0.5);
    EXPECT_NEAR(after.z, on_deck.z, 0.2);
    const std::vector<double> carrier_after = position_after(walked.dump, carrier);
    ASSERT_EQ(carrier_before.size(), 3u);
    ASSERT_EQ(carrier_after.size(), 3u);
    EXPECT_GT(std::hypot(carrier_after[0] - carrier_before[0], carrier_after[1] - carrier_before[1]), 500.0);
    const std::vector<double> facing_after = vector_after(walked.dump, "player flight:", "facing");
    ASSERT_EQ(facing_before.size(), 3u);
    ASSERT_EQ(facing_after.size(), 3u);
    const double turned = std::acos(std::clamp(facing_before[0] * facing_after[0] + facing_before[1] * facing_after[1] +
                                                   facing_before[2] * facing_after[2],
                                               -1.0, 1.0));
    EXPECT_GT(turned, 0.3);

    // Crouch, prone, prone again to stand, then Shift+W on the deck. By then
    // the carrier climbs towards Lantern Hold at about 15 degrees, within
    // what the run key allows on the ground, so he runs.
    const struct {
        int ticks;
        int posture;
        const char* status;
    } postures[] = {{452, 1, "CROUCH"}, {472, 2, "PRONE"}, {492, 0, "STAND"}, {505, 0, "RUN "}};
    for (const auto& p : postures) {
        SCOPED_TRACE(p.ticks);
        const run_result r = run("qvrn", p.ticks, "deck_" + std::to_string(p.ticks), args);
        ASSERT_EQ(r.code, 0) << r.log;
        const body_state b = body_at(r);
        EXPECT_EQ(b.posture, p.posture);
        EXPECT_EQ(b.status, p.status);
        EXPECT_EQ(b.on, ref_of(r.dump, carrier));
    }

    // With the pistol drawn the salute key does nothing; holstered, it starts
    // the salute (step 3, its animation's 1.2 s).
    const run_result armed = run("qvrn", 562, "deck_armed", args);
    ASSERT_EQ(armed.code, 0) << armed.log;
    EXPECT_EQ(body_at(armed).hand, 2);
    EXPECT_EQ(dump_line(armed.dump, "player on foot:"),
              "player on foot: health 100 ff 0 gesture 0/0 station 0/0 cooldown 0 items 1 left 0");
    const run_result salute = run("qvrn", 592, "deck_salute", args);
    ASSERT_EQ(salute.code, 0) << salute.log;
    EXPECT_EQ(dump_line(salute.dump, "player on foot:"),
              "player on foot: health 100 ff 0 gesture 3/1100 station 0/0 cooldown 0 items 1 left 0");
    EXPECT_EQ(body_at(salute).hand, -1);
    EXPECT_EQ(body_at(salute).on, ref_of(salute.dump, carrier));
    EXPECT_EQ(run("qvrn", 592, "deck_salute_again", args).dump, salute.dump);

    // A marine of Lantern Hold's squad, targeted, is told to follow him (the
    // follow-me gesture): he answers it and takes the commander as his
    // leader. The commander's next salute he answers with his own: hands
    // emptied (0.75-1.25 s), in position (1 s, as he is walking after his
    // leader), then the salute's 1.2 s, which holds at 2.4 s in either case.
    const int okafor = object_number(salute.dump, "\"Marine Okafor\"");
    ASSERT_GE(okafor, 0) << salute.dump;
    const std::string follow = key_script(
        folder->path(), "deck_follow.txt",
        (deck_keys + "600 call player_target_person " + std::to_string(okafor) + "\n601 call gesture 12\n" +
         "640 key down ;\n641 key up ;\n")
            .c_str());
    const run_result told = run("qvrn", 602, "deck_follow_me", follow);
    ASSERT_EQ(told.code, 0) << told.log;
    EXPECT_EQ(dump_line(told.dump, "player on foot:"),
              "player on foot: health 100 ff 0 gesture 12/1100 station 0/0 cooldown 0 items 1 left 0");
    EXPECT_NE(object_lines(told.dump, "\"Marine Okafor\"").find("leader " + body_name(told)), std::string::npos)
        << object_lines(told.dump, "\"Marine Okafor\"");
    EXPECT_EQ(person_gesture(told.dump, "\"Marine Okafor\""), 1);
    // Before the salute he is done with the last gesture; 2.4 s after it he
    // salutes.
    const run_result ready = run("qvrn", 640, "deck_follower_ready", follow);
    ASSERT_EQ(ready.code, 0) << ready.log;
    EXPECT_EQ(person_gesture(ready.dump, "\"Marine Okafor\""), 0);
    const run_result answered = run("qvrn", 664, "deck_follower_salutes", follow);
    ASSERT_EQ(answered.code, 0) << answered.log;
    EXPECT_NE(object_lines(answered.dump, "\"Marine Okafor\"").find("leader " + body_name(answered)),
              std::string::npos);
    EXPECT_EQ(person_gesture(answered.dump, "\"Marine Okafor\""), 3);
}

// The commander leaves the carrier, beams to the infirmary on Lantern Hold's
// ring and comes down onto the ring with the jet pack: he stands on the
// station. Walking into the infirmary ahead stops him before it, still on
// the ring. Turned round, the crouch, prone and run keys change his posture
// and status text; then 20 s of W walk him about 50 m along the ring in the
// station's frame while the station turns, and he stays on it. Two runs
// dump the same.
TEST_F(WorldRun, TheCommanderWalksOnLanternHoldsRingWhileTheStationTurns) {
    const std::string infirmary = restart_number(run("qvrn", 0, "ring_numbers").dump, "\"Lantern Infirmary\"");
    ASSERT_FALSE(infirmary.empty());
    const std::string keys = "5 type ALT+E\n20 call teleport_to_object " + infirmary +
                             "\n25 key down Z\n32 key up Z\n"
                             "35 key down W\n50 key up W\n55 key down Q\n100 key up Q\n"
                             "105 key down C\n106 key up C\n115 key down X\n116 key up X\n"
                             "125 key down X\n126 key up X\n"
                             "135 key down LSHIFT\n135 key down W\n145 key up W\n145 key up LSHIFT\n"
                             "150 key down W\n350 key up W\n";
    const std::string args = key_script(folder->path(), "ring.txt", keys.c_str());
    const std::string station = "VERGEZ#0";  // Lantern Hold, the region's first object: no death moves it
    // On the ring's deck (its top 5 m over the station's middle plane, the
    // body's middle 0.9 above it), outside the core's 60 m and inside the
    // ring's 150 m.
    const auto expect_on_ring = [&](const body_state& b) {
        EXPECT_EQ(b.on, station);
        EXPECT_EQ(b.landed, 1);
        EXPECT_NEAR(b.z, 5.9, 0.2);
        EXPECT_GT(std::max(std::fabs(b.x), std::fabs(b.y)), 60.0);
        EXPECT_LT(std::max(std::fabs(b.x), std::fabs(b.y)), 150.0);
    };

    const run_result landed = run("qvrn", 33, "ring_landed", args);
    ASSERT_EQ(landed.code, 0) << landed.log;
    const body_state down = body_at(landed);
    EXPECT_EQ(down.posture, 0);
    EXPECT_EQ(down.status, "STAND");
    expect_on_ring(down);

    // W into the infirmary: he bumps it and stops before it, on the ring.
    const run_result bumped = run("qvrn", 50, "ring_bumped", args);
    ASSERT_EQ(bumped.code, 0) << bumped.log;
    expect_on_ring(body_at(bumped));
    EXPECT_LT(std::hypot(body_at(bumped).x - down.x, body_at(bumped).y - down.y), 2.0);
    EXPECT_GT(apart(bumped.dump, "\"Ilse Varrow\"", "\"Lantern Infirmary\""), 2.0);

    const struct {
        int ticks;
        int posture;
        const char* status;
    } postures[] = {{107, 1, "CROUCH"}, {117, 2, "PRONE"}, {127, 0, "STAND"}, {140, 0, "RUN "}};
    for (const auto& p : postures) {
        SCOPED_TRACE(p.ticks);
        const run_result r = run("qvrn", p.ticks, "ring_" + std::to_string(p.ticks), args);
        ASSERT_EQ(r.code, 0) << r.log;
        const body_state b = body_at(r);
        EXPECT_EQ(b.posture, p.posture);
        EXPECT_EQ(b.status, p.status);
        expect_on_ring(b);
    }

    const run_result before = run("qvrn", 150, "ring_before", args);
    ASSERT_EQ(before.code, 0) << before.log;
    const run_result walked = run("qvrn", 350, "ring_walked", args);
    ASSERT_EQ(walked.code, 0) << walked.log;
    const body_state start = body_at(before), end = body_at(walked);
    expect_on_ring(end);
    EXPECT_EQ(end.status, "WALK");
    EXPECT_NEAR(std::hypot(end.x - start.x, end.y - start.y), 50.0, 5.0);
    EXPECT_NEAR(end.z, start.z, 0.1);
    // The station turned under him (and he with it): his facing in space
    // moved though he held no turn key.
    EXPECT_GT(facing_turn(before.dump, walked.dump), 0.3);
    EXPECT_EQ(run("qvrn", 350, "ring_walked_again", args).dump, walked.dump);
}
