// The on-foot item manager: drawing, holstering and switching, firing and
// reloading, the reserves and magazines, the animation names and deaths,
// the items on the body's bones, and its save block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "render/render.h"

namespace {

// Inventory item ids of the fixture's table.
enum : int {
    // These ids index the inventory array, while the manager addresses items by table row, so the
    // two numbers must not be mixed: id 293 is row 4 but id 292 is row 5. Rows not set up by name
    // get the ids 400 to 436, clear of this range.
    pistol_id = 290,
    pistol2_id = 291,
    pistol4_id = 293,
    rifle_id = 292,
    beam_id = 294,
    launcher_id = 295,
    grenade_id = 320,
    shell_id = 321,
    jetpack_id = 330,
    backpack_id = 331,
    wrist_id = 300,
    clip_id = 301,
    magazine_id = 302,
    burst_magazine_id = 303,
};

// The values 3 and 0.25 set here for every mode are the shot count and spread that FireTable
// expects back from fire, so changing them here breaks that test. An ammo of -1 makes a mode that
// needs no ammunition.
weapon_mode make_mode(int ammo, int per_item, float delay, float reload, int most, const char* name) {
    weapon_mode m{};
    m.ammo_item = ammo;
    m.rounds_per_item = per_item;
    m.mode_value3 = delay;
    m.mode_value4 = reload;
    m.max_rounds = most;
    m.mode_value7 = 3;
    m.mode_value8 = 0.25f;
    // The struct was zeroed above and the copy stops one byte short, so a name that is too long is
    // cut and still ends in a zero.
    std::strncpy(m.mode_name, name, sizeof m.mode_name - 1);
    return m;
}

// The modes are copied into a fixed array without a bounds check here, so a caller may pass no
// more than the entry holds; the rifle, with four, is the largest row. The order of the modes is
// their mode number in the tests.
weapon_entry make_row(const char* file, int item, const char* pose, const char* alt, std::vector<weapon_mode> modes,
                      const char* sound_stem) {
    weapon_entry w{};
    std::strncpy(w.name, file, sizeof w.name - 1);
    w.item = item;
    std::strncpy(w.text1, pose, sizeof w.text1 - 1);
    std::strncpy(w.text2, alt, sizeof w.text2 - 1);
    w.mode_count = int32_t(modes.size());
    for (size_t i = 0; i < modes.size(); ++i) w.modes[i] = modes[i];
    static const char* const slots[6] = {"fire", "reload", "draw", "holster", "mode", "empty"};
    // An empty stem leaves all six sound names blank. With a stem, slot 0 of "p" becomes "fire_p".
    // The rifle's stem "r@3" gives "fire_r@3", which the manager plays as "fire_r1.wav" in mode 0
    // with loudness 3, so the part after the @ is not in the file name.
    for (int s = 0; s < 6; ++s)
        if (sound_stem[0]) std::snprintf(w.sounds[s], sizeof w.sounds[s], "%s_%s", slots[s], sound_stem);
    return w;
}

// The name is kept as a string of its own, so an entry stays valid after the hook call that
// delivered the characters.
struct played {
    std::string name;
    int loudness;
};
// It lives at namespace scope so the hook can fill it without capturing the fixture. SetUp empties
// it, and tests clear it again just before the action whose sounds they check.
std::vector<played> sounds;

// The table and the sound hook are globals of the program while the inventory and manager belong
// to the fixture. The manager works on the fixture's array through the pointer given to init, so
// tests read its effects directly from the inventory.
class ItemManagerTest : public testing::Test {
protected:
    // Table-driven tests call this again for each row to start from a clean state, so it must
    // reset everything itself: the inventory is wiped by hand because the fixture object, and with
    // it the array's initializer, is not made anew between those calls.
    void SetUp() override {
        weapon_table.assign(37, weapon_entry{});
        std::memset(inventory, 0, sizeof inventory);
        // Each row first gets a filler entry with an id of its own and no modes, so loops over the
        // whole table find a valid row everywhere. Row 36 stays like this and serves as the last
        // row without a magazine size.
        for (int r = 0; r < 37; ++r) weapon_table[size_t(r)] = make_row("item.3d", 400 + r, "0", "0", {}, "");
        // The wrist item has an ammunition id but a maximum of 0 rounds. FireTable relies on this
        // row firing with nothing loaded and without counting down.
        weapon_table[0] = make_row("wrist.3d", wrist_id, "0", "0", {make_mode(410, 1, 0.3f, 0, 0, "Stun")}, "wr");
        // Rows 1, 2 and 4 are three pistols that share a model file, a clip and a pose but have
        // separate inventory ids, which lets the bone test tell which of several carried pistols
        // is shown on the hip.
        weapon_table[1] = make_row("pistol.3d", pistol_id, "Pistol", "0", {make_mode(clip_id, 12, 0.2f, 1.0f, 48, "Single")}, "p");
        weapon_table[2] = make_row("pistol.3d", pistol2_id, "Pistol", "0", {make_mode(clip_id, 12, 0.2f, 1.0f, 48, "Single")}, "p");
        weapon_table[4] = make_row("pistol.3d", pistol4_id, "Pistol", "0", {make_mode(clip_id, 12, 0.2f, 1.0f, 48, "Single")}, "p");
        // Modes 2 and 3 take the same item ids as the loose rows 24 and 25, so grenades carried as
        // those rows also feed the rifle. Modes 0 and 1 take different magazines, which keeps
        // their counts apart in the refill tests.
        weapon_table[5] = make_row("rifle.3d", rifle_id, "Rifle", "RifleAlt",
                                   {make_mode(magazine_id, 30, 0.1f, 2.0f, 90, "Auto"),
                                    make_mode(burst_magazine_id, 30, 0.3f, 2.0f, 90, "Burst"),
                                    make_mode(grenade_id, 1, 1.0f, 1.0f, 1, "Grenade"),
                                    make_mode(shell_id, 1, 1.0f, 1.0f, 1, "Shell")},
                                   "r@3");
        weapon_table[6] = make_row("rifle.3d", beam_id, "Rifle", "0", {make_mode(-1, 0, 0.5f, 0, 0, "Beam")}, "b");
        weapon_table[21] = make_row("launcher.3d", launcher_id, "Launcher", "0",
                                    {make_mode(grenade_id, 1, 1.0f, 1.0f, 1, "Frag"),
                                     make_mode(shell_id, 1, 1.0f, 1.0f, 1, "Shell")},
                                    "l");
        // A loose row names itself as its ammunition, so the item carried and the round fired are
        // one and the same, and its count is kept in the reserve of mode 0.
        weapon_table[24] = make_row("grenade.3d", grenade_id, "0", "0", {make_mode(grenade_id, 1, 0.5f, 0, 0, "Throw")}, "g");
        weapon_table[25] = make_row("grenade.3d", shell_id, "0", "0", {make_mode(shell_id, 1, 0.5f, 0, 0, "Throw")}, "");
        // The file name is blank because init chooses the jetpack model from the kind it is given:
        // kind 0 gets "jetpack3.3d" and kind 2 gets "jetpack2.3d".
        weapon_table[29] = make_row("", jetpack_id, "0", "0", {}, "");
        weapon_table[30] = make_row("kit.3d", backpack_id, "0", "0", {}, "");
        sounds.clear();
        item_sound_hook = [](const char* name, dynamic*, int loudness) { sounds.push_back({name, loudness}); };
        // The manager is created last, after the table, inventory and hook it works with are in
        // place.
        m = std::make_unique<zrItemMgr>();
        m->init(inventory, true, 0, nullptr);
    }
    void TearDown() override {
        // The manager goes first, while the table and hook it uses still exist. A derived fixture
        // may already have released it, in which case this reset does nothing.
        m.reset();
        item_sound_hook = nullptr;
        weapon_table.clear();
    }

