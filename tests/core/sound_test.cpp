// The sound manager and the music over the loopback output: the tests mix
// frames themselves and measure the samples.
#include "core/log.h"
#include "core/sound.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/customized_config.h"
#include "core/random.h"
#include "core/resfs.h"
#include "tests/support/test_support.h"
#include "tests/support/wave.h"

namespace {

struct levels {
    double left = 0, right = 0;
    double both() const { return left + right; }
};

// Objects are only bound and compared: any distinct addresses serve.
int object_storage[4];
dynamic* object(int i) { return reinterpret_cast<dynamic*>(&object_storage[i]); }

// Where the fake world puts each object: object 0 on the right, 1 on the left.
int game_minute = 0;
sound_game_services fake_game{
    nullptr,
    [] { return game_minute; },
    nullptr,
    [](int, dynamic* o, zrVector& position, zrVector&) {
        position = o == object(0) ? zrVector(2, 0, 0) : zrVector(-2, 0, 0);
        return true;
    },
    nullptr,
};

class SoundManager : public ::testing::Test {
protected:
    void SetUp() override {
        platform::set_sound_output(platform::sound_output::loopback);
        dir.write("sounds/BEEP.WAV", qvtest::sine_wave(0.1));
        dir.write("sounds/long.wav", qvtest::sine_wave(2.0));
        dir.write("sounds/MEDIKIT_START.WAV", qvtest::sine_wave(0.05));
        dir.write("sounds/MEDIKIT_MID.WAV", qvtest::sine_wave(1.0, 2));
        dir.write("sounds/V1.WAV", qvtest::sine_wave(0.1));
        dir.write("sounds/V2.WAV", qvtest::sine_wave(0.1));
        dir.write("sounds/broken.wav", "RIFF....WAVE");
        dir.write("qvsetup.ini", "[RESOURCE]\narchive=RESLIB5A.RES\ndirectory=sounds\\\ninclude=*.*\n");
        ASSERT_EQ(resfs_parse_setup("qvsetup.ini"), 0);
        sound_resource_set = resfs_open("RESLIB5A.RES");
        ASSERT_NE(sound_resource_set, 0);
        ASSERT_TRUE(config.build());
        game_minute = 0;
        sound_game = &fake_game;
    }
    void TearDown() override {
        sound_reset();
        sound_game = nullptr;
        sound_resource_set = 0;
        resfs_static_tear_down();
        config.tear_down();
        platform::set_sound_output(platform::sound_output::device);
    }

