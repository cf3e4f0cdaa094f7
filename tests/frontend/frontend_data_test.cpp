// Every picture and sound the ship computer loads is in the demo data set.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>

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
    // the kit's tones
    "fe01.wav", "fe02.wav", "fe03.wav", "fe04.wav", "fe05.wav", "fe06.wav", "fe07.wav", "fe08.wav", "fe09.wav",
    "fe10.wav",
};

std::string frontend_lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

TEST(FrontendData, EveryLoadedNameIsInTheBuiltSets) {
    namespace fs = std::filesystem;
    const fs::path work = qvtest::built_demo_working();
    ASSERT_TRUE(fs::is_directory(work)) << work;
    std::set<std::string> found;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(work))
        if (e.is_regular_file()) found.insert(frontend_lower(e.path().filename().string()));
    for (const char* name : frontend_loaded_names) EXPECT_TRUE(found.count(frontend_lower(name))) << name;
}