    // Steps the manager by 50 ms until `done` holds; the seconds taken, or
    // -1 after `most` seconds.
    template <typename F>
    float run_until(F done, float most = 10.0f) {
        // The condition is tested before each step, so one that already holds gives 0 and one that
        // first holds after 20 steps gives about 1.0. The -1 on a timeout is why callers assert
        // that the result is at least 0.
        for (float t = 0; t <= most; t += 0.05f) {
            if (done()) return t;
            m->update(0.05f);
        }
        return -1;
    }
    bool played_sound(const std::string& name) const {
        for (const played& p : sounds)
            if (p.name == name) return true;
        return false;
    }
    // Draws `row` and waits until it is ready.
    void draw_ready(int row) {
        // Waiting on current_item rather than held_item matters: the held item changes as soon as
        // the draw begins, while the current item names the row only once it is ready to use. An
        // assertion that fails in here leaves this helper, not the calling test.
        ASSERT_TRUE(m->select_item(row));
        ASSERT_GE(run_until([&] { return m->current_item() == row; }), 0);
    }

    // Counts are indexed by item id, not by row. The same array is handed to init, so it has to
    // outlive the manager.
    int16_t inventory[zrItemMgr::inventory_size] = {};
    std::unique_ptr<zrItemMgr> m;
};

TEST_F(ItemManagerTest, InitSetsTheDefaults) {
    EXPECT_EQ(m->held_item(), -1);
    EXPECT_EQ(m->current_item(), -1);
    EXPECT_EQ(m->back_item, -1);
    EXPECT_TRUE(m->ready);
    EXPECT_TRUE(m->enabled);
    EXPECT_EQ(m->getPosture(), -1);
    EXPECT_EQ(m->getMotion(), -1);
    EXPECT_EQ(m->animation, -1);
    EXPECT_EQ(m->death_variants, 4);
    EXPECT_EQ(m->device_mode, -1);
    // This is the one count a fresh manager has to save, so an untouched save block carries a
    // single entry; the tests of the block's size and of damaged blocks depend on that.
    EXPECT_EQ(m->reserve[31][0], 120);
    EXPECT_FLOAT_EQ(m->draw_time, 1.0f);
    EXPECT_EQ(m->model_files[29], "jetpack3.3d");
    zrItemMgr kind2;
    kind2.init(nullptr, false, 2, nullptr);
    EXPECT_EQ(kind2.death_variants, 1);
    EXPECT_TRUE(kind2.is_kind2());
    EXPECT_EQ(kind2.model_files[29], "jetpack2.3d");
}

// Draw, holster and switch: when the hand changes and when the item is
// ready, for 50 ms steps (a motion is seen done on the step after it ends).
TEST_F(ItemManagerTest, DrawHolsterAndSwitchTiming) {
    // Both times count from the selection. Switching from pistol to rifle takes 1 second to
    // holster, when the hand changes, and another second to draw, so the rifle is ready after 2.
    // With an empty hand there is nothing to holster and the hand changes at once.
    struct row {
        const char* what;
        int from;           // item in hand and ready first (-1 none)
        int to;             // item selected
        int magazine;       // rounds loaded in `to` before
        int magazines;      // magazines of `to` in the inventory
        float hand_changes; // seconds until `to` is in hand (0: at once)
        float ready_after;  // seconds until it is ready (or the hand empty for -1)
        const char* sound;  // the sound of the selection
    } rows[] = {
        {"draw a loaded rifle", -1, 5, 30, 0, 0, 1.0f, "draw_r"},
        {"draw an empty rifle: a reload follows", -1, 5, 0, 2, 0, 2.4f, "draw_r"},
        {"switch pistol to rifle", 1, 5, 30, 0, 1.0f, 2.0f, "holster_p"},
        {"holster the pistol", 1, -1, 0, 0, 1.0f, 1.0f, "holster_p"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        SetUp();
        inventory[pistol_id] = 1;
        inventory[rifle_id] = 1;
        inventory[magazine_id] = int16_t(c.magazines);
        if (c.from >= 0) {
            // Loaded rounds keep the first weapon from reloading when drawn, so only the selection
            // under test adds to the measured time.
            m->loaded[c.from][0] = 12;
            draw_ready(c.from);
        }
        if (c.to >= 0) m->loaded[c.to][0] = c.magazine;
        sounds.clear();
        ASSERT_TRUE(m->select_item(c.to));
        EXPECT_TRUE(played_sound(std::string(c.sound) + ".wav"));
        const float in_hand = run_until([&] { return m->held_item() == c.to; });
        EXPECT_GE(in_hand, c.hand_changes - 0.01f);
        // The upper bounds leave room for motions that are noticed some steps late: three steps of
        // 50 ms for the change of hand and six for readiness. A timeout gives -1 and fails the
        // lower bound instead.
        EXPECT_LE(in_hand, c.hand_changes + 0.16f);
        // With -1 selected the hand is meant to end up empty, so the readiness checks below do not
        // apply.
        if (c.to < 0) continue;
        // The second wait starts where the first one stopped, so the two are added to give the
        // time since the selection.
        const float ready = in_hand + run_until([&] { return m->ready && m->held_item() == c.to; });
        EXPECT_GE(ready, c.ready_after - 0.01f);
        EXPECT_LE(ready, c.ready_after + 0.31f);
        EXPECT_EQ(m->current_item(), c.to);
    }
}

TEST_F(ItemManagerTest, DrawingAnEmptyRifleLoadsAMagazineFromTheInventory) {
    inventory[rifle_id] = 1;
    inventory[magazine_id] = 2;
    ASSERT_TRUE(m->select_item(5));
    // The rounds move at the moment of selection, before the reload has been played: two magazines
    // of 30 leave the inventory, one goes into the weapon and the other into the reserve. Only
    // readiness waits for the motion.
    EXPECT_EQ(m->loaded[5][0], 30);
    EXPECT_EQ(m->reserve[5][0], 30);
    EXPECT_EQ(inventory[magazine_id], 0);
    ASSERT_GE(run_until([&] { return m->current_item() == 5; }), 0);
    EXPECT_TRUE(played_sound("reload_r1.wav"));
}

// In the first-person view the held item's view model rides on the
// weapon offset (drawn up from the holster position to rest); otherwise its
// placement is left alone.
TEST_F(ItemManagerTest, TheViewModelFollowsTheOffsetInTheFirstPersonView) {
    inventory[rifle_id] = 1;
    inventory[pistol_id] = 1;
    m->first_person = true;
    ASSERT_TRUE(m->select_item(5));
    ASSERT_NE(m->view_model, nullptr);
    zrVector at;
    // Ten steps make half a second, half of the default draw time of 1 second, so the comparison
    // is made while the offset is still moving and not only at rest.
    for (int i = 0; i < 10; ++i) {
        m->update(0.05f);
        m->view_model->getPosition(&at);
        EXPECT_FLOAT_EQ(at.x, m->offset.x);
        EXPECT_FLOAT_EQ(at.y, m->offset.y);
        EXPECT_FLOAT_EQ(at.z, m->offset.z);
    }
    ASSERT_GE(run_until([&] { return m->current_item() == 5; }), 0);
    m->view_model->getPosition(&at);
    EXPECT_NEAR(at.y, m->rest_position.y, 0.02f) << "at rest, swaying";
    m->first_person = false;
    const zrVector kept = at;
    ASSERT_TRUE(m->select_item(1));
    m->update(0.5f);
    // The rifle's model is looked up by its row because the selection has moved on to the pistol.
    // Its height must be exactly what it was before the view was switched off.
    m->view_models[5]->getPosition(&at);
    EXPECT_EQ(at.y, kept.y);
}

TEST_F(ItemManagerTest, SelectionIsRefusedForItemsNotCarriedOrOutsideTheTable) {
    inventory[rifle_id] = 1;
    // Row 3 is in the table but not carried, 37 is one past the last row, and 500 and -2 are far
    // outside or negative. The value -1 is left out because selecting it is valid and empties the
    // hand.
    for (int item : {3, 37, 500, -2}) EXPECT_FALSE(m->select_item(item)) << item;
    EXPECT_EQ(m->held_item(), -1);
    // A busy manager answers true but leaves the hand as it was, so a true result does not prove
    // that the item has changed; held_item or current_item has to be asked.
    m->busy = true;  // accepted without effect
    EXPECT_TRUE(m->select_item(5));
    EXPECT_EQ(m->held_item(), -1);
}

// In the player's own view a shot takes its muzzle from the view model, where
// the recoil has just put it before the eye; seen from outside it does not.
TEST_F(ItemManagerTest, AShotInTheFirstPersonViewTakesItsMuzzleFromTheViewModel) {
    inventory[rifle_id] = 1;
    inventory[magazine_id] = 3;
    m->first_person = true;
    draw_ready(5);
    ASSERT_NE(m->view_model, nullptr);
    // The tag's first point is the muzzle and its second lies one unit further ahead. The 0.4 and
    // 1.4 chosen here come back below in the expected x values of the eye's frame.
    zrTag gun;
    gun.kind = TAG_GUN;
    gun.pointCount = 2;
    gun.points[0] = {0, 0, 0.4f};
    gun.points[1] = {0, 0, 1.4f};
    m->view_model->addTag(&gun);
    ASSERT_NE(m->fire(-1, nullptr, nullptr), 0);
    ASSERT_TRUE(m->view_muzzle_taken);
    // Model axes (right -x, up y, ahead z) into the eye's frame (x ahead,
    // y left, z up), at the recoil position with its jitter.
    const zrVector at = m->offset;
    EXPECT_NEAR(at.z, m->recoil_position.z, 0.051f);
    // Ahead is z in the model and x in the eye's frame, so the tag's 0.4 plus the offset's z gives
    // the muzzle's x. The live offset is read because the recoil position has a random part that
    // no fixed number could match.
    EXPECT_NEAR(m->view_muzzle.x, 0.4 + at.z, 1e-5);
    EXPECT_NEAR(m->view_muzzle.y, -at.x, 1e-5);
    EXPECT_NEAR(m->view_muzzle.z, at.y, 1e-5);
    EXPECT_NEAR(m->view_muzzle_ahead.x, 1.4 + at.z, 1e-5);

    // Both conditions have to clear: a shot during the fire delay returns 0, which would fail the
    // next assertion before the muzzle flag could be checked.
    ASSERT_GE(run_until([&] { return m->weapon_motion == 0 && !m->busy; }), 0);
    m->first_person = false;
    ASSERT_NE(m->fire(-1, nullptr, nullptr), 0);
    EXPECT_FALSE(m->view_muzzle_taken);
}

// What `fire` returns and counts, with the sound it plays.
TEST_F(ItemManagerTest, FireTable) {
    // The result is the ammunition id of the mode fired, and 0 means that no shot was made. A mode
    // without ammunition returns -1, so a caller has to compare with 0 and not test for a positive
    // number.
    struct row {
        const char* what;
        int item;
        int loaded;
        int result;
        int loaded_after;
        const char* sound;
    } rows[] = {
        {"a loaded rifle", 5, 5, magazine_id, 4, "fire_r1.wav"},
        {"an empty magazine", 5, 0, 0, 0, "empty_r.wav"},
        {"the wrist item does not count", 0, 0, 410, 0, "fire_wr.wav"},
        {"a mode without ammunition", 6, 0, -1, 0, "fire_b.wav"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        SetUp();
        inventory[weapon_table[size_t(c.item)].item] = 1;
        m->loaded[c.item][0] = 30;  // ready at once: no reload on the draw
        draw_ready(c.item);
        // The count under test is set only after the draw. Setting 0 earlier would bring a
        // possible reload into a case that is about pulling the trigger on an empty magazine.
        m->loaded[c.item][0] = c.loaded;
        sounds.clear();
        int shots = 0;
        float spread = 0;
        EXPECT_EQ(m->fire(-1, &shots, &spread), c.result);
        EXPECT_EQ(m->loaded[c.item][0], c.loaded_after);
        ASSERT_FALSE(sounds.empty());
        EXPECT_EQ(sounds.back().name, c.sound);
        // Shot count and spread are compared only when a shot was made; for a refused one the test
        // makes no demand on them.
        if (c.result != 0) {
            EXPECT_EQ(shots, 3);
            EXPECT_FLOAT_EQ(spread, 0.25f);
        }
        EXPECT_EQ(m->fire(-1, nullptr, nullptr), 0) << "busy until the fire delay has run";
    }
}

TEST_F(ItemManagerTest, AModeWithoutAmmunitionNeverRunsOut) {
    inventory[beam_id] = 1;
    draw_ready(6);
    for (int shot = 0; shot < 20; ++shot) {
        ASSERT_EQ(m->fire(-1, nullptr, nullptr), -1) << shot;
        // Each round waits for the delay and the recoil to end, so a 0 from fire could only mean
        // that the weapon had run out.
        ASSERT_GE(run_until([&] { return !m->busy && m->weapon_motion == 0; }), 0);
    }
    EXPECT_EQ(m->reserve[6][0], zrItemMgr::infinite);
    EXPECT_EQ(m->magazines_left(6, 0), -1);
}

TEST_F(ItemManagerTest, TheRifleSoundCarriesItsLoudnessAndMode) {
    inventory[rifle_id] = 1;
    // Mode 1 is loaded beforehand, so that changing to it needs no reload and the shot can follow
    // at once.
    m->loaded[5][1] = 30;
    m->loaded[5][0] = 30;
    draw_ready(5);
    m->next_fire_mode();
    EXPECT_EQ(m->current_item_state(), 1);
    EXPECT_STREQ(m->mode_name(), "Burst");
    sounds.clear();
    // The -1 asks for the mode currently selected, here mode 1, so the burst magazine's id comes
    // back. Mode numbers in sound names start at 1, which makes this "fire_r2.wav".
    EXPECT_EQ(m->fire(-1, nullptr, nullptr), burst_magazine_id);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].name, "fire_r2.wav");
    EXPECT_EQ(sounds[0].loudness, 3);
}

// Throwing takes two steps: fire arms the item and leaves the manager busy, and clearing busy lets
// it go and takes one from the reserve. With two grenades the first throw leaves one in hand and
// the second empties the hand.
TEST_F(ItemManagerTest, AThrownItemLeavesTheHandWithTheLastOne) {
    inventory[grenade_id] = 2;
    ASSERT_TRUE(m->select_item(24));
    EXPECT_EQ(m->current_item(), 24) << "loose items are ready at once";
    EXPECT_EQ(m->reserve[24][0], 2);
    EXPECT_EQ(inventory[grenade_id], 0);
    for (int left : {1, 0}) {
        EXPECT_EQ(m->fire(-1, nullptr, nullptr), grenade_id);
        EXPECT_TRUE(m->busy);
        sounds.clear();
        // The step of 0.6 seconds is longer than the 0.5 seconds of delay given to this row, so
        // the sound is due within this single update.
        m->update(0.6f);
        EXPECT_TRUE(played_sound("fire_g.wav")) << "the armed item ticks";
        m->set_busy(false);
        EXPECT_TRUE(m->throwing);
        EXPECT_EQ(m->reserve[24][0], left);
        EXPECT_EQ(m->held_item(), left ? 24 : -1);
    }
}

// Magazines move whole. Ten loose rounds and two magazines of 30 make 70. From 30 rounds only two
// of five magazines fit below the limit of 90, so three stay behind. Packing 70 gives back two
// magazines and leaves the 10 rounds that do not fill a third.
TEST_F(ItemManagerTest, RefillMovesMagazinesBetweenInventoryAndReserve) {
    struct row {
        const char* what;
        bool pack;
        int reserve, inventory;
        int reserve_after, inventory_after;
    } rows[] = {
        {"load two magazines over ten loose rounds", false, 10, 2, 70, 0},
        {"load is held to the most rounds", false, 30, 5, 90, 3},
        {"pack keeps the loose rounds", true, 70, 0, 10, 2},
        {"nothing to load", false, 0, 0, 0, 0},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        SetUp();
        m->reserve[5][0] = c.reserve;
        inventory[magazine_id] = int16_t(c.inventory);
        m->refill(c.pack, true);
        EXPECT_EQ(m->reserve[5][0], c.reserve_after);
        EXPECT_EQ(inventory[magazine_id], c.inventory_after);
    }
    SetUp();
    // Grenades also fit the rifle and the launcher, but they go to their own row 24. That row's
    // maximum of 0 does not cap them, since all three arrive.
    inventory[grenade_id] = 3;
    m->refill(false, true);
    EXPECT_EQ(m->reserve[24][0], 3) << "loose items move into their reserve";
    EXPECT_EQ(inventory[grenade_id], 0);
    // Added rounds go to the reserve and not into the weapon, and they need not make up a full
    // magazine.
    m->add_rounds(5, 0, 7);
    EXPECT_EQ(m->reserve[5][0], 7);
}

// The count adds the full magazines in the reserve to those in the inventory. Modes that fire a
// loose item answer with the reserve of that item's row instead, and -1 stands for no meaningful
// count, whether the row, the mode or the magazine size is lacking.
TEST_F(ItemManagerTest, MagazinesLeftAtItsEdges) {
    m->reserve[5][0] = 45;
    inventory[magazine_id] = 2;
    m->reserve[24][0] = 3;
    m->reserve[25][0] = 5;
    struct row {
        int item, mode, expected;
    } rows[] = {
        {5, 0, 3},    // 45 / 30 + 2
        {5, 1, 0},    // no burst magazines
        {5, 2, 3},    // the loose grenades
        {5, 3, 5},    // the loose shells
        {21, 1, 5},   // launcher mode 1 fires row 25
        {24, 0, 3},   // loose: the reserve
        {6, 0, -1},   // no magazine size
        {-1, 0, -1},  // outside the table
        {37, 0, -1},  // one past the last row
        {36, 0, -1},  // the last row: its magazine size is 0
        {5, 4, -1},   // no such mode
    };
    for (const row& c : rows) EXPECT_EQ(m->magazines_left(c.item, c.mode), c.expected) << c.item << "," << c.mode;
    inventory[magazine_id] = 0;
    m->reserve[5][0] = 20;
    EXPECT_EQ(m->magazines_left(5, 0), 0) << "part of one magazine counts as none";
}

// An empty hand counts as carried, so -1 is accepted while other negative rows are not. A grenade
// already sitting in the rifle's mode 2 keeps row 24 available, and a shell in reserve for the
// launcher's mode 1 does the same for row 25.
TEST_F(ItemManagerTest, LooseRoundsInALauncherStillCount) {
    EXPECT_TRUE(m->has_item(-1));
    EXPECT_FALSE(m->has_item(24));
    m->loaded[5][2] = 1;
    EXPECT_TRUE(m->has_item(24));
    m->loaded[5][2] = 0;
    m->reserve[21][1] = 1;
    EXPECT_TRUE(m->has_item(25));
    EXPECT_FALSE(m->has_item(37));
    EXPECT_FALSE(m->has_item(-5));
}

TEST_F(ItemManagerTest, AnimationNamesAndTheirFallbacks) {
    using names = std::vector<std::string>;
    // The names come in order of preference and the player of the animation takes the first one
    // the body has. The alternate pose precedes the plain one, and walking or running back is
    // followed by the forward form. A pose of "0" adds no suffix, as rows 24 and 31 show, and an
    // empty list offers nothing to change to.
    struct row {
        int posture, movement, hand;
        bool throwing;
        names expected;
    } rows[] = {
        {-1, -1, -1, false, {"StandIdle"}},
        {0, 0, -1, false, {"StandIdle"}},
        {0, 0, 5, false, {"StandReadyRifleAlt", "StandReadyRifle"}},
        {0, 0, 24, false, {"StandIdle"}},
        {0, 0, 31, false, {"StandIdle"}},
        {1, 2, 1, false, {"CrouchWalkLeftPistol"}},
        {0, 1, -1, false, {"Walk"}},
        {0, 3, -1, false, {"WalkRight"}},
        {1, 4, -1, false, {"CrouchWalkBack", "CrouchWalk"}},
        {0, 5, 1, false, {"RunPistol"}},
        {0, 6, -1, false, {"RunBack", "Run"}},
        {3, 5, -1, false, {}},
        {3, 0, 5, false, {"Jump"}},
        {4, 1, -1, false, {"Float"}},
        {2, 0, -1, false, {"ProneIdle"}},
        {8, 0, 5, false, {"ProneDive"}},
        {7, 1, -1, false, {"FlyWalk"}},
        {1, 0, 24, true, {"CrouchGrenadeThrow"}},
        {2, 3, 24, true, {"ProneGrenadeThrow"}},
        {5, 0, 24, true, {"StandGrenadeThrow"}},
    };
    for (const row& c : rows)
        EXPECT_EQ(zrItemMgr::animation_names(c.posture, c.movement, c.hand, c.throwing), c.expected)
            << c.posture << " " << c.movement << " " << c.hand;
}

// Each posture here has a fixed death, so the table can name it. Kind 2 has a single variant,
// which is why even its standing posture gives "Die1"; a standing person of kind 0 draws at random
// and is tested separately below.
TEST_F(ItemManagerTest, TheDeathAnimationFollowsThePosture) {
    struct row {
        int posture, kind;
        const char* expected;
    } rows[] = {{2, 0, "Die4"}, {1, 0, "Die3"}, {3, 0, "Die4"}, {8, 0, "Die4"}, {4, 0, "Die1"},
                {5, 0, "Die1"}, {7, 2, "Die1"}, {0, 2, "Die1"}};
    for (const row& c : rows) {
        zrItemMgr p;
        p.init(nullptr, false, c.kind, nullptr);
        p.set_posture(c.posture);
        p.start_death_animation();
        EXPECT_EQ(p.death_animation, c.expected) << c.posture;
        EXPECT_EQ(p.getPosture(), 6);
        EXPECT_EQ(p.getMotion(), 7);
        // Later calls to set the posture or movement must not raise the dead: 6 and 7 stay in
        // force once the death has begun.
        p.set_posture(1);
        p.set_movement(2);
        EXPECT_EQ(p.getPosture(), 6) << "a dead person keeps its posture";
        EXPECT_EQ(p.getMotion(), 7);
    }
    std::map<std::string, int> seen;
    // With four equally likely variants, the chance that one is missing after 200 draws is around
    // 4 times 0.75 to the power of 200, far too small to make the test fail by luck.
    for (int i = 0; i < 200; ++i) {
        zrItemMgr p;
        p.init(nullptr, false, 0, nullptr);
        p.set_posture(0);
        p.start_death_animation();
        ++seen[p.death_animation];
    }
    EXPECT_EQ(seen.size(), 4u) << "standing, any of the four variants";
}

// ---- the save block ----

TEST_F(ItemManagerTest, AnEmptyManagerWritesFortyEightBytes) {
    // Only nonzero reserves are written, at 8 bytes each. Clearing the one default count leaves
    // the 2 bytes of the entry count and 46 bytes of fixed fields; with it the block would be 56
    // bytes long.
    m->reserve[31][0] = 0;
    byte_writer out;
    m->save(out);
    ASSERT_EQ(out.data().size(), 48u);
    EXPECT_EQ(out.data()[0], 0);
    EXPECT_EQ(out.data()[1], 0);
}

// Writing a fresh manager's block instead of nothing keeps the layout the same for each object, so
// a reader need not know whether a manager existed.
TEST_F(ItemManagerTest, AnObjectWithoutAManagerWritesAFreshManagersBlock) {
    zrItemMgr fresh;
    fresh.init(nullptr, false, 0, nullptr);
    byte_writer expected;
    fresh.save(expected);
    dynamic object;
    ASSERT_EQ(item_manager_of(object), nullptr);
    byte_writer out;
    item_counts_save(object, out);
    EXPECT_EQ(out.data(), expected.data());
}

// Loaded rounds are not stored on their own. The 17 in the rifle join the 60 in reserve as 77, and
// loading takes a full magazine of 30 out again, leaving 47. The four entries are the reserves of
// rows 5, 24, 31 and 36.
TEST_F(ItemManagerTest, TheSaveBlockRoundTrips) {
    inventory[rifle_id] = 1;
    m->loaded[5][0] = 30;
    draw_ready(5);
    m->loaded[5][0] = 17;
    m->reserve[5][0] = 60;
    m->reserve[24][0] = 2;
    m->reserve[36][3] = zrItemMgr::infinite;
    m->death_variants = 3;
    m->device_timer = 1.5f;
    m->holster_time = 0.75f;
    m->recoil_timer = 0.25f;
    m->set_posture(1);
    m->set_movement(2);
    m->throwing = true;
    m->weapon_motion = 6;
    byte_writer out;
    m->save(out);
    EXPECT_EQ(out.data().size(), 48u + 4 * 8);

    zrItemMgr back;
    // The second inventory is empty, yet the rifle is in hand after loading: the held row comes
    // from the block and is not checked against what is carried.
    int16_t other[zrItemMgr::inventory_size] = {};
    back.init(other, false, 0, nullptr);
    byte_reader in(out.data());
    std::string error;
    ASSERT_TRUE(back.load(in, error)) << error;
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(back.held_item(), 5);
    EXPECT_EQ(back.loaded[5][0] + back.reserve[5][0], 77) << "the magazine goes with the reserve and comes back";
    EXPECT_EQ(back.loaded[5][0], 30);
    EXPECT_EQ(back.reserve[24][0], 2);
    EXPECT_EQ(back.reserve[36][3], zrItemMgr::infinite);
    EXPECT_EQ(back.reserve[31][0], 120);
    EXPECT_EQ(back.death_variants, 3);
    EXPECT_EQ(back.getPosture(), 1);
    EXPECT_EQ(back.getMotion(), 2);
    EXPECT_TRUE(back.throwing);
    EXPECT_EQ(back.weapon_motion, 6);
    EXPECT_FLOAT_EQ(back.holster_time, 0.75f);
    EXPECT_FLOAT_EQ(back.device_timer, 1.5f);
    // Saving again and comparing all bytes also covers the fields that have no check of their own
    // above, such as the recoil timer.
    byte_writer again;
    back.save(again);
    EXPECT_EQ(again.data(), out.data());
}

// The block starts with a 16-bit entry count, followed by entries of row, column and a 32-bit
// reserve, low byte first. Each case changes one field of a good block, so a refusal can be traced
// to that field. For instance 0x95 is 149, one more than the 148 cells of 37 rows by 4 modes.
TEST_F(ItemManagerTest, DamagedBlocksAreRefused) {
    byte_writer good;
    m->save(good);
    const std::vector<uint8_t> base = good.data();  // one entry: reserve[31][0]
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> b = base;
        for (size_t i = 0; i < bytes.size(); ++i) b[at + i] = bytes[i];
        return b;
    };
    // The offsets in the table below are counted from here and hold only while the base block has
    // exactly one entry. Another default reserve would shift the fixed fields and make the cases
    // damage the wrong bytes.
    const size_t fixed = 2 + 8;  // after N and the one entry
    struct row {
        const char* what;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"more entries than bytes", with(0, {2, 0})},
        {"more entries than the table", with(0, {0x95, 0})},
        {"a negative count", with(0, {0xFF, 0xFF})},
        {"row 37", with(2, {37, 0})},
        {"column 4", with(4, {4, 0})},
        {"a negative reserve", with(6, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"a reserve past 1<<24", with(6, {1, 0, 0, 1})},
        {"no death variants", with(fixed, {0, 0, 0, 0})},
        {"current item 37", with(fixed + 4, {37, 0, 0, 0})},
        {"current item -2", with(fixed + 4, {0xFE, 0xFF, 0xFF, 0xFF})},
        {"a timer that is not a number", with(fixed + 8, {0, 0, 0xC0, 0x7F})},
        {"movement 8", with(fixed + 24, {8, 0, 0, 0})},
        {"posture 9", with(fixed + 28, {9, 0, 0, 0})},
        {"animation -2", with(fixed + 38, {0xFE, 0xFF, 0xFF, 0xFF})},
        {"weapon motion 3", with(fixed + 42, {3, 0, 0, 0})},
        {"cut short", std::vector<uint8_t>(base.begin(), base.end() - 1)},
        {"empty", {}},
    };
    for (const row& c : rows) {
        zrItemMgr back;
        back.init(nullptr, false, 0, nullptr);
        byte_reader in(c.bytes);
        std::string error;
        EXPECT_FALSE(back.load(in, error)) << c.what;
        EXPECT_NE(error.find("item manager"), std::string::npos) << c.what << ": " << error;
        // A refused block must leave the hand empty as after init, so a failed load does not put a
        // half-read item in hand.
        EXPECT_EQ(back.held_item(), -1) << c.what;
    }
}