    // Mixes `frames` frames after `settle` unmeasured ones (changes fade in
    // over one mix) and gives the RMS of each channel.
    levels render(int frames = 4410, int settle = 2205) {
        std::vector<float> out(static_cast<size_t>(frames + settle) * 2);
        EXPECT_TRUE(sound_device->system->render(out.data(), frames + settle));
        levels l;
        for (int i = settle; i < settle + frames; ++i) {
            l.left += out[2 * i] * out[2 * i];
            l.right += out[2 * i + 1] * out[2 * i + 1];
        }
        l.left = std::sqrt(l.left / frames);
        l.right = std::sqrt(l.right / frames);
        return l;
    }
    // One frame of the game: `ms` of sound, then the per-frame update.
    void frame(int ms = 50) {
        render(44100 * ms / 1000, 0);
        sound_update_listener();
    }

    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd{dir.path()};
};

TEST_F(SoundManager, TwoEffectsOfOneFrameTakeSlots7And8AndBothSound) {
    sound_init();
    ASSERT_EQ(sound_effects_enabled, 1);
    EXPECT_EQ(sound_play("long.wav", nullptr, nullptr, -1.0f, 1.0f, 0), 0);
    EXPECT_EQ(sound_play("LONG.WAV", nullptr, nullptr, 1.0f, 1.0f, 0), 0);
    sound_channel* slots = sound_manager->slots;
    EXPECT_EQ(slots[7].playing, 1);
    EXPECT_EQ(slots[8].playing, 1);
    EXPECT_EQ(slots[7].buffer, slots[8].buffer);  // one buffer per sample
    EXPECT_EQ(sound_manager->loaded.size(), 1u);
    levels l = render();
    EXPECT_GT(l.left, 0.1);
    EXPECT_GT(l.right, 0.1);
    // A sample that is not in the set plays nothing and takes no slot.
    EXPECT_EQ(sound_play("MISSING.WAV", nullptr, nullptr, 0, 1, 0), 0);
    EXPECT_EQ(sound_play("broken.wav", nullptr, nullptr, 0, 1, 0), 0);
    EXPECT_EQ(slots[9].playing, 0);
    EXPECT_EQ(sound_manager->free_channel(), 9);
}

TEST_F(SoundManager, EffectsAtObjectsSoundWhereTheGamePlacesThem) {
    sound_init();
    sound_play("long.wav", nullptr, object(0), 0, 1, 0);
    frame();
    levels right = render();
    EXPECT_GT(right.right, 2 * right.left);
    sound_stop_all();
    sound_play("long.wav", nullptr, object(1), 0, 1, 0);
    frame();
    levels left = render();
    EXPECT_GT(left.left, 2 * left.right);
    // An object removed from the world leaves its slot at the listener.
    sound_forget_object(object(1));
    EXPECT_EQ(sound_manager->slots[7].object, nullptr);
}

TEST_F(SoundManager, LoudnessSetsTheDistancesAndABufferKeepsItsFirstKind) {
    sound_init();
    auto distances = [](const char* name) {
        float min = 0, max = 0;
        sndBuffer* b = sound_manager->get_buffer(name, false);
        sound_device->system->get_min_max(b->sound, min, max);
        return std::pair(min, max);
    };
    sound_play("long.wav", nullptr, object(0), 0, 1, 80);
    EXPECT_EQ(distances("long.wav"), std::pair(1.0f, 100.0f));
    sound_play("long.wav", nullptr, object(0), 0, 1, 100);
    EXPECT_NEAR(distances("long.wav").second, 10000.0f, 0.5f);
    sound_play("long.wav", nullptr, object(0), 0, 1, 0);
    EXPECT_EQ(distances("long.wav"), std::pair(1000.0f, 10000.0f));
    EXPECT_TRUE(sound_manager->get_buffer("long.wav", false)->mode & snd_mode_3d);

    // First loaded flat, it stays flat when later played at an object.
    sound_play("BEEP.WAV", nullptr, nullptr, 0, 1, 0);
    sound_play("BEEP.WAV", nullptr, object(0), 0, 1, 0);
    EXPECT_FALSE(sound_manager->get_buffer("beep.wav", true)->mode & snd_mode_3d);
}

TEST_F(SoundManager, AFollowUpPlaysOnTheSameSlotWhenTheFirstEnds) {
    sound_init();
    sound_play("MEDIKIT_START.WAV", "MEDIKIT_MID.WAV", nullptr, 0, 1, 0);
    sound_channel& slot = sound_manager->slots[7];
    EXPECT_STREQ(slot.buffer->name, "MEDIKIT_START.WAV");
    frame(100);
    EXPECT_EQ(slot.playing, 1);
    EXPECT_STREQ(slot.buffer->name, "MEDIKIT_MID.WAV");
    EXPECT_EQ(slot.follow_up[0], '\0');
    EXPECT_GT(render().both(), 0.1);
    frame(1100);
    EXPECT_EQ(slot.playing, 0);
    EXPECT_EQ(sound_manager->free_channel(), 7);
}

TEST_F(SoundManager, VolumeOptionsScaleTheOutput) {
    sound_init();
    sound_play("long.wav", nullptr, nullptr, 0, 1.0f, 0);
    double full = render().both();
    sound_stop_all();
    config.setInt("SoundFXVolume", 5);
    sound_play("long.wav", nullptr, nullptr, 0, 1.0f, 0);
    EXPECT_NEAR(render().both() / full, 0.5, 0.05);
    sound_stop_all();
    sound_play("long.wav", nullptr, nullptr, 0, 0.5f, 0);
    EXPECT_NEAR(render().both() / full, 0.25, 0.05);
    sound_mute_all();
    EXPECT_LT(render().both(), 1e-3);
}

TEST_F(SoundManager, AReplayMovesTheBuffersChannelAndALoopKeepsPlaying) {
    sound_init();
    sndBuffer* b = sound_manager->get_buffer("BEEP.WAV", false);
    ASSERT_EQ(b->play(false), 0);
    platform::sound_channel_id first = b->channel;
    ASSERT_EQ(b->play(false), 0);
    EXPECT_NE(b->channel.slot, first.slot);

    sound_channel& slot = sound_manager->slots[5];
    slot.loop = 1;
    slot.volume = 1;
    sound_manager->play_on(5, "BEEP.WAV", nullptr, false, 1000, 10000);
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(slot.playing, 1);
    EXPECT_GT(render().both(), 0.1);
}

TEST_F(SoundManager, VoicesPlayOneAfterAnotherInQueueOrder) {
    sound_init();
    const char* v1 = "V1.WAV";
    const char* v2 = "V2.WAV";
    const char* missing = "NOVOICE.WAV";
    const char* old = "BEEP.WAV";
    sound_queue_voice(old, 2);
    sound_queue_voice(missing, 10);
    sound_queue_voice(v1, 10);
    sound_queue_voice(v2, 10);
    sound_queue_voice(v1, 20);  // the same pointer only renews its entry
    game_minute = 3;             // the first entry has expired

    std::vector<std::string> heard;
    for (int i = 0; i < 30; ++i) {
        frame();
        sound_channel& voice = sound_manager->slots[0];
        if (voice.playing && (heard.empty() || heard.back() != voice.buffer->name)) heard.push_back(voice.buffer->name);
    }
    // The missing voice was dropped instead of holding the queue.
    EXPECT_EQ(heard, (std::vector<std::string>{"V1.WAV", "V2.WAV"}));
    EXPECT_EQ(sound_voice_queue, nullptr);

    // With effects off a voice is dropped.
    config.setBool("SoundFX", false);
    sound_init();
    sound_queue_voice(v1, 10);
    EXPECT_EQ(sound_voice_queue, nullptr);
}

TEST_F(SoundManager, ShutdownKeepsTheManagerWhileEffectsAreOff) {
    sound_init();
    sound_shutdown();
    EXPECT_EQ(sound_manager, nullptr);
    EXPECT_NE(sound_device, nullptr);  // the device outlives the manager
    config.setBool("SoundFX", false);
    sound_init();
    ASSERT_NE(sound_manager, nullptr);
    EXPECT_EQ(sound_effects_enabled, 0);
    EXPECT_EQ(sound_play("BEEP.WAV", nullptr, nullptr, 0, 1, 0), 0);
    EXPECT_EQ(sound_manager->free_channel(), -1);
    sound_shutdown();
    EXPECT_NE(sound_manager, nullptr);

    // A process without the game (the dedicated server) makes no manager.
    sound_reset();
    sound_game_services server = fake_game;
    server.runs_game = [] { return false; };
    sound_game = &server;
    sound_init();
    EXPECT_EQ(sound_manager, nullptr);
    EXPECT_EQ(sound_play("BEEP.WAV", nullptr, nullptr, 0, 1, 0), 0);
    sound_update_listener();
    sound_game = &fake_game;
}

TEST_F(SoundManager, WithoutADeviceEverySoundCallDoesNothing) {
    platform::set_sound_output(platform::sound_output::none);
    dir.write("soundfx/music/MAIN_THEME.OGG", qvtest::sine_wave(0.1));
    sound_init();
    ASSERT_NE(sound_device, nullptr);
    EXPECT_FALSE(sound_device->is_on());
    EXPECT_EQ(sound_play("BEEP.WAV", "V1.WAV", object(0), 0, 1, 90), 0);
    sound_queue_voice("V1.WAV", 10);
    sound_play_launch(object(1), "long.wav");
    sound_gun(object(0));
    for (int i = 0; i < 3; ++i) sound_update_listener();
    music_next();
    music_previous();
    EXPECT_EQ(music_pause(), 1);
    sound_mute_all();
    sound_stop_all();
    sound_init();  // the device is not opened again
    sound_shutdown();
    EXPECT_EQ(sound_music_enabled, 1);
    EXPECT_EQ(music_stream, nullptr);
}

// ---- music ----

class Music : public SoundManager {
protected:
    void SetUp() override {
        SoundManager::SetUp();
        // The play list's order comes from the game's random draws: start
        // them where a fresh game does, whatever ran before in this process.
        random_seed(1, 0);
        // The sound system reads a file by its contents; short WAV tracks
        // under .ogg names serve as music.
        for (const char* name : {"a.ogg", "MAIN_THEME.OGG", "b.ogg", "c.ogg"})
            dir.write(std::string("soundfx/music/") + name, qvtest::sine_wave(0.3, 2));
        dir.write("soundfx/music/notes.txt", "not music");
        // A FIFO named like a track is no track: opening it would wait for a writer.
        EXPECT_EQ(::mkfifo((dir.path() / "soundfx/music/fifo.ogg").c_str(), 0644), 0);
    }
    std::string playing_track() const {
        int n = music_order[static_cast<size_t>(music_track_index)];
        std::string path = music_tracks[static_cast<size_t>(n)];
        return path.substr(path.find_last_of("\\/") + 1);
    }
};

TEST_F(Music, ThePlaylistStartsWithTheMainThemeAndRunsOn) {
    sound_init();
    ASSERT_EQ(music_tracks.size(), 4u);
    ASSERT_EQ(music_order.size(), 4u);
    std::vector<int> sorted = music_order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3}));

    EXPECT_EQ(music_step(), 0);
    ASSERT_NE(music_stream, nullptr);
    EXPECT_EQ(playing_track(), "MAIN_THEME.OGG");
    EXPECT_TRUE(music_stream->stream);
    EXPECT_GT(render(2205, 0).both(), 0.1);
    std::vector<int> played{music_track_index};
    for (int i = 0; i < 40 && played.size() < 5; ++i) {
        frame();
        if (music_track_index != played.back()) played.push_back(music_track_index);
    }
    EXPECT_EQ(played, (std::vector<int>{0, 1, 2, 3, 0}));
}

