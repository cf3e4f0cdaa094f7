// The multiplayer chat log: colours by sender, the size bound, the view's
// scrolling and hold, row lookups with their unread marks, the file line,
// and the single-player program that keeps no lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "multiplayer/multiplayer.h"
#include "tests/support/test_support.h"

namespace {

// Works on the chat log's globals, which outlive a test, so setup and teardown both empty the list
// and put the 12-row view and the hold back. The tests run as a multiplayer player in slot 3:
// chat_add_line takes the time, the sender's slot and the text, and chat_log_line reads a row back
// by column, with 0 the time, 6 the text and 7 the colour.
class ChatLog : public ::testing::Test {
protected:
    void SetUp() override {
        chat_delete_all();
        chat_rows = 12;
        chat_scroll_hold = 0;
        multiplayer_program = true;
        in_game = 1;
        mp_own_slot = 3;
    }
    void TearDown() override {
        chat_delete_all();
        chat_rows = 12;
        chat_scroll_hold = 0;
        multiplayer_program = false;
        mp_own_slot = 0;
        if (chat_log) std::fclose(chat_log);
        chat_log = nullptr;
    }
    // Column 7 carries the colour in its first byte; the cast keeps values above 127 positive. The
    // row must exist, since a row out of range gives null.
    static int colour_of(int row) { return static_cast<uint8_t>(*chat_log_line(row, 7)); }
};

TEST_F(ChatLog, ColoursBySenderAndProcess) {
    chat_add_line(0, 0, "from the server");
    chat_add_line(0, 3, "my own");
    chat_add_line(0, 5, "no object of mine");
    EXPECT_EQ(colour_of(0), 15);
    EXPECT_EQ(colour_of(1), 95);
    EXPECT_EQ(colour_of(2), 11);
    // Without the game running, slot 0 counts as the own side: it gets 95 here where it got 15
    // above, although mp_own_slot is still 3.
    in_game = 0;  // a dedicated server
    chat_add_line(0, 0, "server");
    chat_add_line(0, 5, "player");
    EXPECT_EQ(colour_of(3), 95);
    EXPECT_EQ(colour_of(4), 15);
    // An empty text adds nothing; the single-player program keeps nothing.
    chat_add_line(0, 5, "");
    chat_add_line(0, 5, nullptr);
    multiplayer_program = false;
    chat_add_line(0, 5, "lost");
    EXPECT_EQ(chat_count, 5);
}

TEST_F(ChatLog, TheViewFollowsTheNewestLinesUnlessHeldAndStaysInRange) {
    for (int i = 0; i < 5; ++i) chat_add_line(0, 0, "x");
    // Five lines fit into twelve rows, so the largest offset is 0 and a page down cannot move the
    // view.
    chat_scroll(5);
    EXPECT_EQ(chat_scroll_offset, 0);
    bool up = true, down = true;
    int lines = 0, unread = 0;
    chat_scroll_state(up, down, lines, unread, 12);
    EXPECT_FALSE(up);
    EXPECT_FALSE(down);
    EXPECT_EQ(lines, 5);
    EXPECT_EQ(unread, 5);
    for (int i = 0; i < 25; ++i) chat_add_line(0, 0, ("line " + std::to_string(i)).c_str());
    EXPECT_EQ(chat_scroll_offset, 30 - 12);
    struct scroll_case {
        int how, offset;
    };
    // Each case starts from the offset the one before left, at first 18: to the top 0, a line up
    // stays 0, a line down 1, a page down 13, the next page stops at 18 instead of 25, a page up
    // 6, to the end 18, a line down stays 18.
    for (const scroll_case c : {scroll_case{0, 0}, {1, 0}, {4, 1}, {5, 13}, {5, 18}, {2, 6}, {3, 18}, {4, 18}}) {
        chat_scroll(c.how);
        EXPECT_EQ(chat_scroll_offset, c.offset) << "how " << c.how;
    }
    // Held by the open chat log: a new line keeps the view.
    chat_scroll(0);
    chat_scroll_hold = 1;
    chat_add_line(0, 0, "new");
    EXPECT_EQ(chat_scroll_offset, 0);
    chat_scroll_state(up, down, lines, unread, 12);
    EXPECT_FALSE(up);
    EXPECT_TRUE(down);
    // 6 deletes the oldest line.
    chat_scroll(6);
    EXPECT_EQ(chat_count, 30);
    EXPECT_STREQ(chat_log_line(0, 6), "x");
}

TEST_F(ChatLog, RowsReadTheirColumnsAndClearTheirUnreadMark) {
    // 400 days after the start of 1970 is early February 1971, far enough from the year's ends
    // that no time zone changes the year.
    chat_add_line(86400 * 400, 3, "hello");
    ASSERT_EQ(chat_unread, 1);
    const char* when = chat_log_line(0, 0);
    ASSERT_NE(when, nullptr);
    EXPECT_EQ(std::string(when).back(), '\n');
    EXPECT_NE(std::string(when).find("1971"), std::string::npos);
    EXPECT_EQ(chat_unread, 0);
    EXPECT_STREQ(chat_log_line(0, 4), "");
    EXPECT_STREQ(chat_log_line(0, 6), "hello");
    EXPECT_EQ(chat_log_line(1, 6), nullptr);
    EXPECT_EQ(chat_log_line(-1, 6), nullptr);
    EXPECT_EQ(chat_unread, 0);  // a line is counted unread once
}

TEST_F(ChatLog, ALongConversationKeepsToTheBound) {
    const std::string text(200, 'a');
    for (int i = 0; i < 500; ++i) chat_add_line(0, 0, text.c_str());
    EXPECT_LE(chat_bytes, chat_bytes_limit);
    // Staying within 300 bytes of the limit shows that old lines go only as far as needed to fit a
    // new 200-letter one.
    EXPECT_GT(chat_bytes, chat_bytes_limit - 300);
    EXPECT_LT(chat_count, 100);
    chat_delete_all();
    EXPECT_EQ(chat_bytes, 0);
    EXPECT_EQ(chat_count, 0);
    EXPECT_EQ(chat_unread, 0);
}

TEST_F(ChatLog, TheFileLineMarksOwnLinesAndDropsControlBytes) {
    qvtest::TempDir dir;
    const std::string path = (dir.path() / "chat.log").string();
    chat_log = std::fopen(path.c_str(), "w");
    ASSERT_NE(chat_log, nullptr);
    chat_add_line(0, 3, "mine");
    // The newline inside the text must go as well as the escape byte, or one message would take
    // two lines in the file.
    chat_add_line(0, 5, "the\x1b" "irs\n");
    std::fclose(chat_log);
    // Closing writes out the buffered lines before the file is read; the null keeps TearDown from
    // closing the stream twice.
    chat_log = nullptr;
    const std::string file = qvtest::read_file(path);
    // "time race name" then ">" for the own line, " " for another's.
    const size_t first = file.find('\n');
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(file.substr(0, first).find(">mine"), std::string::npos) << file;
    EXPECT_NE(file.find(" theirs\n", first), std::string::npos) << file;
    EXPECT_STREQ(chat_log_line(1, 6), "theirs");
}

}  // namespace