// A stem may be empty or contain letters, digits, dots, dashes and underscores, but no separators,
// drive colon or "..", so it cannot lead out of a folder. The long example has only permitted
// characters and is refused for its length alone.
TEST_F(ItemManagerTest, TheModelStemIsABaseNameOnly) {
    for (const char* good : {"", "marine", "jet_pack-2.v1"}) EXPECT_TRUE(item_model_stem_ok(good)) << good;
    for (const char* bad : {"../save/player", "a/b", "c:\\x", "..", "this_stem_is_far_too_long_for_a_name"})
        EXPECT_FALSE(item_model_stem_ok(bad)) << bad;
}

// ---- the body model ----

// A body with the six bones, each a small box node, and one transform
// animation per name (three frames each).
class ItemManagerBodyTest : public ItemManagerTest {
protected:
    // The names must match the ones the manager looks up. Together with the root these six make
    // the seven nodes that each animation has to supply frames for.
    static constexpr const char* bones[] = {"~Headgear", "~wristlaser", "~rholsterhip", "~weaponback", "~itemback",
                                            "~rweapon"};
    static model_mesh_desc box(const std::string& name) {
        model_mesh_desc b;
        b.name = name;
        b.boundsMin = {-0.1f, -0.1f, -0.1f};
        b.boundsMax = {0.1f, 0.1f, 0.1f};
        // The two low bits of i choose the signs of x and y, which gives the four corners of a
        // flat square: 0 is (-0.1, -0.1) and 3 is (0.1, 0.1). One triangle is enough, since the
        // tests look at nodes and placements and not at the picture.
        for (int i = 0; i < 4; ++i) b.positions.push_back({i & 1 ? 0.1f : -0.1f, i & 2 ? 0.1f : -0.1f, 0});
        b.normals = b.positions;
        b.uvs.assign(4, {0.f, 0.f});
        b.faces.push_back({{0, 1, 2}, {0, 1, 2}, 0});
        model_material_desc mat;
        mat.textures.fill("NULLSTRING");
        for (int32_t& t : mat.record.textures) t = -1;
        b.materials.push_back(mat);
        return b;
    }
    // The base fixture runs first because the finished body is handed to its manager at the end.
    // The global renderer and the animation file source are saved before being replaced, so that
    // TearDown can put them back for other tests.
    void SetUp() override {
        ItemManagerTest::SetUp();
        saved_gfx = gfx;
        gfx = &console;
        saved_files = model_animation_files;
        // Animations are served from memory. The function captures the fixture, so it must be
        // replaced again before the fixture goes away. A name that is not in the map gives false.
        model_animation_files = [this](const std::string& name, std::vector<uint8_t>& out) {
            auto it = files.find(name);
            if (it == files.end()) return false;
            out = it->second;
            return true;
        };
        model_desc d;
        d.root.mesh = box("Body");
        for (const char* b : bones) {
            model_node_desc n;
            n.mesh = box(b);
            d.root.children.push_back(n);
        }
        animation_set_desc set;
        // The order sets the animation numbers: "StandIdle" is 0 and "Die4" is 9. There are eleven
        // names, so 11 is the first invalid number, which the load test uses as bad data; adding a
        // name here means changing it there too.
        const char* names[] = {"StandIdle", "StandReadyRifle", "WalkRifle", "CrouchIdle", "CrouchWalkRifle",
                               "ProneIdle", "Die1", "Die2", "Die3", "Die4", "StandGrenadeThrow"};
        for (const char* name : names) {
            animation_entry_desc e;
            e.stem = name;
            e.name = name;
            for (int node = 0; node < 7; ++node) {
                animation_node_frames f;
                f.frames.resize(4);
                e.nodes.push_back(f);
            }
            set.entries.push_back(e);
        }
        auto out = animation_file_bytes(set, "itembody.3D");
        ASSERT_TRUE(out.has_value());
        // The files are stored before the model is loaded, because they are what the function
        // above hands out for the body's animations.
        files[out->listName] = std::vector<uint8_t>(out->list.begin(), out->list.end());
        for (auto& [name, bytes] : out->files) files[name] = bytes;
        std::vector<uint8_t> bytes = model_file_bytes(d).value();
        body = std::make_unique<zrModel>();
        byte_reader in(bytes);
        body->load(in, "itembody.3D", nullptr, false);
        ASSERT_EQ(body->findAnimation("Die4"), 9);
        m->set_model(body.get());
    }
    void TearDown() override {
        m.reset();  // the items come off the bones before the body goes
        body.reset();
        model_animation_files = saved_files;
        gfx = saved_gfx;
        ItemManagerTest::TearDown();
    }
    // The bones are built without children, so the first child is the item hung there, and an
    // empty bone gives null.
    zrModel* held_on(const char* bone) { return body->findNode(bone)->getChild(0); }
    std::string playing() {
        const int a = m->animation;
        return a >= 0 && body->getAnimationName(a) ? body->getAnimationName(a) : "";
    }