// A track that does not open is passed over for the next one and not read
// again until the next play list, even once it would open.
TEST_F(Music, ATrackThatDoesNotOpenIsPassedOverAndNotTriedAgain) {
    sound_init();
    ASSERT_EQ(music_order.size(), 4u);
    const std::string first = music_tracks[static_cast<size_t>(music_order[0])];
    const std::string name = first.substr(first.find_last_of("\\/") + 1);
    dir.write("soundfx/music/" + name, "");  // no sound at all
    EXPECT_EQ(music_step(), 0);
    ASSERT_NE(music_stream, nullptr);
    EXPECT_EQ(music_track_index, 1);
    dir.write("soundfx/music/" + name, qvtest::sine_wave(0.3, 2));
    for (int i = 0; i < 6; ++i) {
        music_next();
        ASSERT_NE(music_stream, nullptr);
        EXPECT_NE(playing_track(), name);
    }
    music_playlist();  // a new play list tries every track again
    bool played = false;
    for (size_t i = 0; i < music_order.size(); ++i) {
        music_next();
        ASSERT_NE(music_stream, nullptr);
        played = played || playing_track() == name;
    }
    EXPECT_TRUE(played);
}

TEST_F(Music, AFifoNamedLikeATrackIsLeftOutWithALine) {
    std::FILE* log = std::tmpfile();
    program_log = log;
    sound_init();
    program_log = nullptr;
    EXPECT_EQ(music_tracks.size(), 4u);
    std::rewind(log);
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), log));
    std::fclose(log);
    EXPECT_NE(text.find("fifo.ogg is not a regular file: left out"), std::string::npos) << text;
}

TEST_F(Music, PreviousStepsBackAndPauseSilences) {
    sound_init();
    music_step();
    music_previous();  // right after the first track: back to the last one
    music_step();
    EXPECT_EQ(music_track_index, 3);
    EXPECT_EQ(music_pause(), 0);
    EXPECT_LT(render().both(), 1e-3);
    EXPECT_EQ(music_resume(), 0);
    music_next();
    EXPECT_EQ(music_track_index, 0);

    // MusicVolume scales the music as SoundFXVolume scales the effects.
    config.setInt("MusicVolume", 10);
    music_start();
    double full = render(2205).both();
    config.setInt("MusicVolume", 5);
    music_start();
    EXPECT_NEAR(render(2205).both() / full, 0.5, 0.05);
}

TEST_F(Music, AnEmptyFolderPlaysNothing) {
    std::filesystem::remove_all(dir.path() / "soundfx");
    sound_init();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(music_step(), 1);
    EXPECT_EQ(music_stream, nullptr);
    config.setBool("Music", false);
    sound_init();
    EXPECT_EQ(music_step(), 1);
}

}  // namespace
