// Chat and order entry: the cutting of a sent line, the message line's keys
// and its fit, the recipient kinds and masks with the previous recipient,
// the player menus, the order menu's rows and keys, and the answers to every
// prompt kind, with the pause.
#include "tests/game/keys_fixture.h"


namespace {

using namespace keys_test;

class Chat : public KeysFixture {
protected:
    void SetUp() override {
        KeysFixture::SetUp();
        multiplayer_program = true;
        network_client = 1;
        dedicated_server = 0;
    }
    // Opens the message line and types `text`.
    static void type_line(const std::string& text) {
        chat_input_open(0);
        chat_input_step(0, 0);
        for (char ch : text) chat_input_step(0x39, ch);  // a code, so the step acts
    }
    static void connect(int slot, int number, int race, int caste, int region_id, const char* name) {
        mp_client& c = mp_clients[slot];
        c.session_id = 40 + slot;
        c.player_no = number;
        c.race = uint8_t(race);
        c.caste = uint8_t(caste);
        c.region = int16_t(region_id);
        std::snprintf(c.name, sizeof c.name, "%s", name);
        std::snprintf(c.ship_name, sizeof c.ship_name, "x");
    }
};

TEST(ChatCut, LinesAreCutAtTheLastBlankFrom72DownTo53) {
    const std::string blanks_at_53_110 = [] {
        std::string s(128, 'a');
        for (size_t i = 0; i < s.size(); ++i) s[i] = char('a' + i % 26);
        s[53] = s[110] = ' ';
        return s;
    }();
    const std::string hundred(100, 'b');
    std::string blank_at_40(100, 'c');
    blank_at_40[40] = ' ';  // below 53: cut at 72 without losing it
    struct row {
        std::string text;
        std::vector<std::string> pieces;
    };
    const row rows[] = {
        {std::string(72, 'z'), {std::string(72, 'z')}},
        {hundred, {std::string(72, 'b') + "...", "..." + std::string(28, 'b')}},
        {blanks_at_53_110,
         {blanks_at_53_110.substr(0, 53) + "...", "..." + blanks_at_53_110.substr(54, 56) + "...",
          "..." + blanks_at_53_110.substr(111)}},
        {blank_at_40, {blank_at_40.substr(0, 72) + "...", "..." + blank_at_40.substr(72)}},
        {"", {""}},
    };
    for (const row& r : rows) EXPECT_EQ(chat_cut(r.text), r.pieces) << r.text;
}

TEST_F(Chat, TextEntryKeysAndTheLineLimit) {
    text_entry_key(0, true, 0);
    EXPECT_STREQ(chat_line, "_");
    struct row {
        int code;
        int result;
    };
    for (const row& r : {row{1, 2}, row{28, 1}, row{71, 3}, row{72, 4}, row{73, 5}, row{79, 6}, row{80, 7}, row{81, 8},
                         row{58, 3}, row{83, 0}})
        EXPECT_EQ(text_entry_key('q', false, r.code), r.result) << r.code;
    qvtest::start_log();
    EXPECT_EQ(text_entry_key(0, false, 83), 9);  // Delete only with the program log open
    qvtest::stop_log();
    EXPECT_STREQ(chat_line, "_");  // none of those typed a character
    for (int i = 0; i < 130; ++i) text_entry_key('a' + i % 26, false, 30);
    EXPECT_EQ(chat_length, chat_line_max);
    EXPECT_EQ(std::strlen(chat_line), size_t(chat_line_max + 1));
    EXPECT_EQ(chat_line[chat_line_max], '_');
    text_entry_key(0, false, 14);  // Backspace
    EXPECT_EQ(chat_length, chat_line_max - 1);
    text_entry_key(0x07, false, 30);  // a control character is refused
    text_entry_key(200, false, 30);   // so is anything outside ASCII
    EXPECT_EQ(chat_length, chat_line_max - 1);
    chat_line_full = 1;
    text_entry_key('b', false, 48);
    EXPECT_EQ(chat_length, chat_line_max - 1);
}

TEST_F(Chat, TheMessageLineOpensEditsAndCloses) {
    type_line("hi");
    EXPECT_EQ(chat_state, 2);
    ASSERT_NE(popup_menu_chain, nullptr);
    EXPECT_EQ(title_of(popup_menu_chain), "ENTER MESSAGE. ENTER:SEND ESC:TOGGLE LOG DISPLAY");
    EXPECT_EQ(rows_of(popup_menu_chain).at(0)->text, "hi_");
    // Centred on the screen, without the anchor's triangle.
    EXPECT_LE(std::abs(popup_menu_chain->frame[0] + popup_menu_chain->frame[2] - 640), 1);
    EXPECT_FALSE(popup_menu_chain->anchor_arrow);
    // The frame's code 0 in state 2 changes nothing.
    chat_input_step(0, 0);
    EXPECT_EQ(rows_of(popup_menu_chain).at(0)->text, "hi_");
    // Enter on an empty line keeps it open.
    chat_input_open(0);
    chat_input_step(0, 0);
    chat_input_step(28, 13);
    EXPECT_EQ(chat_state, 2);
    // Esc right after opening toggles the log panel and hides the priority list.
    target_list_timer = 3000;
    chat_input_step(1, 27);
    EXPECT_EQ(chat_state, 0);
    EXPECT_EQ(chat_log_visible, 1);
    EXPECT_EQ(target_list_timer, 0);
    EXPECT_EQ(popup_menu_chain, nullptr);
    // After PageUp, Esc only closes the line; the page up moved the view.
    for (int i = 0; i < 20; ++i) chat_add_line(0, 0, "line");
    ASSERT_EQ(chat_scroll_offset, 8);
    chat_input_open(0);
    chat_input_step(0, 0);
    chat_input_step(73, 0);
    EXPECT_EQ(chat_scroll_hold, 1);
    chat_input_step(1, 27);
    EXPECT_EQ(chat_log_visible, 1);
    EXPECT_EQ(chat_state, 0);
    EXPECT_EQ(chat_scroll_offset, 0);
}

TEST_F(Chat, ALineWiderThanTheScreenRefusesTypingUntilBackspace) {
    // 600 pixels of room on 640; without fonts a character is 8 pixels and a
    // row 12 more: 72 characters and the mark fit.
    type_line(std::string(72, 'w'));
    EXPECT_EQ(chat_line_full, 0);
    EXPECT_EQ(rows_of(popup_menu_chain).at(0)->font, 2);
    chat_input_step(0x39, 'w');  // 73 characters and the mark: too wide
    EXPECT_EQ(chat_line_full, 1);
    EXPECT_EQ(rows_of(popup_menu_chain).at(0)->font, chat_narrow_font);
    chat_input_step(0x39, 'w');
    EXPECT_EQ(chat_length, 73);
    chat_input_step(14, 8);  // Backspace rebuilds the menu and frees room
    EXPECT_EQ(chat_line_full, 0);
    EXPECT_EQ(chat_length, 72);
}

TEST_F(Chat, RecipientKindsMasksAndThePreviousRecipient) {
    // The team's name is its race's and caste's, from the text table: this
    // test's own, whatever an earlier world left in the names.
    msgtree_free();
    msgtree_read_buffer("INFO_R_EMP \"Imperial\"\nINFO_U_SCI \"Scientist\"\n");
    race_names_init();
    caste_names_init();
    craft_record& me = *craft_record_at(0);
    me.race = 2;
    me.caste = 3;
    connect(1, 1, 2, 3, 0, "Ann");  // same team, same region
    connect(2, 5, 2, 4, 0, "Bob");  // same region
    connect(4, 9, 2, 3, 1, "Cy");   // same team, elsewhere
    mp_clients[3].player_no = 3;  // not connected: never a recipient
    struct row {
        int key;  // in the recipient menu
        uint32_t mask;
        const char* previous;
    };
    // Enter before anything was sent goes to all.
    for (const row& r : {row{28, 0x111, "ALL"}, row{19, 0x11, "ALL IN Sol"}, row{20, 0x101, "Imperial / Scientist TEAM"},
                         row{28, 0x101, "Imperial / Scientist TEAM"}, row{30, 0x111, "ALL"}}) {
        SCOPED_TRACE(r.key);
        mp_transmissions.clear();
        type_line("go");
        chat_input_step(28, 13);
        EXPECT_EQ(chat_state, 3);
        chat_input_step(0, 0);
        EXPECT_EQ(chat_state, 4);
        chat_input_step(r.key, 0);
        EXPECT_EQ(chat_state, 0);
        ASSERT_EQ(chat_sent().size(), 1u);
        EXPECT_EQ(chat_sent()[0].text, "go");
        EXPECT_EQ(chat_sent()[0].mask, r.mask);
        EXPECT_STREQ(chat_previous_text, r.previous);
    }
    // A client shows every piece at once and sends it to the server, with
    // certain delivery on channel 126.
    ASSERT_EQ(mp_transmissions.size(), 1u);
    EXPECT_EQ(mp_transmissions[0].slot, 0);
    EXPECT_TRUE(mp_transmissions[0].force);
    EXPECT_EQ(mp_transmissions[0].mode, 0);
    EXPECT_EQ(mp_transmissions[0].channel, 126);
    ASSERT_EQ(chat_count, 5);
    EXPECT_STREQ(chat_log_line(0, 6), "go");
    // The menu offers the previous recipient.
    type_line("x");
    chat_input_step(28, 13);
    chat_input_step(0, 0);
    EXPECT_EQ(rows_of(popup_menu_chain).at(0)->text, "(ENTER) \tPREVIOUS RECIPIENT (ALL)");
    EXPECT_EQ(rows_of(popup_menu_chain).at(4)->text, "(R)\tALL PLAYERS IN SOL");
    EXPECT_EQ(rows_of(popup_menu_chain).at(4)->columns, (lines{"(R)", "ALL PLAYERS IN SOL"}));
    EXPECT_TRUE(rows_of(popup_menu_chain).at(5)->submenu_mark);  // (P) single player @
    chat_input_step(16, 0);  // any other key cancels
    EXPECT_EQ(chat_state, 0);
    EXPECT_EQ(popup_menu_chain, nullptr);
    msgtree_free();
}

TEST_F(Chat, ThePlayerMenusChooseOneOrSeveral) {
    connect(1, 1, 0, 0, 0, "Ann");
    connect(3, 3, 0, 0, 0, "Bob");
    connect(5, 7, 0, 0, 0, "Cy");
    // P: the single-player menu with one row a connected slot.
    type_line("hello");
    chat_input_step(28, 13);
    chat_input_step(0, 0);
    chat_input_step(25, 0);
    EXPECT_EQ(chat_state, 5);
    chat_input_step(0, 0);
    EXPECT_EQ(chat_state, 0);
    popup_menu* m = popup_menu_chain;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(title_of(m), "SELECT PLAYER...");
    EXPECT_TRUE(m->focus);
    ASSERT_EQ(rows_of(m).size(), 3u);
    EXPECT_TRUE(m->key(80));  // Down to Bob, slot 3
    EXPECT_TRUE(m->key(28));  // and Enter
    ASSERT_EQ(chat_sent().size(), 1u);
    EXPECT_EQ(chat_sent()[0].mask, 0x4u);
    EXPECT_EQ(chat_previous_kind, 4);
    EXPECT_EQ(popup_menu_chain, nullptr);
    // M: toggle Ann and Cy, then SEND; a second toggle of Bob takes him out again.
    mp_transmissions.clear();
    type_line("all");
    chat_input_step(28, 13);
    chat_input_step(0, 0);
    chat_input_step(50, 0);
    chat_input_step(0, 0);
    m = popup_menu_chain;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(title_of(m), "SELECT PLAYERS...");
    ASSERT_EQ(rows_of(m).size(), 4u);
    EXPECT_TRUE(rows_of(m).at(1)->toggle);
    // Space flips the toggles: Ann, Bob, Cy, then Bob again.
    for (int move : {80, 80, 80, 72}) {
        m->key(move);
        EXPECT_TRUE(m->key(57));
    }
    EXPECT_EQ(mp_clients[1].chat_recipient, 1);
    EXPECT_EQ(mp_clients[3].chat_recipient, 0);
    EXPECT_EQ(mp_clients[5].chat_recipient, 1);
    EXPECT_EQ(popup_menu_chain, m);  // the menu stays open while toggling
    EXPECT_TRUE(m->key(28));  // Enter on a toggle chooses SEND
    ASSERT_EQ(chat_sent().size(), 1u);
    EXPECT_EQ(chat_sent()[0].mask, 0x41u);
    EXPECT_STREQ(chat_previous_text, "Multiple Recipients");
}

TEST_F(Chat, TheOnlineListClosesOnAKeyAndEscKeepsIt) {
    chat_input_open(1);
    EXPECT_EQ(chat_state, 10);
    EXPECT_TRUE(keys_to_popup_or_chat(0, 0));
    EXPECT_EQ(chat_state, 10);
    EXPECT_TRUE(keys_to_popup_or_chat(16, 'q'));
    EXPECT_EQ(chat_state, 0);
    EXPECT_EQ(online_lists_opened, 2);
    EXPECT_FALSE(keys_to_popup_or_chat(16, 'q'));
    chat_input_open(7);  // other modes nothing
    EXPECT_EQ(chat_state, 0);
}

TEST_F(Chat, TheOnlineListIsAPopupOfTheConnectedPlayers) {
    mp_host_hooks.open_list = main_loop_mp_hooks().open_list;
    connect(32, 32, 0, 0, 0, "Zed");
    chat_input_open(1);
    EXPECT_TRUE(keys_to_popup_or_chat(0, 0));
    popup_menu* m = popup_menu_chain;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(title_of(m), "Online");  // as typed
    ASSERT_EQ(rows_of(m).size(), 1u);
    EXPECT_EQ(rows_of(m)[0]->text.substr(0, 8), "32\t72,32");
    EXPECT_EQ(titles().size(), 1u);  // each step shows the list anew
}

TEST_F(Chat, TheSinglePlayerProgramHasNoRecipientStates) {
    multiplayer_program = false;
    network_client = 0;
    chat_state = 4;
    radio_prompt = 0;
    chat_input_step(30, 0);  // A would choose "all" in a multiplayer game
    EXPECT_TRUE(mp_transmissions.empty());
    EXPECT_EQ(chat_count, 0);
    EXPECT_EQ(chat_state, 4);
}

// ---- the order menu ----

class Orders : public KeysFixture {};

TEST_F(Orders, TheOrderMenuListsTheRowsWithTheDesignatedTarget) {
    craft_record& escort = target(2);
    (void)escort;
    chat_state = 11;
    EXPECT_TRUE(keys_to_popup_or_chat(0, 0));
    EXPECT_EQ(chat_state, 12);
    popup_menu* m = popup_menu_chain;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(title_of(m).rfind("ORDERS TO ", 0), 0u);
    EXPECT_EQ(m->rows[1].kind, popup_menu_item::kind_separator);
    ASSERT_EQ(rows_of(m).size(), 11u);
    EXPECT_EQ(rows_of(m)[3]->text, " F3 \tENGAGE/ATTACK ");
    EXPECT_EQ(rows_of(m)[2]->flags, popup_item_disabled);
    EXPECT_EQ(rows_of(m)[9]->text, " F9\tRESUME WAYPOINTS");
    EXPECT_EQ(rows_of(m)[10]->text, "< >\tCYCLE TARGETS");
    // A disabled row is never current: Down from F1 skips F2 and F3.
    m->focus = true;
    m->choose_value(rows_of(m)[1]->value);
    m->key(80);
    EXPECT_EQ(m->current, rows_of(m)[4]);
    EXPECT_EQ(m->choose_value(rows_of(m)[2]->value), -1);
    // With a designated target its name fills F2 and F3.
    designated_target = head_handle(craft_record_at(5));
    popup_menu_close_all();
    chat_state = 11;
    chat_input_step(0, 0);
    m = popup_menu_chain;
    std::string named = std::string(" F3 \tENGAGE/ATTACK ") + full_name(craft_record_at(5));
    for (char& c : named) c = popup_upper(c);
    EXPECT_EQ(rows_of(m)[3]->text, named);
    EXPECT_EQ(rows_of(m)[3]->flags, 0u);
}

TEST_F(Orders, FunctionKeysGiveTheirOrders) {
    craft_record& me = *craft_record_at(0);
    dynamic* enemy = craft_record_at(5);
    struct row {
        int code;
        int order, state;  // -1: unchanged from the start values 99
        const dynamic* leader;
        const dynamic* target;
    };
    const row rows[] = {
        {59, 3, 7, &me, &me},           // F1: escort me
        {60, 3, 7, enemy, enemy},       // F2: escort the designated target
        {61, 1, 7, nullptr, enemy},     // F3: strike it
        {65, 12, 14, nullptr, nullptr},  // F7: halt
        {67, -1, 6, nullptr, nullptr},   // F9: waypoints
        {68, 99, 99, nullptr, nullptr},  // F10: no order
        {87, 99, 99, nullptr, nullptr},  // F11
        {88, 99, 99, nullptr, nullptr},  // F12
        {159, 99, 99, nullptr, nullptr},  // Shift+F1 closes without an order
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.code);
        craft_record& t = target(2, false);
        t.leader = {};
        t.order = t.state = 99;
        set_target(t, nullptr);
        designated_target = head_handle(enemy);
        number_key_held = 0;
        chat_state = 11;
        chat_input_step(0, 0);
        chat_input_step(r.code, 0);
        EXPECT_EQ(chat_state, 0);
        EXPECT_EQ(popup_menu_chain, nullptr);
        if (r.order >= 0) {
            EXPECT_EQ(int(t.order), r.order);
        }
        EXPECT_EQ(int(t.state), r.state);
        if (r.leader) {
            EXPECT_EQ(t.leader, head_handle(r.leader));
        }
        if (r.target) {
            EXPECT_EQ(t.target, head_handle(r.target));
        }
        EXPECT_EQ(number_key_held, r.code == 159 ? 0 : 1);
    }
    // Without a designated target F2 and F3 give nothing.
    craft_record& t = target(2);
    t.order = t.state = 99;
    designated_target = {};
    for (int code : {60, 61}) {
        chat_state = 11;
        chat_input_step(0, 0);
        chat_input_step(code, 0);
        EXPECT_EQ(int(t.order), 99);
    }
}

