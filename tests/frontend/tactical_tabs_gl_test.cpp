// The tactical computer's medical bay and launch control on the OpenGL
// device with the demo data: a selected patient with its treatment
// buttons, and a fighter's flight status with the combat pilots' board and
// a hovered pilot's portrait, read back from the frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/support/kit_gl_fixture.h"

namespace {

constexpr uint32_t gl_active_button = 0xff30607au, gl_inactive_button = 0xff141c24u;

class TacticalTabsGl : public KitDataGl {
protected:
    void SetUp() override {
        KitDataGl::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(fe_font_create(fe_screen_font));
        new_carrier();
        gamer->carrier_status = 1;
        active_screen = screen_tactical;
    }
    void TearDown() override {
        tactical_reset();
        unload_data(true);
        KitDataGl::TearDown();
    }
    fe_hotspot* spot_of(int layer, fe_callback callback, int value) {
        for (fe_hotspot* s = fe_layers[layer]; s; s = s->next)
            if (s->callback == callback && s->value == value) return s;
        return nullptr;
    }
    int spots_of(int layer, fe_callback callback) {
        int n = 0;
        for (fe_hotspot* s = fe_layers[layer]; s; s = s->next) n += s->callback == callback;
        return n;
    }
};

TEST_F(TacticalTabsGl, TheMedicalBayWithASelectedPatientAndItsButtons) {
    // A radiated engineer in the bay, the medical officer on station, two
    // vacpaks: heal, release and cure are offered, clone is not.
    gamer->person(medbay_medical_officer)->duty = int16_t(duty_code::on_station);
    PERSON_CLASS& p = *gamer->person(17);
    p.duty = int16_t(duty_code::medibay);
    p.location_id = int16_t(medbay_location);
    p.state = int16_t(person_active | person_radiated);
    p.health = 60;
    gamer->items[medbay_medipak] = 3;
    gamer->items[medbay_vacpak] = 2;
    medical_bay_open();
    ASSERT_FALSE(medbay_patients.empty());
    const int index = int(std::find(medbay_patients.begin(), medbay_patients.end(), 17) - medbay_patients.begin());
    ASSERT_LT(index, int(medbay_patients.size()));
    const int y = 100 + 16 * index;
    // The headers' grey and their two lines.
    EXPECT_GT(count(50, 84, 460, 86, 0xffaaaaaau, 24), 600);
    fe_hotspot* row = spot_of(3, medbay_row_clicked, index);
    ASSERT_NE(row, nullptr);
    fe_hotspot copy = *row;
    medbay_row_clicked(&copy);
    EXPECT_EQ(medbay_selected, index);
    // The selected row is filled with the person's colour, its texts black.
    const uint32_t colour = gamer->person_colour(17);
    EXPECT_GT(count(330, y - 2, 390, y + 11, colour, 24), 300) << std::hex << colour;
    // Four buttons from y 150, 34 apart: clone inactive, the others active.
    EXPECT_EQ(spots_of(4, medbay_treatment_clicked), 3);
    for (int t = 0; t < medbay_treatment_count; ++t) {
        const int top = 150 + 34 * t;
        const uint32_t fill = t == medbay_clone ? gl_inactive_button : gl_active_button;
        EXPECT_GT(count(505, top + 3, 520, top + 20, fill, 12), 100) << t;
    }
    // The three stocks under the buttons.
    for (int k = 0; k < 3; ++k) EXPECT_GT(ink(505, 286 + 34 * k, 605, 286 + 34 * k + 12), 15) << k;
    // Cure: two vacpaks used, the selection and buttons gone.
    fe_hotspot* cure = nullptr;
    for (fe_hotspot* s = fe_layers[4]; s; s = s->next)
        if (s->bitmap == &medbay_buttons[medbay_cure][1]) cure = s;
    ASSERT_NE(cure, nullptr);
    fe_hotspot cure_copy = *cure;
    medbay_treatment_clicked(&cure_copy);
    EXPECT_EQ(gamer->get_item_count(medbay_vacpak), 0);
    EXPECT_FALSE(p.flags() & person_radiated);
    EXPECT_EQ(medbay_selected, -1);
    EXPECT_EQ(spots_of(4, medbay_treatment_clicked), 0);
    EXPECT_LT(count(330, y - 2, 390, y + 11, colour, 24), 40) << "the row drawn plain again";
    medical_bay_close();
}

TEST_F(TacticalTabsGl, LaunchControlOfAFighterWithThePilotBoardAndAHoveredPortrait) {
    for (int k = 0; k < 8; ++k)
        if (PERSON_CLASS* pilot = gamer->pilot(k); pilot && pilot->is_real()) {
            pilot->duty = int16_t(duty_code::on_station);
            pilot->previous_duty = pilot->earlier_duty = -1;
        }
    launch_control_open();
    EXPECT_EQ(launch_kind(), launch_fighters);
    EXPECT_EQ(launch_index(), 0);
    // The fighters' label (row 0 of the label strip) and the status lines.
    EXPECT_GT(count(30, 18, 140, 34, 0xff24486cu, 16), 300);
    EXPECT_GT(ink(25, 50, 240, 62), 60) << "FLIGHT STATUS";
    EXPECT_GT(ink(25, 145, 240, 157), 60) << "the first component";
    // The board: its title, the column heads and a row for each of the four pilots.
    EXPECT_GT(ink(420, 70, 560, 82), 40);
    EXPECT_GT(count(440, 85, 612, 96, 0xffaaaaaau, 40), 20);
    for (int n = 0; n < 4; ++n) EXPECT_GT(ink(373, 100 + 17 * n, 440, 111 + 17 * n), 15) << n;
    EXPECT_EQ(spots_of(3, launch_pilot_hover), 4);
    // Hovering pilot 1: his portrait at (427, 280), his name below it.
    fe_hotspot* row = spot_of(3, launch_pilot_hover, 1);
    ASSERT_NE(row, nullptr);
    fe_hotspot copy = *row;
    fe_pass_button = 0;
    launch_pilot_hover(&copy);
    EXPECT_EQ(launch_hovered_pilot, 1);
    gfx->flushStates();
    const int bust_x = 427 + 70, bust_y = 280 + 40;
    EXPECT_TRUE(qvgl::channels_near(pixel(bust_x, bust_y), 0xff6a5a3au, 24)) << std::hex << pixel(bust_x, bust_y);
    EXPECT_GT(count(430, 285 + 120, 560, 297 + 120, 0xff00aaaau, 40), 10);
    // A press on the row seats him in the vacant fighter.
    const int before = gamer->find_fc_pilot(0);
    if (before != 255) {
        launch_assign_pilot(0, -1);
        flight_status_draw();
    }
    row = spot_of(3, launch_pilot_hover, 1);
    ASSERT_NE(row, nullptr);
    copy = *row;
    fe_pass_button = 1;
    launch_pilot_hover(&copy);
    fe_pass_button = 0;
    EXPECT_EQ(gamer->find_fc_pilot(0), 1);
    EXPECT_GT(ink(120, 106, 240, 118), 20) << "the pilot's line";
    // Leaving the board takes the portrait away.
    row = spot_of(3, launch_pilot_hover, 2);
    ASSERT_NE(row, nullptr);
    copy = *row;
    launch_pilot_hover(&copy);
    EXPECT_EQ(launch_hovered_pilot, 2);
    fe_hotspot_find(5, 5, fe_layers, fe_layer_count, 1);
    EXPECT_EQ(launch_hovered_pilot, -1);
    gfx->flushStates();
    EXPECT_FALSE(qvgl::channels_near(pixel(bust_x, bust_y), 0xff6a5a3au, 24));
    launch_control_close();
}

}  // namespace
