// The sound system rendered through OpenAL's loopback device: no sound card,
// no real time; the tests mix a number of frames and measure the samples.
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/test_support.h"
#include "tests/support/wave.h"

namespace {

using platform::sound_channel_id;
using platform::sound_system;
using platform::sound_vec;

// Loudness of the two output channels as RMS values. both() adds the two RMS values rather than
// measuring a mixed signal, which is enough for the ratios and silence checks it is used in.
struct levels {
    double left = 0, right = 0;
    double both() const { return left + right; }
};

class Sound : public ::testing::Test {
protected:
    void SetUp() override {
        // The output is chosen before create(), because create() goes by the setting in force when
        // it is called.
        platform::set_sound_output(platform::sound_output::loopback);
        std::string error;
        // The eight channels are a number the tests rely on: the test that runs out of channels
        // fills exactly eight.
        system = sound_system::create(8, error);
        ASSERT_TRUE(system) << error;
    }
    void TearDown() override {
        // The system goes first, while loopback is still selected, and only then is the output
        // setting put back for the tests that follow.
        system.reset();
        platform::set_sound_output(platform::sound_output::device);
    }

    // RMS of each channel over `frames` mixed frames. A change of volume or
    // place fades in over the next mix, so `settle` frames are mixed first.
    levels render(int frames = 4410, int settle = 2205) {
        // With `settle` at 0 nothing is skipped, for callers that count the mixed frames exactly
        // or want only time to pass.
        if (settle > 0) {
            std::vector<float> skip(static_cast<size_t>(settle) * 2);
            EXPECT_TRUE(system->render(skip.data(), settle));
        }
        // The samples are interleaved stereo, two floats to a frame: frame i has its left sample
        // at 2 * i and its right one at 2 * i + 1.
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        EXPECT_TRUE(system->render(out.data(), frames));
        levels l;
        for (int i = 0; i < frames; ++i) {
            l.left += out[2 * i] * out[2 * i];
            l.right += out[2 * i + 1] * out[2 * i + 1];
        }
        // The sums of squares become RMS values here. Dividing by the frame count makes renders of
        // different lengths comparable, so `frames` must be above zero.
        l.left = std::sqrt(l.left / frames);
        l.right = std::sqrt(l.right / frames);
        return l;
    }

    // Makes a sample from a generated tone. A failed creation is recorded but does not stop the
    // test, and null is then returned. The WAV bytes live only until this returns, while the
    // sample is played later.
    platform::sound_sample* sample(double seconds, bool positional, int channels = 1) {
        std::string wav = qvtest::sine_wave(seconds, channels);
        platform::sound_sample* s = system->create_sample(wav.data(), wav.size(), positional);
        EXPECT_NE(s, nullptr);
        return s;
    }

    // Plays a positional tone at `where` (game axes) and measures it.
    levels positional_at(sound_vec where, float min = 1, float max = 10000) {
        // One second is ample: a default render mixes 2205 + 4410 = 6615 frames, 0.15 s at 44100
        // frames a second.
        platform::sound_sample* s = sample(1.0, true);
        system->set_min_max(s, min, max);
        sound_channel_id ch;
        EXPECT_EQ(system->play(s, true, ch), platform::sound_ok);
        // The place belongs to the channel, so it can be set only once play() has filled in the
        // id. The settling frames of render() then absorb the move.
        system->set_3d(ch, where, {});
        levels l = render();
        // Releasing the sample also stops its channel, so the next measurement in the same test
        // does not hear this tone.
        system->release(s);
        return l;
    }