    GfxCon console;
    std::map<std::string, std::vector<uint8_t>> files;
    std::unique_ptr<zrModel> body;
    Gfx* saved_gfx = nullptr;
    std::function<bool(const std::string&, std::vector<uint8_t>&)> saved_files;
};

// The hip shows only the first carried pistol. When row 2 moves into the hand the hip stays empty
// although row 4 is still carried. The back takes the highest long weapon that is not in hand, so
// row 21 wins over the rifle.
TEST_F(ItemManagerBodyTest, ItemsHangOnTheirBones) {
    inventory[pistol2_id] = 1;
    inventory[pistol4_id] = 1;
    inventory[rifle_id] = 1;
    inventory[launcher_id] = 1;
    inventory[jetpack_id] = 1;
    inventory[wrist_id] = 1;
    m->loaded[5][0] = 30;
    draw_ready(5);
    EXPECT_EQ(held_on("~rweapon"), m->body_models[5]) << "the rifle in the right hand";
    EXPECT_EQ(held_on("~rholsterhip"), m->body_models[2]) << "the first pistol on the hip";
    EXPECT_EQ(held_on("~weaponback"), m->body_models[21]) << "the launcher on the back";
    EXPECT_EQ(m->back_item, 21);
    EXPECT_EQ(held_on("~itemback"), m->body_models[29]);
    EXPECT_EQ(held_on("~wristlaser"), m->body_models[0]);
    EXPECT_EQ(held_on("~Headgear"), nullptr) << "the headgear shows only while its device runs";
    zrVector hip;
    m->body_models[2]->getPosition(&hip);
    EXPECT_FLOAT_EQ(hip.x, 0.01f);

    m->select_item(2);  // the pistol comes off the hip into the hand
    ASSERT_GE(run_until([&] { return m->current_item() == 2; }), 0);
    EXPECT_EQ(held_on("~rweapon"), m->body_models[2]);
    EXPECT_EQ(held_on("~rholsterhip"), nullptr);
    EXPECT_EQ(held_on("~weaponback"), m->body_models[21]) << "the highest long weapon not in hand";
    m->device_mode = 0;
    // The device mode was written straight to the field, so the bones have to be refreshed by hand
    // before the headgear of row 31 can appear.
    m->attach_to_bones();
    EXPECT_EQ(held_on("~Headgear"), m->body_models[31]);
}

