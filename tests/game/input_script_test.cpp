// The input script shared by qvworld and the test client: each kind of line
// read into its event, every refused line with the reason and its number,
// the size limits, and typed text reaching the key dispatcher one
// character a frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game.h"
#include "tests/support/test_support.h"

namespace {

// One accepted line with the four event fields it must produce. Fields that a kind of line does
// not use are expected as 0 or an empty name, so a row also fails if the parser leaves something
// stray in them.
struct parsed_row {
    const char* line;
    input_event::kind_t kind;
    int code;
    int value;
    const char* name;
};

TEST(InputScript, EachKindOfLineBecomesItsEvent) {
    // Key codes are PC scan codes, with the modifiers added on top: W is 17, CTRL+P is 25 + 400 =
    // 425 and SHIFT+ESC is 1 + 100 = 101. A bare number such as 42 is taken as the code itself.
    const parsed_row rows[] = {
        {"0 key down W", input_event::key_down, 17, 0, ""},
        {"4 key up 42", input_event::key_up, 42, 0, ""},
        {"5 type CTRL+P", input_event::type, 425, 0, ""},
        {"5 type SHIFT+ESC", input_event::type, 101, 0, ""},
        {"6 axis 3 -500", input_event::axis, 3, -500, ""},
        {"7 throttle 99", input_event::throttle, 0, 99, ""},
        {"8 call launch_fighter 15", input_event::call, 0, 15, "launch_fighter"},
        {"9 call wait_players 2", input_event::call, 0, 2, "wait_players"},
        {"9 call face_object 7", input_event::call, 0, 7, "face_object"},
        {"9 call face_target", input_event::call, 0, 0, "face_target"},
        {"10 text Hello, Mara!", input_event::text, 0, 0, "Hello, Mara!"},
        // One blank after the word; the rest is the text, blanks and all.
        {"11 text  two  blanks ", input_event::text, 0, 0, " two  blanks "},
    };
    for (const parsed_row& r : rows) {
        SCOPED_TRACE(r.line);
        std::vector<input_event> events;
        std::string error;
        ASSERT_TRUE(input_script_parse(r.line, events, error)) << error;
        // Exactly one event must exist before events[0] is read; an ASSERT ends the test here,
        // where an EXPECT would go on to index an empty vector.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, r.kind);
        EXPECT_EQ(events[0].code, r.code);
        EXPECT_EQ(events[0].value, r.value);
        EXPECT_EQ(events[0].name, r.name);
    }
}

TEST(InputScript, BadLinesAreRefusedWithTheirNumberAndReason) {
    // One character over the 128 that a text may hold.
    const std::string long_text(129, 'x');
    // The errors are compared whole, so wording and line number are both fixed. Numbers start at 1
    // and count comments and blank lines, which puts the bad line of the first row at 3. The
    // script that is too large has no line number, as the limit applies to the whole of it.
    const struct {
        std::string script;
        const char* error;
    } rows[] = {
        {"# comment\n\nx key down W", "line 3: a frame number 0..100000000 comes first"},
        {"5 key down W\n3 key up W", "line 2: the frames go backwards"},
        {"1 key down NOSUCHKEY", "line 1: unknown key"},
        {"1 call wait_players 33", "line 1: argument out of range"},
        {"1 call launch_everything 1", "line 1: unknown operation"},
        {"1 call face_target 3", "line 1: no argument"},
        {"1 call face_object", "line 1: an argument"},
        {"1 text", "line 1: expected key down, key up, type, axis, throttle, call or text"},
        {"1 text " + long_text, "line 1: a text of 1..128 characters"},
        {"1 text tab\there", "line 1: a text of printable characters"},
        {"1 text caf\xc3\xa9", "line 1: a text of printable characters"},
        // The limit holds for comments too: a line is read whole first.
        {"0 throttle 0\n#" + std::string(256, '#'), "line 2: longer than 256 characters"},
        {std::string(input_script_max_bytes + 1, '\n'), "longer than 1 MiB"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.error);
        std::vector<input_event> events;
        std::string error;
        EXPECT_FALSE(input_script_parse(r.script, events, error));
        EXPECT_EQ(error, r.error);
    }
    // A 256-character line and a 1 MiB script are still read.
    std::vector<input_event> events;
    std::string error;
    // 1 + 255 characters is exactly the limit; the refused row above has 1 + 256.
    EXPECT_TRUE(input_script_parse("#" + std::string(255, '#'), events, error)) << error;
    EXPECT_TRUE(input_script_parse(std::string(input_script_max_bytes, '\n'), events, error)) << error;
}

TEST(InputScript, AFileThatCannotBeReadOrHasABadLineIsNamed) {
    qvtest::TempDir dir;
    std::vector<input_event> events;
    std::string error;
    const std::string missing = (dir.path() / "missing.txt").string();
    EXPECT_FALSE(input_script_read(missing, events, error));
    EXPECT_EQ(error, missing + ": cannot be read");
    dir.write("bad.txt", "0 throttle 0\n1 throttle 100\n");
    const std::string bad = (dir.path() / "bad.txt").string();
    EXPECT_FALSE(input_script_read(bad, events, error));
    EXPECT_EQ(error, bad + ": line 2: a throttle value 0..99");
}

TEST(InputScript, TypedTextReachesTheDispatcherOneCharacterAFrame) {
    // The key ring and the script's typing state are global, so leftovers from an earlier test
    // would mix with the text read here.
    key_input_reset();
    input_script_reset();
    std::vector<input_event> events;
    std::string error;
    ASSERT_TRUE(input_script_parse("0 text Hi!", events, error)) << error;
    input_event_apply(events[0]);
    std::string read;
    // Three characters need three frames; the two extra ones show that nothing follows the text.
    for (int frame = 0; frame < 5; ++frame) {
        // A second step before the dispatcher read the first character adds nothing.
        input_script_type_step();
        input_script_type_step();
        key_ring& ring = typed_char_ring;
        // The ring has 16 slots and its indices wrap, so the mask gives the number waiting even
        // across the end: write 0 and read 15 give -15 & 15 = 1.
        ASSERT_LE((ring.write - ring.read) & 15, 1);
        if (ring.read != ring.write) {
            // The test takes the dispatcher's place here, and moving the read index on is what
            // lets the next step add a character.
            read += char(ring.slots[ring.read]);
            ring.read = (ring.read + 1) & 15;
        }
    }
    EXPECT_EQ(read, "Hi!");
    input_script_reset();
    key_input_reset();
}

}  // namespace