    std::unique_ptr<sound_system> system;
};

TEST_F(Sound, APositionalSourceOnTheRightIsLouderOnTheRight) {
    // The listener stands at the origin facing +z with +y up. In left-handed axes its right is +x,
    // so the source at {1, 0, 0} has to favour the right channel.
    system->set_listener({}, {}, {0, 0, 1}, {0, 1, 0});
    levels right = positional_at({1, 0, 0});
    EXPECT_GT(right.right, 2 * right.left) << right.left << " " << right.right;
    levels left = positional_at({-1, 0, 0});
    EXPECT_GT(left.left, 2 * left.right) << left.left << " " << left.right;
    // Turning the listener round (facing -z) swaps the sides: the axes are left-handed.
    system->set_listener({}, {}, {0, 0, -1}, {0, 1, 0});
    levels turned = positional_at({1, 0, 0});
    EXPECT_GT(turned.left, 2 * turned.right) << turned.left << " " << turned.right;
}

TEST_F(Sound, DistanceFallsAsMinOverDistanceUpToTheMaximum) {
    system->set_listener({}, {}, {0, 0, 1}, {0, 1, 0});
    // The gain expected is min / distance, with the distance held at the maximum. With min 10,
    // distance 10 gives 1 and distance 20 gives 0.5. With a maximum of 40, distances 40 and 400
    // both give 10 / 40 = 0.25. The sources lie straight ahead, so direction does not disturb the
    // ratios.
    double near = positional_at({0, 0, 10}, 10, 1000).both();
    double twice = positional_at({0, 0, 20}, 10, 1000).both();
    double at_max = positional_at({0, 0, 40}, 10, 40).both();
    double past_max = positional_at({0, 0, 400}, 10, 40).both();
    EXPECT_NEAR(twice / near, 0.5, 0.05);
    EXPECT_NEAR(past_max / at_max, 1.0, 0.05);
    // Ratios alone could also hold for a nearly silent output, so the level itself is checked too.
    EXPECT_GT(near, 0.1);
}

TEST_F(Sound, VolumeAndPanChangeTheOutput) {
    platform::sound_sample* s = sample(1.0, false);
    sound_channel_id ch;
    ASSERT_EQ(system->play(s, true, ch), platform::sound_ok);
    levels full = render();
    system->set_volume(ch, 0.5f);
    levels half = render();
    EXPECT_NEAR(half.both() / full.both(), 0.5, 0.05);
    EXPECT_NEAR(full.left, full.right, 0.02 * full.both());  // a flat sound sits in the middle
    system->set_volume(ch, 1.0f);
    system->set_pan(ch, 1.0f);
    levels right = render();
    EXPECT_GT(right.right, 4 * right.left);
    system->set_pan(ch, -1.0f);
    levels left = render();
    EXPECT_GT(left.left, 4 * left.right);
    system->set_volume(ch, 0.0f);
    // The fade down from full volume takes place in the settling frames, which are not measured.
    // Without them its tail would count as sound.
    EXPECT_LT(render().both(), 1e-4);
}

TEST_F(Sound, ALoopedSoundKeepsPlayingAndAPlainOneEnds) {
    platform::sound_sample* s = sample(0.05, false);
    sound_channel_id looped, once;
    ASSERT_EQ(system->play(s, true, looped), platform::sound_ok);
    // The sample lasts 0.05 s, or 2205 frames, so 44100 frames are twenty times its length. The
    // levels are ignored; the call only lets time pass.
    render(44100, 0);
    EXPECT_TRUE(system->is_playing(looped));
    EXPECT_GT(render().both(), 0.1);
    system->stop(looped);
    // Nothing is mixed between stop() and this check: the channel has to count as stopped at once.
    EXPECT_FALSE(system->is_playing(looped));

    ASSERT_EQ(system->play(s, false, once), platform::sound_ok);
    EXPECT_TRUE(system->is_playing(once));
    render(44100, 0);
    EXPECT_FALSE(system->is_playing(once));
    EXPECT_LT(render().both(), 1e-4);
}

TEST_F(Sound, ChannelsRunOutAndAReusedChannelForgetsItsOldPlay) {
    // No frame is mixed in this test, so no time passes and a plain play cannot end by itself.
    // Every channel that becomes free was freed by stop() or release().
    platform::sound_sample* s = sample(1.0, false);
    std::vector<sound_channel_id> ids(8);
    for (auto& id : ids) ASSERT_EQ(system->play(s, false, id), platform::sound_ok);
    sound_channel_id none;
    EXPECT_EQ(system->play(s, false, none), platform::sound_no_channel);
    EXPECT_EQ(none.slot, 0u);
    system->stop(ids[3]);
    sound_channel_id again;
    ASSERT_EQ(system->play(s, false, again), platform::sound_ok);
    // The stopped channel is the only free one, so the new play must land in its slot. Both ids
    // now share a slot, and the old one has to be refused by something other than the slot number.
    EXPECT_EQ(again.slot, ids[3].slot);
    EXPECT_EQ(system->set_volume(ids[3], 0.5f), platform::sound_invalid);  // the old play is gone
    EXPECT_FALSE(system->is_playing(ids[3]));
    EXPECT_TRUE(system->is_playing(again));
    // Releasing the sample stops every channel that plays it.
    EXPECT_EQ(system->release(s), platform::sound_ok);
    EXPECT_FALSE(system->is_playing(again));
    EXPECT_EQ(system->release(s), platform::sound_invalid);
    EXPECT_EQ(system->stop(sound_channel_id{}), platform::sound_invalid);
}

TEST_F(Sound, BadBytesGiveNoSample) {
    std::string wav = qvtest::sine_wave(0.1);
    // In a plain PCM WAV header the channel count is two little-endian bytes at offset 22, and the
    // data size fills bytes 40 to 43, so the 40-byte cut ends just before it. The replacement
    // passes its length explicitly because it contains a zero byte.
    struct { std::string bytes; } cases[] = {
        {""}, {"RIFF"}, {"not a sound file at all, just some text"}, {wav.substr(0, 40)},
        {std::string(wav).replace(22, 2, "\x07\x00", 2)},  // seven channels
    };
    for (auto& c : cases) EXPECT_EQ(system->create_sample(c.bytes.data(), c.bytes.size(), false), nullptr);
    EXPECT_EQ(system->create_stream("/no/such/file.ogg"), nullptr);
    // OpenAL places only mono buffers in space, which is why two channels have to become one here.
    EXPECT_NE(sample(0.1, true, 2), nullptr);  // a stereo positional sound is mixed down
}

// The report hook is a plain function without a context argument, so the text is gathered in a
// variable outside the fixture. Lines are appended, and the test clears it before each attempt.
std::string sound_reports;
void capture_sound_report(const char* line) { sound_reports += line; }

// Music in a FIFO's or a device's place is refused at once, with its name,
// and never waits for a writer.
TEST_F(Sound, AStreamThatIsNoRegularFileIsRefusedAtOnce) {
    qvtest::TempDir dir;
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here,
    // so a stream that simply opened the path would hang the test.
    ASSERT_EQ(::mkfifo((dir.path() / "track.ogg").c_str(), 0644), 0);
    // The link's own name looks like music while its target is a device that never runs out of
    // bytes, so the check has to look at what the link leads to.
    std::filesystem::create_symlink("/dev/zero", dir.path() / "zero.ogg");
    platform::set_report_hook(capture_sound_report);
    for (const char* name : {"track.ogg", "zero.ogg"}) {
        sound_reports.clear();
        EXPECT_EQ(system->create_stream(dir.str() + "/" + name), nullptr) << name;
        EXPECT_NE(sound_reports.find(std::string(name) + " is not a regular file"), std::string::npos)
            << sound_reports;
    }
    // The hook is removed so that later tests do not write into this test's text.
    platform::set_report_hook(nullptr);
}

TEST_F(Sound, AStreamPlaysThroughAndEnds) {
    qvtest::TempDir dir;
    dir.write("music/track.wav", qvtest::sine_wave(1.2, 2));
    // The path is given with backslashes and in other letter case than the file written above, and
    // must still find it.
    platform::sound_sample* s = system->create_stream(dir.str() + "\\MUSIC\\Track.wav");
    ASSERT_NE(s, nullptr);
    sound_channel_id ch;
    ASSERT_EQ(system->play(s, false, ch), platform::sound_ok);
    // Mixed in 50 ms steps with a refill between them, as the message pump does.
    int frames_playing = 0;
    // Forty steps of 2205 frames make two seconds, well past the 1.2 s of the track, which is
    // 52920 frames or 24 steps.
    for (int step = 0; step < 40; ++step) {
        if (system->is_playing(ch)) frames_playing += 2205;
        levels l = render(2205, 0);
        // Steps 1 to 19 end at frame 44100, one second in, so they lie wholly inside the tone. The
        // first step is left out of the check.
        if (step > 0 && step < 20) {
            EXPECT_GT(l.both(), 0.1) << step;
        }
        system->update();
    }
    EXPECT_FALSE(system->is_playing(ch));
    // Playing time is counted in whole steps, each taken before its mix. The tolerance of 15435
    // frames is 0.35 s, so about 17 to 31 steps pass.
    EXPECT_NEAR(frames_playing, 1.2 * 44100, 2 * 2205 + 11025);
    EXPECT_LT(render().both(), 1e-4);
}

TEST_F(Sound, OggMusicIsTheSameBytesEveryTimeAndStreams) {
    std::vector<int16_t> pcm(22050);
    // A mono tone of one second at about a quarter of full scale, near 351 Hz: 22050 * 0.1 / (2 *
    // pi).
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(8000 * std::sin(i * 0.1));
    auto a = platform::sound_encode_ogg(pcm.data(), pcm.size(), 22050, 1);
    auto b = platform::sound_encode_ogg(pcm.data(), pcm.size(), 22050, 1);
    ASSERT_TRUE(a && b);
    // Ogg pages carry a stream serial number, so equal bytes also require that number to be the
    // same for both encodings.
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(a->compare(0, 4, "OggS"), 0);
    platform::sound_file_info info;
    ASSERT_TRUE(platform::sound_file_probe(a->data(), a->size(), info));
    EXPECT_EQ(info.rate, 22050);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.frames, 22050);
    // The four magic bytes alone do not make a file: the probe needs real headers behind them.
    EXPECT_FALSE(platform::sound_file_probe("OggS", 4, info));
    EXPECT_FALSE(platform::sound_encode_ogg(pcm.data(), 0, 22050, 1));

    qvtest::TempDir dir;
    dir.write("music.ogg", *a);
    platform::sound_sample* s = system->create_stream(dir.str() + "/music.ogg");
    ASSERT_NE(s, nullptr);
    sound_channel_id ch;
    ASSERT_EQ(system->play(s, false, ch), platform::sound_ok);
    EXPECT_GT(render().both(), 0.05);
}

TEST(SoundOutput, NoDeviceGivesNoSystem) {
    // This test has no fixture, so it selects the output itself and must put the device setting
    // back at its end.
    platform::set_sound_output(platform::sound_output::none);
    std::string error;
    EXPECT_EQ(sound_system::create(100, error), nullptr);
    EXPECT_FALSE(error.empty());
    platform::set_sound_output(platform::sound_output::device);
}

}  // namespace