TEST_F(ItemManagerBodyTest, TheBodyPlaysTheAnimationOfPostureAndItem) {
    inventory[rifle_id] = 1;
    m->set_posture(0);
    m->set_movement(0);
    EXPECT_EQ(playing(), "StandIdle");
    m->loaded[5][0] = 30;
    draw_ready(5);
    EXPECT_EQ(playing(), "StandReadyRifle") << "the alternate name is missing: the pose suffix";
    m->set_movement(1);
    EXPECT_EQ(playing(), "WalkRifle");
    m->set_posture(1);
    m->set_movement(4);
    EXPECT_EQ(playing(), "CrouchWalkRifle") << "walking back falls back to walking";
    m->set_posture(2);
    m->set_movement(0);
    // The body does have "ProneIdle", but with a rifle in hand the manager does not fall back to
    // the bare-handed pose; it leaves the last animation running.
    EXPECT_EQ(playing(), "CrouchWalkRifle") << "no prone rifle pose: the animation is kept";
}

TEST_F(ItemManagerBodyTest, ADeathRunsToItsEnd) {
    // The prone posture has one fixed death, which makes the animation's name predictable here.
    m->set_posture(2);
    EXPECT_TRUE(m->start_death_animation());
    EXPECT_EQ(playing(), "Die4");
    EXPECT_TRUE(m->death_started());
    EXPECT_FALSE(m->death_finished());
    ASSERT_GE(run_until([&] { return m->death_finished(); }), 0);
    EXPECT_FALSE(m->death_started());
    EXPECT_EQ(m->select_animation(), -1) << "nothing is chosen once dead";
}

