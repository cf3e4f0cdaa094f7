// The crew radio on a new game of the demo carrier: posting by channel and
// speaker, display times, prompt insertion, phases, retirement into the
// recent texts and the player log, the answers, slots and pilot chatter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/support/demo_game_fixture.h"
#include "tests/support/demo_tables.h"
#include "tests/support/recording_gfx.h"
#include "tests/support/test_support.h"
#include "world/world.h"

namespace {

// The player's craft as the hook in SetUp reports it. It stands at namespace scope because the
// hook's lambda captures nothing, and a test may set it to null to leave the player without a
// craft.
dynamic* radio_player = nullptr;

// The tests share one numbering: channel 0 is general, 1 to 8 are the officers, and pilot p speaks
// as 9 + p. Queues are numbered alike up to 8, but a pilot's queue is 9 plus the index of his
// fighter, not of the pilot.
class Radio : public qvtest::DemoGameFixture<::testing::Test> {
protected:
    void SetUp() override {
        start_demo_game();
        // A fatal assertion inside a helper returns only from that helper, so the failure has to
        // be looked for here before the craft records and crew are touched.
        if (HasFatalFailure()) return;
        craft_records[0].kind_carrier = 1;
        radio_player = &craft_records[0];
        // The hook reads radio_player at each call, so a test that changes the pointer changes the
        // player's craft without installing the hook again.
        dynamics_import.player_craft = [] { return radio_player; };
        for (int slot = 1; slot <= 8; ++slot) on_station(slot);
        radio_messages_reset();
        radio_hooks = {};
        comm_delay = 5;
        comm_lines = comm_icons = 8;
        in_game = 1;
        console_mode = 0;
    }
    // The messages go first, while the game they were posted in still exists; the hook and its
    // pointer are cleared before the game ends.
    void TearDown() override {
        radio_messages_reset();
        radio_hooks = {};
        dynamics_import.player_craft = nullptr;
        radio_player = nullptr;
        end_demo_game();
        qvtest::demo_tables_reset();
        program_mode_reset();
    }
    // Makes a person able to speak as an officer: active, on station and not gagged. Posting drops
    // or only logs an officer's message when one of the last two is missing, so the posting tests
    // start from this state.
    void on_station(int slot) {
        PERSON_CLASS* p = state->person(slot);
        ASSERT_NE(p, nullptr) << slot;
        p->state = int16_t(p->state | person_active);
        p->duty = duty_code::on_station;
        p->gagged = 0;
    }
    // Collects the texts of queue n by following the next links from its head, so the order of the
    // result is the order in which the messages will be shown. An empty queue gives an empty list.
    static std::vector<std::string> queue(int n) {
        std::vector<std::string> out;
        for (radio_message* m = radio_queues[size_t(n)]; m; m = m->next) out.push_back(m->text);
        return out;
    }
    // Each draw call advances the radio by one frame, so phases and display times can be stepped
    // with an empty rectangle and no renderer.
    static void frames(int n) {
        for (int i = 0; i < n; ++i) radio_messages_draw(0, 0, 0, 0);
    }
    // Posts without voices in colour 15. A message with ms 0 and a nonzero prompt waits for an
    // answer; with ms 0 and no prompt it leaves by itself.
    static void post(int channel, const char* text, int ms = 500, int prompt = 0) {
        radio_message_post(channel, text, nullptr, nullptr, ms, 15, prompt);
    }
};

TEST_F(Radio, PostingByChannelAndSpeaker) {
    struct row {
        const char* what;
        int channel;
        void (*setup)(GAMER_CLASS&);
        int queue;  // -1: nothing queued
        int16_t flags;
    };
    // Channel 12 is pilot 3, since 12 = 9 + 3. With his location set to 0 he is in no fighter, so
    // his message falls back to queue 0 with no flags, as does the one from id 40.
    const row rows[] = {
        {"general", 0, nullptr, 0, 0},
        {"officer on station", 3, nullptr, 3, radio_for_officer},
        {"officer off station", 3, [](GAMER_CLASS& g) { g.person(3)->duty = 0; }, -1, 0},
        {"officer gagged: log only", 3, [](GAMER_CLASS& g) { g.person(3)->gagged = 1; }, -1, 0},
        {"another career", 3, [](GAMER_CLASS& g) { g.career = 1; }, -1, 0},
        {"not in the carrier: log only", 3, [](GAMER_CLASS&) { craft_records[0].kind_carrier = 0; }, -1, 0},
        {"pilot not aboard a fighter", 12, [](GAMER_CLASS& g) { g.pilot(3)->location_id = 0; }, 0, 0},
        {"an id above the pilots", 40, nullptr, 0, 0},
        {"no player object", 0, [](GAMER_CLASS&) { gamer = nullptr; }, -1, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        radio_messages_reset();
        if (r.setup) r.setup(*state);
        post(r.channel, "SAID");
        // Every queue is checked, not just the expected one, so a message that is also put on a
        // second channel fails the row. For an empty queue the current message and the head must
        // both be null.
        for (int n = 0; n < radio_channel_count; ++n) {
            const bool here = n == r.queue;
            EXPECT_EQ(queue(n).size(), here ? 1u : 0u) << n;
            EXPECT_EQ(radio_current[size_t(n)] == radio_queues[size_t(n)], true) << n;
        }
        // The size check above does not stop the test, so the head is tested for null before its
        // fields are read.
        if (r.queue >= 0 && radio_queues[size_t(r.queue)]) {
            EXPECT_EQ(radio_queues[size_t(r.queue)]->flags, r.flags);
            EXPECT_EQ(radio_queues[size_t(r.queue)]->channel, r.channel);
        }
        // Undoes what the setups change before the next row. The fixture's state still owns the
        // game after a row has set gamer to null, so the pointer can be restored from it.
        gamer = state.get();
        state->career = 0;
        state->person(3)->duty = duty_code::on_station;
        state->person(3)->gagged = 0;
        craft_records[0].kind_carrier = 1;
    }
}

TEST_F(Radio, APilotAboardAFighterSpeaksOnItsChannel) {
    int fighter = -1, pilot = -1;
    // Finds the first fighter with one of pilots 0 to 7 assigned to it. Both indices stay at -1 if
    // there is none, which the assertion after the loop catches.
    for (int f = 0; f < 16 && fighter < 0; ++f) {
        const int p = state->find_fc_pilot(f);
        if (p >= 0 && p < 8) fighter = f, pilot = p;
    }
    ASSERT_GE(fighter, 0);
    // Location 59 + f means aboard fighter f. Its craft record is f + 1, so this is the same rule
    // as 58 plus the craft slot: fighter 0 is slot 1 and location 59.
    state->pilot(pilot)->location_id = int16_t(59 + fighter);
    post(9 + pilot, "INBOUND");
    // The queue follows the craft while the record's channel follows the speaker. With fighter 2
    // and pilot 5, channel 14 would be queued on 11 and still carry 14.
    ASSERT_EQ(queue(9 + fighter), std::vector<std::string>{"INBOUND"});
    EXPECT_EQ(radio_queues[size_t(9 + fighter)]->flags, radio_for_pilot);
    EXPECT_EQ(radio_queues[size_t(9 + fighter)]->channel, 9 + pilot);  // keeps its speaker
}

TEST_F(Radio, TheRecordKeepsCleanTextsAndWavVoices) {
    const std::string long_voice(40, 'V');
    // The text holds a control character and a newline, and both must be gone from the record. The
    // space after \x01 also ends the hex escape, so that no letter of the text is read as part of
    // it.
    radio_message_post(0, "LINE\x01 ONE\n", "BEEP07", long_voice.c_str(), 1000, 0x10F, 4);
    const radio_message* m = radio_queues[0];
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->text, "LINE ONE");
    EXPECT_EQ(m->voice[0], "BEEP07.WAV");
    EXPECT_EQ(m->voice[1], "");  // 40 characters: dropped
    EXPECT_EQ(m->duration_ms, 6750);  // (1000 + 125) x (5 + 1)
    EXPECT_EQ(m->phase, 4);
    EXPECT_EQ(m->colour, 0x10F);
    EXPECT_EQ(m->prompt, 4);
    EXPECT_EQ(m->line_slot, -1);
    // A display time of 0 stays 0 and does not get the 125 ms and the delay factor, which would
    // make it 750. That zero is what marks a message as having no time of its own. The voice's
    // extension is replaced by .WAV.
    radio_message_post(0, "X", "ZRV81.OGG", nullptr, 0, 15, 0);
    EXPECT_EQ(radio_queues[0]->next->voice[0], "ZRV81.WAV");
    EXPECT_EQ(radio_queues[0]->next->duration_ms, 0);
}

TEST_F(Radio, AWaitingPromptIsShownNext) {
    struct row {
        const char* what;
        std::vector<std::pair<int, const char*>> before;
        std::vector<std::string> queued;
    };
    // A waiting prompt goes after the head and the run of messages from the head's speaker that
    // directly follows it. In the second row LATER has the same speaker as HEAD, but OTHER breaks
    // the run, so ASK goes before OTHER.
    const row rows[] = {
        {"behind the head's own speaker",
         {{0, "HEAD"}, {0, "SAME SPEAKER"}, {17, "OTHER A"}, {20, "OTHER B"}},
         {"HEAD", "SAME SPEAKER", "ASK", "OTHER A", "OTHER B"}},
        {"another speaker follows the head", {{0, "HEAD"}, {17, "OTHER"}, {0, "LATER"}}, {"HEAD", "ASK", "OTHER", "LATER"}},
        {"an empty queue", {}, {"ASK"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        radio_messages_reset();
        for (const auto& [channel, text] : r.before) post(channel, text);
        post(0, "ASK", 0, 3);
        EXPECT_EQ(queue(0), r.queued);
        // The insertion must not displace the message being shown: the current one is still the
        // head, which is ASK itself only when the queue was empty.
        EXPECT_EQ(radio_current[0], radio_queues[0]);
    }
    // A prompt with a display time, or a waiting one on another channel, is
    // appended.
    radio_messages_reset();
    post(0, "HEAD");
    post(17, "OTHER");
    post(0, "TIMED ASK", 500, 3);
    EXPECT_EQ(queue(0), (std::vector<std::string>{"HEAD", "OTHER", "TIMED ASK"}));
    post(4, "FIRST");
    post(4, "ASK", 0, 3);
    EXPECT_EQ(queue(4), (std::vector<std::string>{"FIRST", "ASK"}));
}

TEST_F(Radio, PhasesDisplayTimeAndRetirement) {
    post(0, "TIMED", 1000);
    frames(4);  // phases 4..1
    ASSERT_EQ(radio_queues[0]->phase, 0);
    int shown = 0;
    // Counts the frames spent in phase 0. After 67 frames 50 ms of the 6750 are left, the 68th
    // uses them up and the 69th moves the message on to phase -1.
    while (radio_queues[0] && radio_queues[0]->phase == 0) {
        frames(1);
        ++shown;
    }
    EXPECT_EQ(shown, 69);  // 6750 ms at 100 ms a frame, then the frame that ends it
    EXPECT_TRUE(radio_recent.empty());
    // The loop ended with the phase at -1, so five more frames reach -6 with the record still
    // queued. The sixth removes it, and only then is its text added to the recent ones.
    frames(5);  // -1 .. -6
    ASSERT_NE(radio_queues[0], nullptr);
    frames(1);
    EXPECT_EQ(radio_queues[0], nullptr);
    EXPECT_EQ(radio_recent, std::vector<std::string>{"TIMED"});
    // Without a display time and a prompt it leaves at once.
    post(0, "BRIEF", 0);
    // Four frames bring the phase from 4 to 0 and the fifth finds nothing to wait for. The
    // duration is then -1 instead of 0, and no prompt is announced.
    frames(5);
    EXPECT_EQ(radio_queues[0]->duration_ms, -1);
    EXPECT_EQ(radio_prompt, 0);
}

TEST_F(Radio, TheSixteenthRetiredTextPushesOutTheOldest) {
    for (int i = 1; i <= 16; ++i) {
        // With no display time, twelve frames are enough for a text's whole life: four to reach
        // phase 0, the leaving phases -1 to -6 and the removal. Each text is therefore retired
        // before the next is posted.
        post(0, ("SAID " + std::to_string(i)).c_str(), 0);
        frames(12);
    }
    // Fifteen texts are kept. The sixteenth drops SAID 1, which leaves SAID 2 to SAID 16, oldest
    // first.
    ASSERT_EQ(radio_recent.size(), 15u);
    EXPECT_EQ(radio_recent.front(), "SAID 2");
    EXPECT_EQ(radio_recent.back(), "SAID 16");
}

TEST_F(Radio, PromptsWaitAndAreEndedOrCancelled) {
    struct row {
        const char* what;
        void (*answer)();
        int frames_to_leave;
    };
    const row rows[] = {
        {"end", radio_message_end, 7},  // shown one more frame, then -1 .. -6
        {"cancel", radio_message_release, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        radio_messages_reset();
        post(0, "QUIT?", 0, 1);
        post(0, "AFTER", 500);
        // Four frames bring the prompt to phase 0 and the fifth makes it the active one in
        // radio_prompt. Answering earlier would not test an open prompt.
        frames(5);
        ASSERT_EQ(radio_prompt, 1);
        frames(20);
        EXPECT_EQ(radio_prompt, 1);  // it waits
        EXPECT_TRUE(radio_modal_message());
        r.answer();
        EXPECT_EQ(radio_prompt, 0);
        // Stops one frame short of the expected departure to show that the prompt is still the
        // head, then draws the last one. For the cancel row this is zero frames, so the next frame
        // alone removes it.
        frames(r.frames_to_leave - 1);
        EXPECT_EQ(radio_queues[0]->text, "QUIT?");
        frames(1);
        EXPECT_EQ(radio_queues[0]->text, "AFTER");
        // A cancelled prompt is recorded among the recent texts just like one that was ended.
        EXPECT_EQ(radio_recent, std::vector<std::string>{"QUIT?"});
    }
}

TEST_F(Radio, GeneralMessagesWaitForTheWorldView) {
    static bool view = false;
    radio_hooks.world_view = [] { return view; };
    post(0, "GENERAL");
    post(5, "OFFICER");
    // In three frames the officer's message goes from phase 4 to 1, while the general one is held
    // at 4 and loses none of its opening phases.
    frames(3);
    EXPECT_EQ(radio_queues[0]->phase, 4);
    EXPECT_EQ(radio_queues[5]->phase, 1);
    view = true;
    frames(1);
    EXPECT_EQ(radio_queues[0]->phase, 3);
    // A transition holds every channel.
    radio_hooks.transition_running = [] { return true; };
    frames(3);
    EXPECT_EQ(radio_queues[0]->phase, 3);
}

TEST_F(Radio, LinesAndPortraitSlotsAreSharedByAllChannels) {
    comm_lines = 2;
    post(0, "A", 0, 5);  // a waiting prompt is drawn whatever the power
    post(1, "B", 0, 5);
    post(2, "C", 0, 5);
    // Five frames bring the three prompts to phase 0. With two lines, channels 0 and 1 get slots 0
    // and 1, and channel 2 gets 2, a slot equal to the limit, which means that it has none.
    for (int i = 0; i < 5; ++i) radio_messages_draw(0, 639, 0, 24);
    ASSERT_EQ(radio_prompt, 5);
    EXPECT_EQ(radio_queues[0]->line_slot, 0);
    EXPECT_EQ(radio_queues[1]->line_slot, 1);
    EXPECT_EQ(radio_queues[2]->line_slot, 2);  // none free: not drawn
    // The prompt takes its portrait box from the frame after it asked,
    // the officers theirs from the frame it did; the third has none free.
    comm_icons = 2;
    // The limit works alike for portrait boxes: an icon slot equal to comm_icons, here 2, means no
    // box, so code that draws must compare the slot with the limit first.
    radio_messages_draw(0, 639, 0, 24);
    EXPECT_EQ(radio_queues[1]->icon_slot, 0);
    EXPECT_EQ(radio_queues[2]->icon_slot, 1);
    EXPECT_EQ(radio_queues[0]->icon_slot, 2);
    radio_message_release();
    frames(1);
    radio_messages_draw(0, 639, 0, 24);
    post(3, "D", 0, 5);
    for (int i = 0; i < 5; ++i) radio_messages_draw(0, 639, 0, 24);
    EXPECT_EQ(radio_queues[3]->line_slot, 0);  // the smallest freed slot
}

TEST_F(Radio, TheStripShowsLinesPromptsAndMalfunction) {
    // The scene hooks keep the addresses of these two, so they are static and outlive the test
    // body.
    static int strip_w = 640, strip_h = 480;
    scene_host_hooks = {};
    scene_host_hooks.screen_width = &strip_w;
    scene_host_hooks.screen_height = &strip_h;
    RecordingGfx rec;
    Gfx* saved = gfx;
    gfx = &rec;
    g2d_set_clip(0, 0, 639, 479);
    msgtree_free();
    msgtree_read_buffer("MALFUNCTION \"COMMS DOWN\"\n");
    // Returns one entry for each time the text was drawn since the recording was last cleared, in
    // drawing order; an empty result means it was not drawn at all.
    auto shown = [&](const std::string& text) {
        std::vector<std::pair<int, int>> at;  // y, background
        for (const auto& t : rec.texts)
            if (t.text == text) at.emplace_back(t.y, t.background);
        return at;
    };
    // Clears the recording first, so that what a check sees comes from the latest batch of frames
    // only.
    auto strip = [&](int n) {
        rec.texts.clear();
        for (int i = 0; i < n; ++i) radio_messages_draw(0, 639, 0, 24);
    };
    // The carrier's reactor is off: no power for the radio. The panel says
    // so and a timed message is not shown, while a waiting prompt is, on its
    // box.
    post(0, "NOTICE", 1000);
    strip(5);
    EXPECT_FALSE(shown("COMMS DOWN").empty());
    EXPECT_TRUE(shown("NOTICE").empty());
    radio_messages_reset();
    post(0, "ABANDON?", 0, 5);
    strip(5);
    // A separate frame, because the first five include those before the prompt became active, when
    // the malfunction text may still be drawn. This recording holds only a frame with the prompt
    // open.
    strip(1);
    ASSERT_FALSE(shown("ABANDON?").empty());
    EXPECT_NE(shown("ABANDON?").back().second, 0);
    EXPECT_TRUE(shown("COMMS DOWN").empty());  // an active prompt hides it
    // Without a craft there is power: the head of the queue shows, the next
    // waits behind it, and an officer speaks only to the log (no carrier).
    radio_messages_reset();
    // Without a craft the radio counts as powered, but the player is also in no carrier. General
    // messages are therefore shown, while an officer's is not queued.
    dynamics_import.player_craft = nullptr;
    post(0, "FIRST", 1000);
    post(17, "SECOND", 1000);
    post(3, "THIRD", 1000);  // the player has no carrier: log only
    strip(5);
    const auto first = shown("FIRST"), second = shown("SECOND");
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(second.empty());  // the same queue: after the first
    EXPECT_TRUE(shown("THIRD").empty());
    radio_message_post(5, "OFFICER", nullptr, nullptr, 1000, 15, 0);
    EXPECT_TRUE(radio_queues[5] == nullptr);  // not in the carrier: log only
    // The recorder and the sizes belong to this test, so the global pointer and hooks must let go
    // of them before it returns.
    gfx = saved;
    scene_host_hooks = {};
    msgtree_free();
}

TEST_F(Radio, PilotChatterOnlyFromFightersInPlay) {
    // From here on the messages are caught in radio_posts, where their channel, text, voice and
    // lifetime can be read without stepping the queues.
    radio_recording = true;
    msgtree_free();
    msgtree_read_buffer("PILOT_MSG12A TALLY\nPILOT_MSG12B TALLY TWO\n");
    // Fighters have craft slots 1 to 16, so 0 and 17 lie just outside. The result tells whether
    // the slot is a fighter's, not whether anything was said: a fighter that is not in play gives
    // true and stays quiet.
    EXPECT_FALSE(pilot_radio_message(0, "12,2"));
    EXPECT_FALSE(pilot_radio_message(17, "12,2"));
    EXPECT_TRUE(pilot_radio_message(1, "12,2"));  // not in play: quiet
    EXPECT_TRUE(radio_posts.empty());
    int fighter = -1, pilot = -1;
    for (int f = 0; f < 16 && fighter < 0; ++f) {
        const int p = state->find_fc_pilot(f);
        if (p >= 1 && p < 8) fighter = f, pilot = p;
    }
    ASSERT_GE(fighter, 0);
    craft_records[size_t(fighter + 1)].slot_state = slot_in_space;
    state->pilot(pilot)->location_id = int16_t(59 + fighter);
    state->pilot(pilot)->health = 80;
    // The text is a message number and a count of variants: "12,2" picks from PILOT_MSG12A and
    // PILOT_MSG12B. A zero number, a zero count or a missing count says nothing, yet the result is
    // still true.
    for (const char* bad : {"0,2", "12,0", "12"}) {
        EXPECT_TRUE(pilot_radio_message(fighter + 1, bad));
        EXPECT_TRUE(radio_posts.empty()) << bad;
    }
    // The pilot or the copilot speaks, each in his own voice.
    const int copilot = state->find_fc_copilot(fighter);
    std::vector<int> speakers = {pilot};
    if (copilot >= 1 && copilot < 8) {
        state->pilot(copilot)->location_id = int16_t(59 + fighter);
        state->pilot(copilot)->health = 80;
        speakers.push_back(copilot);
    }
    // Speaker and variant may differ from call to call, so each of the eight posts is checked
    // against the permitted ones, without requiring that all of them turn up.
    for (int i = 0; i < 8; ++i) {
        radio_posts.clear();
        ASSERT_TRUE(pilot_radio_message(fighter + 1, "12,2"));
        ASSERT_EQ(radio_posts.size(), 1u);
        const radio_post& p = radio_posts[0];
        const int speaker = p.channel - 9;
        EXPECT_NE(std::find(speakers.begin(), speakers.end(), speaker), speakers.end()) << speaker;
        EXPECT_TRUE(p.text == "TALLY" || p.text == "TALLY TWO") << p.text;
        const char letter = p.text == "TALLY" ? 'A' : 'B';
        // The voice must match both choices: the variant's letter and the speaker's own code.
        // TALLY gives ZRV12A, then the code, then .WAV.
        EXPECT_EQ(p.voice, std::string("ZRV12") + letter + pilot_voice_code(speaker) + ".WAV");
        EXPECT_EQ(p.lifetime_ms, 500);
    }
    radio_posts.clear();
    // Everyone who may speak has to be gagged, or the other one could still answer.
    for (int s : speakers) state->pilot(s)->gagged = 1;
    EXPECT_TRUE(pilot_radio_message(fighter + 1, "12,2"));
    EXPECT_TRUE(radio_posts.empty());
    msgtree_free();
}

TEST_F(Radio, MarineChatterSpeaksFromTheCrewAboard) {
    radio_recording = true;
    msgtree_free();
    // Marine numbers are padded to three digits, in the key as in the voice file: "12,1" looks up
    // MARINE_MSG012A, where a pilot's 12 is written without padding.
    msgtree_read_buffer("MARINE_MSG012A UNDER FIRE\n");
    const int shuttle = 17;
    craft_records[shuttle].slot_state = slot_in_space;
    PERSON_CLASS* medic = state->person(57);
    ASSERT_NE(medic, nullptr);
    medic->state = int16_t(medic->state | person_active);
    medic->duty = int16_t(duty_code::shuttle_crew_first);
    medic->location_id = int16_t(58 + shuttle);
    struct row {
        const char* what;
        int slot;
        const char* text;
        bool spoken;
    };
    // Unlike the pilots' function, this one returns true only when something was posted, so bad
    // text gives false as well. The last two rows check that the slot is bounded at both ends
    // before a craft record is read.
    const row rows[] = {
        {"a medic aboard the shuttle", shuttle, "12,1", true},
        {"a fighter's slot", 5, "12,1", false},
        {"no variants", shuttle, "12,0", false},
        {"no number", shuttle, "0,1", false},
        {"no comma", shuttle, "12", false},
        {"past the craft records", 300, "12,1", false},
        {"a negative slot", -4, "12,1", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        radio_posts.clear();
        EXPECT_EQ(marine_radio_message(r.slot, r.text), r.spoken);
        ASSERT_EQ(radio_posts.size(), r.spoken ? 1u : 0u);
        if (!r.spoken) continue;
        EXPECT_EQ(radio_posts[0].channel, 57);
        EXPECT_EQ(radio_posts[0].text, "UNDER FIRE");
        EXPECT_EQ(radio_posts[0].voice, "ZRV012AMP.WAV");
    }
    // A crew member ashore does not speak for the shuttle.
    medic->location_id = 0;
    radio_posts.clear();
    EXPECT_FALSE(marine_radio_message(shuttle, "12,1"));
    EXPECT_TRUE(radio_posts.empty());
    msgtree_free();
}

TEST_F(Radio, ThePortraitPanelDrawsTheLinesItsPersonHasBottomToTop) {
    static int panel_w = 640, panel_h = 480;
    scene_host_hooks = {};
    scene_host_hooks.screen_width = &panel_w;
    scene_host_hooks.screen_height = &panel_h;
    RecordingGfx rec;
    Gfx* saved = gfx;
    gfx = &rec;
    g2d_set_clip(0, 0, 639, 479);
    for (int id : {0, 1, 9}) {
        PERSON_CLASS* p = state->person(id);
        p->state = int16_t(p->state | person_active);
        p->health = 80;
        p->fatigue = 30;
        p->hunger_minutes = 240;  // 50 %
        p->skill = 20;
    }
    auto* pilot = dynamic_cast<PILOT_CLASS*>(state->person(9));
    ASSERT_NE(pilot, nullptr);
    pilot->combat_kills = 12;
    pilot->combat_missions = 3;
    state->points = 12345;
    radio_player->air = 90000;  // 1:30 of the 30 minutes a person starts with
    // Taken while the career is still the starting one, because a row below changes it for a
    // while; the name check at the end uses this title.
    const std::string rank = player_rank_title();

    struct row {
        const char* what;
        int id, flags;
        void (*setup)(GAMER_CLASS&);
        std::vector<std::string> labels;   // bottom to top
        std::vector<std::string> numbers;  // texts beside the gauges
    };
    const row rows[] = {
        {"an officer", 1, 0, nullptr, {"FF", "LF", "HF"}, {"30", "80%", "50"}},
        {"training, numbers hidden", 1, crew_panel_training | crew_panel_no_numbers, nullptr,
         {"AI", "FF", "LF", "HF"}, {}},
        {"a pilot's record", 9, crew_panel_no_numbers, nullptr, {"CK", "CM", "BA", "DF", "FF", "LF", "HF"}, {}},
        {"the player: points and air", 0, crew_panel_points | crew_panel_no_numbers, nullptr,
         {"EP", "FF", "LF", "HF", "O"}, {"12345", "01:30"}},
        {"the player as a marine: own kills", 0, crew_panel_no_numbers, [](GAMER_CLASS& g) { g.career = 3; },
         {"CK", "FF", "LF", "HF", "O"}, {"01:30"}},
        {"the player without a body", 0, crew_panel_no_numbers, [](GAMER_CLASS&) { radio_player = nullptr; },
         {"FF", "LF", "HF"}, {}},
        {"an inactive person: nothing", 1, -1, [](GAMER_CLASS& g) { g.person(1)->state = 0; }, {}, {}},
    };
    // The rows share the recorder and the game, so each starts with an empty recording and ends by
    // restoring the career, person 1 and the player's body.
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        rec.texts.clear();
        if (r.setup) r.setup(*state);
        crew_portrait_draw(r.id, 1, 0, 100, 200, 64, 12, r.flags, 14);
        std::vector<std::string> labels;
        std::vector<int> ys;
        for (const auto& t : rec.texts)
            if (t.x == 100 + 60) {  // not the shadow one pixel off
                labels.push_back(t.text);
                ys.push_back(t.y);
            }
        EXPECT_EQ(labels, r.labels);
        // The panel is at y 200 and its lines are 12 high, stacked upwards from 98 below the top:
        // the first label is at 286, the second at 274.
        for (size_t i = 0; i < ys.size(); ++i) EXPECT_EQ(ys[i], 98 + 200 - 12 - 12 * int(i)) << labels[i];
        for (const std::string& n : r.numbers)
            EXPECT_TRUE(std::any_of(rec.texts.begin(), rec.texts.end(), [&](const auto& t) { return t.text == n; }))
                << n;
        if (!r.labels.empty() && r.labels.back() == "O") {  // "O" with a lowered "2" beside it
            // The last copy: its shadow comes first.
            const auto two = std::find_if(rec.texts.rbegin(), rec.texts.rend(), [](const auto& t) { return t.text == "2"; });
            ASSERT_NE(two, rec.texts.rend());
            EXPECT_EQ(two->x, 160 + 9);
            EXPECT_EQ(two->y, ys.back() + 2);
        }
        // Nothing here resets the flag between rows, so for the inactive person the draw itself
        // must have turned it off again.
        EXPECT_EQ(crew_panel_drawn, !r.labels.empty());
        state->career = 0;
        state->person(1)->state = int16_t(state->person(1)->state | person_active);
        radio_player = &craft_records[0];
    }

    // The name below the portrait: the player's rank and name, or the
    // person's own.
    std::strcpy(state->name, "Vance");
    for (int id : {0, 1}) {
        rec.texts.clear();
        crew_portrait_draw(id, 1, 1, 0, 0, 32, 8, crew_panel_name, 15);
        char own[96];
        const std::string expected = id == 0 ? rank + " Vance" : person_name(own, sizeof own, id);
        const auto name =
            std::find_if(rec.texts.rbegin(), rec.texts.rend(), [&](const auto& t) { return t.text == expected; });
        ASSERT_NE(name, rec.texts.rend()) << id;
        // One column is the width 32 plus 98, so column 1 starts at 130 and the name one pixel
        // further, at 131.
        EXPECT_EQ(name->x, 32 + 98 + 1);  // column 1
        EXPECT_EQ(name->y, 99);
    }
    gfx = saved;
    scene_host_hooks = {};
}

TEST_F(Radio, PortraitsByPersonAndLogScaleFills) {
    struct portrait_row {
        int id;
        const char* file;
    };
    const portrait_row portraits[] = {
        {0, "MCMDR.BMP"},  {1, "OFFICER_CE.BMP"}, {9, "PILOT_SCORPION.BMP"}, {17, "SENGINEER.BMP"},
        {37, "FENGINEER.BMP"}, {57, "MEDIC.BMP"}, {77, "MARINE_INFANTRY.BMP"}, {117, nullptr},
        {157, nullptr},    {236, nullptr},
    };
    // EXPECT_STREQ accepts null pointers, so the rows with nullptr require that the person has no
    // portrait name at all.
    for (const portrait_row& r : portraits) EXPECT_STREQ(crew_panel_portrait_name(r.id), r.file) << r.id;
    state->sex = 1;
    EXPECT_STREQ(crew_panel_portrait_name(0), "FCMDR.BMP");
    player_image_name = "PLAYER_IMG03.BMP";
    EXPECT_STREQ(crew_panel_portrait_name(0), "PLAYER_IMG03.BMP");
    player_image_name.reset();
    state->career = 5;  // a marine corps of the player's own
    EXPECT_STREQ(crew_panel_portrait_name(0), "FCMDR.BMP");

    struct fill_row {
        int value, limit, digits, fill;
    };
    // The fill is the number of digits after the first, as a share of the limit's: 999 has two of
    // four, so 50, and 999999 has five of six, 83 rounded down. Values below 10 give 0, and those
    // at or above the limit stop at 100.
    const fill_row fills[] = {{-5, 10000, 4, 0},  {0, 10000, 4, 0},           {9, 10000, 4, 0},
                              {10, 10000, 4, 25}, {999, 10000, 4, 50},        {1000, 10000, 4, 75},
                              {10000, 10000, 4, 100}, {2000000000, 10000, 4, 100}, {999999, 1000000, 6, 83},
                              {1000000, 1000000, 6, 100}};
    for (const fill_row& f : fills)
        EXPECT_EQ(crew_panel_log_fill(f.value, f.limit, f.digits), f.fill) << f.value;
}

TEST(RadioMemory, AFailedAllocationEndsTheProgram) {
    in_game = 0;  // no command state needed to queue
    radio_fail_allocations = 1;
    // EXPECT_EXIT runs the call in a child process and checks its exit code, so the test program
    // itself survives. The empty pattern accepts whatever the child prints.
    EXPECT_EXIT(radio_message_post(0, "LOST", nullptr, nullptr, 500, 15, 0), testing::ExitedWithCode(10), "");
    multiplayer_program = true;  // a chat line too
    radio_fail_allocations = 1;
    EXPECT_EXIT(chat_add_line(0, 0, "LOST"), testing::ExitedWithCode(10), "");
    radio_messages_reset();
    program_mode_reset();
}

}  // namespace