TEST_F(Orders, CommaAndPeriodRebuildForTheNextTargetAndOthersGetTheShortMenu) {
    target(2);
    chat_state = 11;
    chat_input_step(0, 0);
    chat_input_step(52, 0);
    EXPECT_EQ(radar_calls, (lines{"cycle 2"}));
    EXPECT_EQ(chat_state, 11);
    // The cycled target (here a craft the player does not lead, not a full object) cannot take orders.
    craft_record& other = target(7, false);
    other.flags &= ~object_is_dynamic;
    chat_input_step(0, 0);
    EXPECT_EQ(chat_state, 13);
    ASSERT_NE(popup_menu_chain, nullptr);
    EXPECT_EQ(title_of(popup_menu_chain).rfind("CANNOT ISSUE ORDERS TO ", 0), 0u);
    EXPECT_EQ(rows_of(popup_menu_chain).size(), 2u);
    chat_input_step(59, 0);  // F1 does nothing here
    EXPECT_EQ(chat_state, 13);
    chat_input_step(51, 0);
    EXPECT_EQ(radar_calls, (lines{"cycle 2", "cycle 1"}));
    EXPECT_EQ(chat_state, 11);
    chat_input_step(0, 0);
    chat_input_step(1, 0);
    EXPECT_EQ(chat_state, 0);
    EXPECT_EQ(popup_menu_chain, nullptr);
    // No target: back to idle.
    craft_record_at(0)->craft_target = {};
    chat_state = 11;
    chat_input_step(0, 0);
    EXPECT_EQ(chat_state, 0);
}