TEST_F(ItemManagerBodyTest, ALoadPlaysTheSavedAnimation) {
    m->set_posture(1);
    m->set_movement(0);
    ASSERT_EQ(playing(), "CrouchIdle");
    byte_writer out;
    m->save(out);
    zrItemMgr back;
    back.init(nullptr, false, 0, nullptr);
    back.set_model(body.get());
    // Both managers share this body, so it is moved to another animation and to frame 1 first.
    // Frame 0 afterwards then shows that loading really set the animation.
    body->setAnimation(0, 1);
    byte_reader in(out.data());
    std::string error;
    ASSERT_TRUE(back.load(in, error)) << error;
    EXPECT_EQ(back.animation, m->animation);
    EXPECT_EQ(body->getFrame(true), 0);

    std::vector<uint8_t> bad = out.data();
    // The index skips the entry count, the single reserve entry and 38 bytes of fixed fields to
    // reach the animation's low byte. The number is well formed and can only be refused by
    // comparing it with the animations of the attached body.
    bad[2 + 8 + 38] = 11;  // an animation the body lacks
    zrItemMgr refused;
    refused.init(nullptr, false, 0, nullptr);
    refused.set_model(body.get());
    byte_reader bad_in(bad);
    EXPECT_FALSE(refused.load(bad_in, error));
    EXPECT_EQ(error, "item manager: bad animation");
}

