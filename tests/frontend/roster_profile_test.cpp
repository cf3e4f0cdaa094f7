// The profile screens over a scratch save folder: row states and action
// buttons per mode, slot availability from the slot files, the store and
// restore round trip, a damaged slot that changes nothing, deleting only a
// profile's own files, and the screens' paths played with the mouse
// (PlayerProfile, ExitOption and the player object after each).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>
#include <string>

#include "core/core.h"
#include "frontend/frontend.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/support/kit_fixture.h"
#include "tests/support/demo_tables.h"
#include "tests/support/test_support.h"

namespace {

// Game paths go through the platform's path resolver first. An absent file reads as "(missing)"
// and not as an empty string, so a test can tell a deleted file from one that exists with no
// bytes.
std::string roster_test_read(const std::string& game_path) {
    const std::string path = platform::resolve_path(game_path);
    return std::filesystem::exists(path) ? qvtest::read_file(path) : std::string("(missing)");
}

// The save folder is made relative to the working directory, so the fixture's ScopedCwd has to be
// in force before this runs. An existing file is replaced whole.
void roster_test_put(const std::string& game_path, const std::string& bytes) {
    std::filesystem::create_directories("save");
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before the caller's next line. Binary mode keeps zero bytes and line ends as given.
    std::ofstream(platform::resolve_path(game_path), std::ios::binary) << bytes;
}

// A new game on the demo carrier in `gamer`, PlayerProfile 7, and the
// scratch folder's player log and save game.
class RosterSlots : public ::testing::Test {
protected:
    // The steps build on each other: tables first, then the configuration that setPlayerProfile
    // writes to, then the player object with its lists and carrier model in place before new_game.
    void SetUp() override {
        qvtest::demo_tables_load(dir);
        // A fatal assertion inside a helper returns from that helper alone. Without this check
        // SetUp would go on with tables that did not load.
        if (HasFatalFailure()) return;
        ASSERT_EQ(config_static_build(), 0);
        roster_profile_reset();
        // The screens replace and delete the player object: it comes from new.
        gamer = new GAMER_CLASS();
        gamer->create_lists();
        std::strcpy(gamer->asset_model, "Maravel fleet carrier");
        gamer->new_game(7);
        config.setPlayerProfile(7);
        // The length is spelled out because the text holds zero bytes: 5 + 1 + 6 + 1 = 13. Built
        // from the literal alone, the string would stop after "first".
        roster_test_put(player_log_path(), std::string("first\0second\0", 13));
        // 3000 equal bytes make the save game easy to compare whole after a restore. The cut in
        // ADamagedSlotChangesNothing also counts on this length.
        roster_test_put(player_save_game_path(), std::string(3000, 'S'));
    }
    // The player may already be gone, so the pointer is checked before destroy. It is then cleared
    // because gamer is a global that outlives the fixture.
    void TearDown() override {
        if (gamer) gamer->destroy(1);
        gamer = nullptr;
        roster_profile_reset();
        config_static_tear_down();
        qvtest::demo_tables_reset();
    }
    // dir has to be declared before cwd, which takes its path. Members are destroyed in reverse
    // order, so cwd goes first while the folder object still exists.
    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd{dir.path()};
};

// A new name counts as not loaded, even over a loaded profile. A row that is not loaded is empty
// in the new mode and blank in the restore and store modes.
TEST_F(RosterSlots, RowStatesFollowTheLoadAndTheMode) {
    struct row_case {
        bool loaded, new_name;
        int mode, state;
    } const cases[] = {
        {true, false, roster_mode_restore, roster_row_loaded},
        {false, false, roster_mode_restore, roster_row_blank},
        {true, true, roster_mode_restore, roster_row_blank},
        {true, false, roster_mode_store, roster_row_loaded},
        {false, false, roster_mode_store, roster_row_blank},
        {true, false, roster_mode_new, roster_row_loaded},
        {false, false, roster_mode_new, roster_row_empty},
        {true, true, roster_mode_new, roster_row_empty},
    };
    for (const row_case& c : cases)
        EXPECT_EQ(roster_row_state(c.loaded, c.new_name, c.mode), c.state) << c.loaded << c.new_name << c.mode;
}

// The first button needs a chosen profile and gives 3, except while the form is open in the new
// mode. The middle one gives 2 in the store mode once a slot is chosen, and 1 in the restore mode
// once a profile is chosen, with or without a slot. The third gives -1, or 0 with the new mode's
// form open.
TEST_F(RosterSlots, ActionButtonsPerModeAndSelection) {
    struct button_case {
        int mode;
        bool form;
        int profile, slot;
        const char* pictures[3];
        int values[3];
    } const cases[] = {
        {roster_mode_new, true, 2, 1, {"srb20.bmp", "srb00.bmp", "srb10.bmp"}, {0, 0, 0}},
        {roster_mode_store, false, -1, -1, {"srb20.bmp", "srb00.bmp", "srb11.bmp"}, {0, 0, -1}},
        {roster_mode_new, false, 4, -1, {"srb21.bmp", "srb00.bmp", "srb11.bmp"}, {3, 0, -1}},
        {roster_mode_store, false, 4, 2, {"srb21.bmp", "srb01.bmp", "srb11.bmp"}, {3, 2, -1}},
        {roster_mode_restore, false, -1, -1, {"srb20.bmp", "srb30.bmp", "srb11.bmp"}, {0, 0, -1}},
        {roster_mode_restore, false, 4, -1, {"srb21.bmp", "srb31.bmp", "srb11.bmp"}, {3, 1, -1}},
        {roster_mode_restore, true, 4, 3, {"srb21.bmp", "srb31.bmp", "srb11.bmp"}, {3, 1, -1}},
    };
    // The case's inputs and the button's index are streamed into each message, because all cases
    // share the same two checks and a bare failure would not say which one broke.
    for (const button_case& c : cases) {
        const auto buttons = roster_action_buttons(c.mode, c.form, c.profile, c.slot);
        for (int i = 0; i < 3; ++i) {
            EXPECT_STREQ(buttons[size_t(i)].picture, c.pictures[i]) << c.mode << c.form << c.profile << c.slot << i;
            EXPECT_EQ(buttons[size_t(i)].value, c.values[i]) << c.mode << c.form << c.profile << c.slot << i;
        }
    }
}

// An image is a 33-byte head followed by a signed body, and the body holds its title in 32 bytes
// from offset 4. The cases below spoil one of these parts at a time.
TEST_F(RosterSlots, SlotAvailabilityComesFromDigestVersionAndTitle) {
    const std::string fresh = msgtree_lookup("ROSTER_NEWPROFILE");
    const std::string good = player_state_image(*gamer, 0, "", "", "ALPHA");
    std::string damaged = good;
    // The byte is flipped without signing again, so the body no longer matches its digest.
    damaged[damaged.size() / 2] ^= 0x21;
    std::string other_version = good.substr(33);
    // This body is signed again before it is written, so its digest is right and the refusal has
    // to come from the changed version byte.
    other_version[0] ^= 1;
    roster_test_put(player_slot_path(7, 0), good);
    roster_test_put(player_slot_path(7, 1), player_state_image(*gamer, 0, "", "", "<BLANK>"));
    roster_test_put(player_slot_path(7, 2), damaged);
    roster_test_put(player_slot_path(7, 3), digest_signed_image(other_version));
    // This image is sound, but its title is the text shown for a new profile, so the slot counts
    // as unused just as one titled <BLANK> does.
    roster_test_put(player_slot_path(7, 4), player_state_image(*gamer, 0, "", "", fresh));
    roster_test_put(player_slot_path(7, 5), "");
    // A title that fills its 32 bytes without a zero byte ends in the field.
    std::string long_title = good.substr(33);
    // All 32 title bytes become T, yet the title expected for slot 6 has 31: the last byte of the
    // field is given up for the terminator.
    std::memset(long_title.data() + 4, 'T', 32);
    roster_test_put(player_slot_path(7, 6), digest_signed_image(long_title));
    // With all set, every slot can be chosen, even one with a damaged file or none, since storing
    // overwrites it. Without it, a slot needs a sound image whose title is neither <BLANK> nor the
    // new profile text. Refused images show that text as their title.
    struct slot_case {
        int slot;
        std::string title;
        bool restore, store;  // availability with all false, with all true
    } const cases[] = {
        {0, "ALPHA", true, true},   {1, "<BLANK>", false, true}, {2, fresh, false, true},
        {3, fresh, false, true},    {4, fresh, false, true},     {5, fresh, false, true},
        {6, std::string(31, 'T'), true, true}, {9, fresh, false, true},  // 9: no file
    };
    // Both passes fill the same global titles and rows, so the second also shows that a new
    // listing replaces the flags of the one before.
    for (bool all : {false, true}) {
        roster_list_slots(all, 7);
        for (const slot_case& c : cases) {
            EXPECT_EQ(roster_slot_titles[c.slot], c.title) << c.slot;
            EXPECT_EQ(roster_rows[c.slot].slot_available, all ? c.store : c.restore) << c.slot << all;
        }
    }
    // Another profile's slots are not these.
    roster_list_slots(false, 3);
    // The last listing of profile 7 left this flag true, so the call for profile 3 has to clear it
    // and not merely leave it alone.
    EXPECT_FALSE(roster_rows[0].slot_available);
}

// The number in items[26] works as a marker: 77 is in the player when the slots are stored, and 5
// afterwards, so its value tells which state is live.
TEST_F(RosterSlots, StoreAndRestoreRoundTrip) {
    gamer->items[26] = 77;
    roster_store_slot(2, "");
    roster_store_slot(3, "Twenty-five characters ok   \t ");
    roster_store_slot(4, "A name longer than twenty-five characters");
    // The titles show three rules: no name becomes SAVED GAME, trailing blanks and tabs are
    // dropped, and a long name is cut after 25 characters, here right after "twenty". The first
    // pair spells out its type and the other braces take it over.
    for (auto [slot, title] : {std::pair{2, "SAVED GAME"}, {3, "Twenty-five characters ok"}, {4, "A name longer than twenty"}})
        EXPECT_EQ(player_state_title(roster_test_read(player_slot_path(7, slot))), std::string(title)) << slot;
    const std::string stored_log = roster_test_read(player_log_path());
    EXPECT_NE(stored_log.find("Full Save Profile... 7"), std::string::npos);

    // Play goes on elsewhere, then the slot comes back.
    GAMER_CLASS* before = gamer;
    // The marker, the log and the save game all get values that differ from the stored ones, so
    // each check below fails if the restore leaves its part out.
    gamer->items[26] = 5;
    roster_test_put(player_log_path(), std::string("later\0", 6));
    roster_test_put(player_save_game_path(), "other");
    roster_profile_changed = false;
    roster_restore_slot(2);
    // The old pointer is compared but not followed, since the restore replaces the object. The
    // addresses are sure to differ only if the new player is allocated while the old one still
    // exists.
    EXPECT_NE(gamer, before);
    EXPECT_EQ(gamer->items[26], 77);
    EXPECT_EQ(roster_test_read(player_save_game_path()), std::string(3000, 'S'));
    // The stored log holds what was written up to the slot's own event.
    const std::string restored_log = roster_test_read(player_log_path());
    // rfind with position 0 can match only at the start, so this tests that the log begins with
    // "first".
    EXPECT_EQ(restored_log.rfind("first", 0), 0u);
    EXPECT_NE(restored_log.find("Full Save Profile... 7"), std::string::npos);
    EXPECT_TRUE(roster_profile_changed);
}

// SetUp has already put a log and a save game on disk, so "(missing)" here means that the restore
// removed them and did not leave the earlier files beside the restored player.
TEST_F(RosterSlots, ASlotWithOnlyTheEndMarkAndNoSaveGameDeletesBoth) {
    roster_test_put(player_slot_path(7, 1), player_state_image(*gamer, 0, "", "", "EMPTY"));
    roster_restore_slot(1);
    EXPECT_EQ(roster_test_read(player_log_path()), "(missing)");
    EXPECT_EQ(roster_test_read(player_save_game_path()), "(missing)");
}

// A slot has to be checked completely before the player, the log or the save game is touched. Each
// bad image fails at a different point, and the same state is expected after all of them.
TEST_F(RosterSlots, ADamagedSlotChangesNothing) {
    roster_store_slot(5, "GOOD");
    const std::string good = roster_test_read(player_slot_path(7, 5));
    // The log is read after the store, so it already has the store's own event. The later
    // comparisons therefore also fail if a refused restore adds a line.
    const std::string log = roster_test_read(player_log_path());
    // Dropping 3100 bytes takes the 3000 of the save game and 100 more before it. The rest is
    // signed again below, so the digest does not give the damage away.
    std::string cut_body = good.substr(33, good.size() - 33 - 3100);  // the log's end mark is gone
    std::string other_version = good.substr(33);
    other_version[1] ^= 1;
    std::string flipped = good;
    // This flip, ten bytes from the end, is not signed again and leaves the digest wrong.
    flipped[flipped.size() - 10] ^= 0x40;
    // The last two cases are files that are too short: 20 bytes do not even fill the 33-byte head,
    // and the other has no bytes at all.
    for (const std::string& bad : {flipped, digest_signed_image(cut_body), digest_signed_image(other_version),
                                   good.substr(0, 20), std::string()}) {
        roster_test_put(player_slot_path(7, 5), bad);
        GAMER_CLASS* before = gamer;
        gamer->items[26] = 11;
        roster_profile_changed = false;
        roster_restore_slot(5);
        // The same address and the marker 11 together show that the player was neither replaced
        // nor partly overwritten.
        EXPECT_EQ(gamer, before);
        EXPECT_EQ(gamer->items[26], 11);
        EXPECT_FALSE(roster_profile_changed);
        EXPECT_EQ(roster_test_read(player_log_path()), log);
        EXPECT_EQ(roster_test_read(player_save_game_path()), std::string(3000, 'S'));
    }
    // A slot that is not there, and another profile's number, change nothing either.
    std::filesystem::remove(platform::resolve_path(player_slot_path(7, 5)));
    // The file for slot 5 has just been removed. The two calls after it use -1 and 10, the numbers
    // on either side of the slots 0 to 9.
    roster_restore_slot(5);
    roster_restore_slot(-1);
    roster_restore_slot(10);
    EXPECT_EQ(roster_test_read(player_log_path()), log);
}

TEST_F(RosterSlots, ASlotThatCannotBeWrittenIsReported) {
    // Slot 2 of profile 7 maps to this name. A folder there makes opening the file for writing
    // fail, even for root, whom permissions would not stop.
    std::filesystem::create_directories("save/player7.sg2");  // a folder in its place
    // The log is removed first so that the message found below comes from this store.
    std::filesystem::remove("FatalError.log");
    roster_store_slot(2, "X");
    EXPECT_NE(roster_test_read("FatalError.log").find("Error saving profile"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory("save/player7.sg2"));
}

// A name belongs to profile 3 when it starts with "player3." in either case, whatever follows the
// dot. So "player3." itself goes, while player30.sgd and player3sgd stay because the dot is not
// where it should be.
TEST_F(RosterSlots, DeletingAProfileTakesOnlyItsOwnFiles) {
    for (const char* name : {"player3.sgd", "player3.sg0", "PLAYER3.SG9", "Player3.txt", "player3.", "player30.sgd",
                             "player4.sgd", "player.log", "xplayer3.sgd", "player3sgd"})
        roster_test_put(std::string("save\\") + name, "x");
    // The folder and the link below both have matching names but are not regular files. Both are
    // expected to stay, and so is the file the link points to.
    std::filesystem::create_directories("save/player3.dir");
    roster_test_put("outside.txt", "keep");
    std::filesystem::create_symlink(std::filesystem::absolute("outside.txt"), "save/player3.lnk");
    EXPECT_EQ(roster_delete_profile_files(3), -1);
    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator("save")) left.insert(e.path().filename().string());
    // player.sav is not in the list above: it is the save game that SetUp wrote.
    EXPECT_EQ(left, (std::set<std::string>{"player30.sgd", "player4.sgd", "player.log", "xplayer3.sgd", "player3sgd",
                                           "player3.dir", "player3.lnk", "player.sav"}));
    EXPECT_EQ(roster_test_read("outside.txt"), "keep");
    // Profile 12 has no files, yet the result is the same -1 as after a real deletion, so the
    // return value does not tell whether anything was removed.
    EXPECT_EQ(roster_delete_profile_files(12), -1);
}

TEST_F(RosterSlots, AFileThatCannotBeDeletedStillEndsTheDeletion) {
    if (geteuid() == 0) GTEST_SKIP() << "root deletes from a read-only folder";
    roster_test_put("save\\player2.sgd", "x");
    roster_test_put("save\\player2.sg1", "x");
    // Removing a file needs write permission on its folder, not on the file, so taking it from
    // save makes both deletions fail.
    std::filesystem::permissions("save", std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    EXPECT_EQ(roster_delete_profile_files(2), -1);
    // The permission has to come back before the scratch folder is cleaned up. The check above is
    // an EXPECT and not an ASSERT, so this line runs even when it fails.
    std::filesystem::permissions("save", std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_TRUE(std::filesystem::exists("save/player2.sgd"));
}

// The screens on the recording device, played with the mouse: each click
// moves the pointer, presses for one pass and lets go for two. Once the
// clicks are used up, back is clicked until the screen leaves.
struct roster_click {
    int x, y;
};
std::vector<roster_click> roster_clicks;
std::vector<int> roster_seen_profile;  // PlayerProfile at each pass
// The three buttons share one row at y 444 and stand 70 pixels apart, so x alone picks the button.
constexpr roster_click roster_back{240, 444}, roster_restore{170, 444}, roster_delete{100, 444};
constexpr roster_click roster_yes{400, 240}, roster_no{240, 240};
// Rows are 30 pixels apart in both columns: profile 7 is clicked at y 93 + 210 = 303, and slot 4
// at y 93 + 120 = 213.
roster_click roster_profile_at(int row) { return {165, 93 + 30 * row}; }
roster_click roster_slot_at(int slot) { return {470, 93 + 30 * slot}; }

class RosterScreens : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        qvtest::demo_tables_load(dir);
        if (HasFatalFailure()) return;
        ASSERT_EQ(config_static_build(), 0);
        roster_profile_reset();
        roster_form_reset();
        // The recording device has no picture files to measure, so the sizes are given here. The
        // click positions in these tests belong to these sizes.
        device.textureSizes["blnkbut.bmp"] = {280, 26};
        for (const char* b : {"srb00.bmp", "srb01.bmp", "srb10.bmp", "srb11.bmp", "srb20.bmp", "srb21.bmp",
                              "srb30.bmp", "srb31.bmp"})
            device.textureSizes[b] = {80, 28};
        device.textureSizes["prompt.bmp"] = {320, 120};
        device.textureSizes["ros-sa.bmp"] = {300, 120};
        roster_clicks.clear();
        roster_seen_profile.clear();
        // Each click takes four passes. Click 1, for example, moves at pass 4, presses at 5 and is
        // up at 6 and 7. With four clicks listed, back is first pressed at pass 17.
        kit_state().script = [this](int pump) {
            roster_seen_profile.push_back(config.playerProfile());
            const size_t step = size_t(pump / 4);
            const roster_click at = step < roster_clicks.size() ? roster_clicks[step] : roster_back;
            mouse(at.x, at.y, pump % 4 == 1 ? 1 : 0);
        };
    }
    void TearDown() override {
        if (gamer) gamer->destroy(1);
        gamer = nullptr;
        roster_profile_reset();
        roster_form_reset();
        config_static_tear_down();
        KitTest::TearDown();
        qvtest::demo_tables_reset();
    }
    // A carrier commander saved in `profile`, made the player object.
    void commander(int profile, int16_t marker) {
        // Called twice, this leaves files for both profiles but only the second commander as the
        // player.
        if (gamer) gamer->destroy(1);
        gamer = new GAMER_CLASS();
        std::strcpy(gamer->asset_model, "Maravel fleet carrier");
        gamer->new_game(profile);
        std::snprintf(gamer->name, sizeof gamer->name, "Kell %d", profile);
        gamer->items[26] = marker;
        config.setPlayerProfile(profile);
        // The assertion leaves only this helper, so a failed save is reported but the calling test
        // still goes on.
        ASSERT_EQ(gamer->save_game(profile), 0);
    }
    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd{dir.path()};
};

TEST_F(RosterScreens, RestoreTakesTheChosenSlotAfterYes) {
    commander(4, 40);
    commander(7, 77);
    roster_store_slot(2, "BEFORE THE JUMP");
    // The profile's own save now holds 5 while slot 2 holds 77, so the 77 expected at the end can
    // come only from the slot.
    gamer->items[26] = 5;
    ASSERT_EQ(gamer->save_game(7), 0);
    // The current profile is moved to 4, so ending on 7 shows that the chosen row decides and not
    // the profile that was active before.
    config.setPlayerProfile(4);
    config.setExitOption(0);
    roster_clicks = {roster_profile_at(7), roster_slot_at(2), roster_restore, roster_yes};
    // The screen leaves by the restore itself, so the script's closing back clicks are not needed
    // here.
    EXPECT_EQ(roster_profile_screen(false), int(screen_3d_view));
    EXPECT_EQ(config.playerProfile(), 7);
    ASSERT_NE(gamer, nullptr);
    EXPECT_EQ(gamer->items[26], 77);
    EXPECT_EQ(config.exitOption(), 8192);
    EXPECT_EQ(int(active_screen), int(screen_3d_view));
    EXPECT_EQ(int(return_screen), int(screen_3d_view));
    // Rows: the two saved profiles loaded, the others blank on this screen.
    for (int i = 0; i < roster_profile_count; ++i)
        EXPECT_EQ(roster_rows[i].state, i == 4 || i == 7 ? roster_row_loaded : roster_row_blank) << i;
    EXPECT_NE(roster_test_read(player_log_path()).find("Restore Profile... 7"), std::string::npos);
    EXPECT_FALSE(roster_prompt_open);
}

// No closes the prompt and the screen stays open, so the script's back click is what ends it. Exit
// option 0 shows that no restore was carried out on the way.
TEST_F(RosterScreens, NoAtThePromptStaysAndBackReloadsTheProfile) {
    commander(7, 77);
    config.setExitOption(0);
    loop_exit_state = 0;
    roster_clicks = {roster_profile_at(7), roster_restore, roster_no};
    roster_profile_screen(false);
    EXPECT_EQ(config.playerProfile(), 7);
    ASSERT_NE(gamer, nullptr);
    EXPECT_EQ(gamer->items[26], 77);
    EXPECT_EQ(loop_exit_state, 2);
    EXPECT_EQ(config.exitOption(), 0);
    // loop_exit_state is a global that the fixture does not set back, so the 2 left by back is
    // cleared for the tests that follow.
    loop_exit_state = 0;
}

TEST_F(RosterScreens, DeletingTheCurrentProfileLeavesNoPlayer) {
    commander(3, 33);
    roster_store_slot(1, "ONE");
    roster_test_put("save\\player4.sg1", "x");
    loop_exit_state = 0;
    roster_clicks = {roster_profile_at(3), roster_delete, roster_yes};
    roster_profile_screen(true);
    // At the pass after the deletion PlayerProfile read 99; back then finds
    // no profile 0 either, so it stays 99.
    ASSERT_FALSE(roster_seen_profile.empty());
    // The vector holds the value seen at each pass while the screen was still running, whereas the
    // next line reads it after the screen has ended.
    EXPECT_EQ(roster_seen_profile.back(), 99);
    EXPECT_EQ(config.playerProfile(), 99);
    // With no player left, TearDown depends on its null check.
    EXPECT_EQ(gamer, nullptr);
    EXPECT_FALSE(std::filesystem::exists("save/player3.sgd"));
    EXPECT_FALSE(std::filesystem::exists("save/player3.sg1"));
    EXPECT_TRUE(std::filesystem::exists("save/player4.sg1"));
    EXPECT_EQ(loop_exit_state, 2);
    loop_exit_state = 0;
}

// The slot file exists and its row is filled in, yet the click at its place has to leave
// roster_selected_slot at -1.
TEST_F(RosterScreens, TheNewCareerScreenOffersNoSlots) {
    commander(5, 55);
    roster_store_slot(0, "SLOT");
    roster_clicks = {roster_profile_at(5), roster_slot_at(0)};
    roster_profile_screen(true);
    EXPECT_EQ(roster_rows[5].state, roster_row_loaded);
    EXPECT_EQ(roster_rows[6].state, roster_row_empty);
    EXPECT_EQ(roster_selected_slot, -1);
    // The slot file is there and readable all the same.
    EXPECT_TRUE(roster_rows[0].slot_available);
    loop_exit_state = 0;
}

TEST_F(RosterScreens, AnEmptyProfileTakesANewCommanderThroughTheForm) {
    commander(3, 33);
    FPGearParser gear;
    ASSERT_EQ(gear.load(gamedata_set), 0) << gear.fault;
    ASSERT_EQ(loadouts_load(gamedata_set), 0);
    ASSERT_EQ(items_load(gamedata_set), 0);
    // The helper makes its own fatal assertions, and this wrapper turns one of them into an end of
    // this test.
    ASSERT_NO_FATAL_FAILURE(qvtest::commander_form_tables("ALPHAZ", "A1"));
    roster_flag = 1;
    config.setExitOption(0);
    // Profile 6 is empty; the form opens, a name is typed in, OK.
    roster_clicks = {roster_profile_at(6), {430, 399}};
    // This replaces the script from SetUp. The first click opens the form, and the first pass that
    // finds it open with no name fills one in, so the name has to be there before OK is pressed at
    // pass 5.
    kit_state().script = [this](int pump) {
        if (roster_form_open && !roster_player_name[0]) std::strcpy(roster_player_name, "Mira Vos");
        const size_t step = size_t(pump / 4);
        const roster_click at = step < roster_clicks.size() ? roster_clicks[step] : roster_back;
        mouse(at.x, at.y, pump % 4 == 1 ? 1 : 0);
    };
    EXPECT_EQ(roster_profile_screen(true), int(screen_mission));
    // The row still shows the state it was given when the list was built, although the profile now
    // has a commander.
    EXPECT_EQ(roster_rows[6].state, roster_row_empty);
    EXPECT_EQ(config.playerProfile(), 6);
    EXPECT_EQ(config.exitOption(), 8192);
    ASSERT_NE(gamer, nullptr);
    EXPECT_STREQ(gamer->name, "Mira Vos");
    EXPECT_EQ(int(gamer->mode), 0);
    EXPECT_NE(roster_test_read(player_log_path()).find(msgtree_lookup("ROSTER_LOGMSG2")), std::string::npos);
    // Profile 3 is untouched.
    EXPECT_TRUE(std::filesystem::exists("save/player3.sgd"));
    // The flag and both tables are globals that outlive this test, so they are set back here.
    roster_flag = 0;
    entity_table.clear();
    base_table.clear();
}

TEST_F(RosterScreens, StoreWritesTheClickedSlotAfterOk) {
    commander(7, 77);
    loop_exit_state = 0;
    // Slot 4, then OK in the name box (300 x 120 centred: OK at x 259, y 257)
    // with the field left empty.
    roster_clicks = {roster_slot_at(4), {299, 271}};
    // The second click hits the middle of the 80 x 28 OK button: 259 + 40 = 299 and 257 + 14 =
    // 271.
    EXPECT_EQ(roster_store_screen(), 0);
    EXPECT_EQ(player_state_title(roster_test_read(player_slot_path(7, 4))), std::string("SAVED GAME"));
    // No profile row was clicked: the store screen selects the current profile by itself.
    EXPECT_EQ(roster_selected_profile, 7);
    EXPECT_EQ(roster_rows[7].state, roster_row_blank);  // the player's own row, shown with his name
    EXPECT_EQ(loop_exit_state, 2);
    EXPECT_EQ(int(active_screen), int(screen_3d_view));
    EXPECT_EQ(config.playerProfile(), 7);
    loop_exit_state = 0;
}

}  // namespace