// ---- prompts ----

class Prompts : public KeysFixture {
protected:
    static void post(int kind) {
        radio_message_post(0, "PROMPT", "BEEP12.WAV", nullptr, 0, 271, kind);
        radio_frames(5);  // four phases before it shows, then it asks
        ASSERT_EQ(radio_prompt, kind);
    }
};

TEST_F(Prompts, YesToTheEjectQuestionLetsTheCraftGo) {
    craft_record* carrier = craft_record_at(0);
    ASSERT_EQ(carrier->life, life_active);
    post(8);
    EXPECT_TRUE(keys_to_popup_or_chat(421, 0));
    EXPECT_EQ(radio_prompt, 0);
    // The carrier in space self-destructs.
    EXPECT_NE(carrier->life, life_active);
}

TEST_F(Prompts, AnswersByKindAndKey) {
    craft_record& t = target(2);
    t.life = life_active;
    struct row {
        int kind;
        int code;
        bool dismissed;
        std::vector<std::string> calls;
        int exit_state;
    };
    const row rows[] = {
        {1, 21, true, {}, 2},  // quit: the message runs on, the prompt is answered
        {1, 49, true, {}, 0},
        {1, 30, false, {}, 0},
        {18, 121, true, {}, 3},  // Shift+Y is Y
        {3, 21, true, {}, 0},  // a base is chosen (the real move, no stand-in call)
        {4, 30, true, {}, 0},
        {4, 0, true, {}, 0},
        {6, 21, true, {}, 0},  // delivered: nothing towed, nothing to dock with
        {6, 49, true, {}, 0},
        {6, 30, false, {}, 0},
        {7, 21, true, {}, 0},
        {8, 30, false, {}, 0},  // (Y ejects: the test below)
        {8, 49, true, {}, 0},
        {10, 21, true, {}, 0},
        {11, 0, true, {}, 0},
        {13, 30, true, {}, 0},  // in space any key dismisses
        {14, 49, true, {}, 0},
        {16, 22, true, {}, 0},
        {17, 21, true, {}, 0},  // the jump pad's destination menu (below)
        {5, 21, false, {}, 0},
        {9, 21, false, {}, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << r.kind << " code " << r.code);
        radio_messages_reset();
        standin_reset();
        standin_recording = true;
        loop_exit_state = 0;
        post(r.kind);
        EXPECT_TRUE(keys_to_popup_or_chat(r.code, 0));
        EXPECT_EQ(radio_prompt == 0, r.dismissed);
        radio_frames(8);  // an answered prompt leaves the strip
        EXPECT_EQ(radio_current[0] == nullptr, r.dismissed);
        std::vector<std::string> got;
        for (const std::string& c : calls()) got.push_back(c);
        EXPECT_EQ(got, r.calls);
        EXPECT_EQ(loop_exit_state, r.exit_state);
        if (r.kind == 11) {
            EXPECT_EQ(active_screen, 17);
        }
        if (r.kind == 17) {
            ASSERT_NE(popup_menu_chain, nullptr);
            EXPECT_EQ(popup_menu_chain->handler, menu_portal_destination);
            popup_menu_close_all();
        }
    }
    // The recovery answer without a towed craft of the player's says why.
    world_import.radio_message_post = radio_message_post;
    radio_messages_reset();
    radio_recording = true;
    post(10);
    posts();
    keys_to_popup_or_chat(21, 0);
    EXPECT_EQ(posts(), lines{msgtree_lookup("TRANSIT_RECOVERY_FAILED")});
    world_import.radio_message_post = nullptr;
    // A client's quit ends with exit state 4.
    multiplayer_program = true;
    network_client = 1;
    radio_messages_reset();
    post(18);
    keys_to_popup_or_chat(21, 0);
    EXPECT_EQ(loop_exit_state, 4);
    // The single-player program is no client and keeps `dedicated_server` as
    // it starts, set; its quit still ends a local game.
    multiplayer_program = false;
    network_client = 0;
    dedicated_server = 1;
    loop_exit_state = 0;
    radio_messages_reset();
    post(1);
    keys_to_popup_or_chat(21, 0);
    EXPECT_EQ(loop_exit_state, 2);
}