// The demo item table as the game reads it: each of the 37 rows in its role
// names its model file, its item and its sounds in the manager's slot order,
// and the rifle's grenade modes and the loose rows work through the manager.
class ItemManagerDemoTable : public testing::Test {
protected:
    void SetUp() override {
        std::ifstream in(std::string(QV_SOURCE_DIR) + "/data/tables/ITEMMGR.INI", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ItemMgrParser parser;
        ASSERT_EQ(parser.parse(text.c_str()), 0) << parser.fault;
        std::ifstream models_in(std::string(QV_SOURCE_DIR) + "/data/models.txt", std::ios::binary);
        models.assign((std::istreambuf_iterator<char>(models_in)), std::istreambuf_iterator<char>());
    }
    void TearDown() override {
        // The hook is removed here and not in the test, so it is gone even when an assertion ends
        // the test early.
        item_sound_hook = nullptr;
        weapon_table.clear();
    }
    std::string models;
};

TEST_F(ItemManagerDemoTable, EveryRowNamesItsModelItemAndSoundsInTheManagersOrder) {
    // The item of each row, as the HUD's item table shows them.
    static const char* const items[37] = {
        "ITM_FPW_WRISTLASER",    "ITM_FPW_SCAT1_PISTOL",    "ITM_FPW_SCAT2_PISTOL",  "ITM_FPW_M310_PISTOL",
        "ITM_FPW_SP911_PISTOL",  "ITM_FPW_ZS10_RIFLE",      "ITM_FPW_ZS12_RIFLE",    "ITM_FPW_FG45_RIFLE",
        "ITM_FPW_TL22_RIFLE",    "ITM_FPW_XN32_RIFLE",      "ITM_FPW_GPMG_MACH_GUN", "ITM_FPW_PX42_MACH_GUN",
        "ITM_FPW_BMP9_RIFLE",    "ITM_FPW_DTR4A_RIFLE",     "ITM_FPW_PL12_RIFLE",    "ITM_FPW_HD4SG_SHOTGUN",
        "ITM_FPW_RT41_SHOTGUN",  "ITM_FPW_HK900_SHOTGUN",   "ITM_FPW_LR12_LAUNCHER", "ITM_FPW_HORNET_LAUNCHER",
        "ITM_FPW_KLMP_LAUNCHER", "ITM_FPW_GLE22_LAUNCHER",  "ITM_FPW_A9MAG_LAUNCHER", "ITM_FPW_SABRE_RIFLE",
        "ITM_FPW_GRENADES_F",    "ITM_FPW_GRENADES_S",      "ITM_FPW_GRENADES_P",    "ITM_FPW_GRENADES_B",
        "ITM_FPW_APM",           "ITM_FPI_JETPACK",         "ITM_FPI_BACKPACK",      "ITM_FPI_DIE",
        "ITM_FPI_TDU",           "ITM_FPI_WDU",             "ITM_FPI_PSU",           "ITM_FPI_PRL",
        "ITM_FPI_PSS"};
    ASSERT_EQ(weapon_table.size(), 37u);
    for (int row = 0; row < 37; ++row) {
        const weapon_entry& w = item_table_row(row);
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_EQ(w.item, item_id_from_symbol(items[row]));
        // The closing bracket is part of the search, so a model name cannot be satisfied by a
        // longer name that merely begins with it.
        EXPECT_NE(models.find("[model " + std::string(w.name) + "]"), std::string::npos) << w.name;
        char nn[8];
        std::snprintf(nn, sizeof nn, "%02d", row);
        const bool loose = zrItemMgr::is_loose(row);
        // Rows are written with two digits, so row 5 expects "fire_05" and "draw_05". Loose rows
        // share two sounds instead: the fire slot holds the ticking of the armed item and the mode
        // slot the throw.
        const std::string slots[6] = {loose ? "grenade_tick" : std::string("fire_") + nn, std::string("reload_") + nn,
                                      std::string("draw_") + nn, std::string("holster_") + nn,
                                      loose ? "item_throw" : std::string("mode_") + nn, std::string("empty_") + nn};
        for (int s = 0; s < 6; ++s) EXPECT_EQ(w.sounds[s], slots[s]) << "slot " << s;
        // A loose row counts itself: its one mode's ammunition is its own item.
        if (loose) EXPECT_EQ(w.modes[0].ammo_item, w.item);
    }
    // The rifle's modes 2 and 3 fire rows 24 and 25; the launcher's mode m
    // fires row 24 + m.
    EXPECT_EQ(item_table_row(5).mode_count, 4);
    EXPECT_EQ(item_table_row(5).modes[2].ammo_item, item_table_row(24).item);
    EXPECT_EQ(item_table_row(5).modes[3].ammo_item, item_table_row(25).item);
    // This fixed distance of 24 between mode and row is what lets the launcher draw on the counts
    // of the loose rows; reordering its modes or those rows in the table would break the link.
    for (int m = 0; m < item_table_row(21).mode_count; ++m)
        EXPECT_EQ(item_table_row(21).modes[m].ammo_item, item_table_row(24 + m).item) << "mode " << m;
}

TEST_F(ItemManagerDemoTable, TheSquadsKitDrawsTheRifleAndItsGrenadeMode) {
    // The marines' kit: the rifle, four T3 clips, two frag grenades.
    int16_t inventory[zrItemMgr::inventory_size] = {};
    inventory[item_id_from_symbol("ITM_FPW_ZS10_RIFLE")] = 1;
    inventory[item_id_from_symbol("ITM_FPW_AMMO_T3CLIP")] = 4;
    inventory[item_id_from_symbol("ITM_FPW_GRENADES_F")] = 2;
    std::vector<std::string> played;
    // The static pointer gives the hook, which captures nothing, a way to reach the local vector.
    // It has to be set before the first sound is played.
    static std::vector<std::string>* record = nullptr;
    record = &played;
    item_sound_hook = [](const char* name, dynamic*, int) { record->push_back(name); };
    zrItemMgr m;
    m.init(inventory, true, 0, nullptr);
    ASSERT_TRUE(m.select_item(5));
    for (int i = 0; i < 200 && m.current_item() != 5; ++i) m.update(0.05f);
    ASSERT_EQ(m.current_item(), 5);
    EXPECT_EQ(played.front(), "draw_05.wav");
    EXPECT_EQ(m.item_count(5, 0), 30);
    // Every round of the four clips is in the rifle, in the reserve of one
    // of its two rifle modes (both take the clip) or in a clip.
    const int clip = item_id_from_symbol("ITM_FPW_AMMO_T3CLIP");
    // Four clips of 30 make 120 rounds. How they are divided between the two modes is left open,
    // so only the sum is checked, which shows that none were lost or made twice.
    EXPECT_EQ(m.loaded[5][0] + m.reserve[5][0] + m.loaded[5][1] + m.reserve[5][1] + 30 * inventory[clip], 120);
    EXPECT_GE(m.magazines_left(5, 0), 2);
    // The grenades are carried as row 24's count, and the rifle's frag mode
    // offers them.
    EXPECT_TRUE(m.has_item(24));
    EXPECT_EQ(m.item_count(24, 0), 2);
    EXPECT_EQ(m.magazines_left(5, 2), 2);
    int shots = 0;
    float spread = 0;
    EXPECT_EQ(m.fire(0, &shots, &spread), item_id_from_symbol("ITM_FPW_AMMO_T3CLIP"));
    EXPECT_EQ(played.back(), "fire_051.wav");
    EXPECT_EQ(m.mode_name(), std::string("SHOT_RIFLE.3D"));
    for (int i = 0; i < 40 && (m.busy || m.weapon_motion != 0); ++i) m.update(0.05f);
    m.set_fire_mode(2);
    // Changing the mode takes the grenade from row 24 at once, leaving 1 of 2, but the weapon may
    // fire only after the reload has run, hence the wait that follows.
    EXPECT_EQ(m.item_count(24, 0), 1) << "one grenade went into the launcher";
    for (int i = 0; i < 100 && !m.ready; ++i) m.update(0.05f);
    ASSERT_TRUE(m.ready);
    EXPECT_EQ(m.fire(-1, &shots, &spread), item_id_from_symbol("ITM_FPW_GRENADES_F"));
    EXPECT_EQ(m.mode_name(), std::string("GRENADE_FRAG.3D"));
    // The vector is about to go out of scope, so the pointer to it is dropped; the hook itself is
    // removed in TearDown.
    record = nullptr;
}

}  // namespace
