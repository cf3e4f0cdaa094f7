// Every picture and sound the ship computer loads is in the demo data set.
#include <string>
#include <vector>

#include "core/core.h"
#include "frontend/frontend.h"
#include "tests/support/demo_working.h"

namespace {

// Every name the front end loads; each screen adds its own.
const char* const frontend_loaded_names[] = {
    // the shell's shared pictures
    "ar00.bmp", "ar01.bmp", "ar10.bmp", "ar11.bmp", "ar20.bmp", "ar21.bmp", "ar30.bmp", "ar31.bmp", "ar40.bmp",
    "ar41.bmp", "ar50.bmp", "ar51.bmp", "imenu0.bmp", "imenu1.bmp", "imenu2.bmp", "imenu3.bmp", "imenu4.bmp",
    "imenu5.bmp", "imenu6.bmp", "imenu7.bmp", "imenu8.bmp", "imenu9.bmp", "imenu10.bmp", "imenu11.bmp",
    "menu-tl.bmp", "menu-tr.bmp", "menu-bl.bmp", "menu-br.bmp", "thebox.bmp",
    // the exit dialog and the screens still to come
    "exit.bmp", "srb01.bmp", "srb11.bmp", "locbak.bmp",
    // the mission screen's panels
    "mis-back.bmp", "mis-on.bmp", "ia-back.bmp", "ia-on.bmp",
    // the logistics computer's pages, buttons and sliders
    "lx-on.bmp", "lx-on2.bmp", "lx-pow.bmp", "lx-car.bmp", "lxcrb0.bmp", "lxcrb1.bmp", "slider01.bmp", "slider02.bmp",
    "slider05.bmp", "slider06.bmp", "crabut010.bmp", "crabut011.bmp", "crabut160.bmp", "crabut161.bmp",
    "lxbut10.bmp", "lxbut11.bmp", "lxbut80.bmp", "lxbut81.bmp", "lxrb0.bmp", "lxrb1.bmp", "lxrb2.bmp", "lxrb3.bmp",
    // the trading computer's pages, buttons and notice
    "tra-trad.bmp", "tra-info.bmp", "tcbut00.bmp", "tcbut01.bmp", "tcbut10.bmp", "tcbut11.bmp", "tcbut20.bmp",
    "tcbut21.bmp", "iibox.bmp",
    // the kit's tones
    "fe01.wav", "fe02.wav", "fe03.wav", "fe04.wav", "fe05.wav", "fe06.wav", "fe07.wav", "fe08.wav", "fe09.wav",
    "fe10.wav",
};

}  // namespace

TEST(FrontendData, EveryLoadedNameIsInTheBuiltSets) {
    ASSERT_TRUE(qvtest::parse_demo_setup()) << "the demo data did not build";
    // The pictures' set (the device's first texture set) and the sounds'.
    const int sets[] = {resfs_open("reslib1a.res"), resfs_open("reslib5a.res")};
    for (int set : sets) ASSERT_GT(set, 0);
    for (const char* name : frontend_loaded_names) {
        bool found = false;
        for (int set : sets) found = found || resfs_find(set, name) != nullptr;
        EXPECT_TRUE(found) << name;
    }
    resfs_close_all();
}

TEST(FrontendData, EveryDemoDescriptorHasATitleADescriptionAndItsMission) {
    ASSERT_TRUE(qvtest::parse_demo_setup()) << "the demo data did not build";
    const int set = resfs_open("reslib1a.res");
    ASSERT_GT(set, 0);
    std::vector<std::string> names;
    for (const char* name = resfs_find_first(set, "*.des"); name; name = resfs_find_next(set)) names.push_back(name);
    // The commander's two, one per other career prefix, a campaign, two of instant action.
    for (const char* pattern : {"cmdr_R*.DES", "psp_R*.DES", "efp_R*.DES", "sfm_R*.DES", "mrn_R*.DES", "*_C*.DES",
                                "IA*.DES"}) {
        int found = 0;
        for (const std::string& n : names) found += platform::wildcard_match(pattern, n);
        EXPECT_EQ(found, std::string(pattern) == "cmdr_R*.DES" || std::string(pattern) == "IA*.DES" ? 2 : 1)
            << pattern;
    }
    for (const std::string& name : names) {
        const unsigned char* data = resfs_load(set, name.c_str());
        ASSERT_NE(data, nullptr) << name;
        const std::string text(reinterpret_cast<const char*>(data), size_t(resfs_find(set, name.c_str())->size));
        EXPECT_NE(des_title(text, ""), "") << name;
        std::vector<std::string> lines;
        EXPECT_TRUE(des_description(text, lines)) << name;
        EXPECT_FALSE(lines.empty()) << name;
        const std::string stem(des_scenario_id(name));
        EXPECT_LE(stem.size(), 11u) << name;  // the player's scenario id holds 11 characters
        EXPECT_NE(resfs_find(set, (stem + ".mis").c_str()), nullptr) << name;
    }
    resfs_close_all();
}