TEST_F(Prompts, TargetPromptsGoWithTheTargetAndTimedOnesNeverWait) {
    craft_record& t = target(2);
    for (int kind : {6, 7, 10, 14}) {
        SCOPED_TRACE(kind);
        target(2);
        t.life = life_vanished;
        radio_messages_reset();
        post(kind);
        keys_to_popup_or_chat(21, 0);
        EXPECT_EQ(radio_prompt, 0);
        EXPECT_FALSE(craft_record_at(0)->craft_target);
        EXPECT_TRUE(calls().empty());
    }
    // A prompt posted with a display time never waits: it is shown for its
    // time and leaves without an answer.
    radio_messages_reset();
    radio_message_post(0, "NOTICE", nullptr, nullptr, 500, 15, 4);
    for (int frame = 0; frame < 60 && radio_current[0]; ++frame) {
        radio_frames(1);
        ASSERT_EQ(radio_prompt, 0);
        EXPECT_FALSE(keys_to_popup_or_chat(21, 0));
    }
    EXPECT_EQ(radio_current[0], nullptr);
    EXPECT_EQ(radio_recent, std::vector<std::string>{"NOTICE"});
}

TEST_F(Prompts, ThePauseHoldsUntilAKeyAndUsesItUp) {
    static int pumps = 0;
    pumps = 0;
    pause_pump = [] {
        if (++pumps == 3) key_inject(30);
    };
    key_inject(17);  // queued before the pause: dropped
    post(2);
    EXPECT_TRUE(keys_to_popup_or_chat(0, 0));  // the first step shows it
    EXPECT_EQ(pumps, 0);
    EXPECT_EQ(pause_counter, 1);
    EXPECT_TRUE(keys_to_popup_or_chat(0, 0));  // the second pauses
    EXPECT_EQ(pumps, 3);
    EXPECT_EQ(radio_prompt, 0);
    EXPECT_EQ(pause_counter, 0);
    EXPECT_EQ(key_next_code(), 0);  // neither the old key nor the one that ended it is left
}

}  // namespace
