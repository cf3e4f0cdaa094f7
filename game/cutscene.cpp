/*
 * Plays one movie file from start to end on the calling thread. cutscene_play checks the file and
 * reads it, then cutscene_run makes the window, the picture and the sound and loops: take
 * messages, pick the frame for the elapsed time, show it, update the sound, sleep briefly. The
 * window procedure has no argument for the player's state and reaches it through cutscene_current,
 * which is set only while the window is in use. Failures with a file name go through
 * cutscene_error, which logs, shows a box and hands the code back as the result.
 */
#include "game/cutscene.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"

cutscene_hook_table cutscene_hooks;

namespace {

// The player's state lives only during one call.
struct cutscene_state {
    bool stop = false;  // a key, a click or the window's close ends the movie
    platform::window_handle window = nullptr;
};
// Points at a local of cutscene_run, so it must be null again before that call returns; the window
// procedure tests it because messages can arrive while the window is being made or destroyed.
cutscene_state* cutscene_current = nullptr;

uint32_t cutscene_now() { return cutscene_hooks.now_ms ? cutscene_hooks.now_ms() : platform::time_ms(); }

void cutscene_sleep(uint32_t ms) {
    if (cutscene_hooks.sleep_ms)
        cutscene_hooks.sleep_ms(ms);
    else
        platform::sleep_ms(ms);
}

// The format must take the code first, as an unsigned long, and the file second. The detail is
// joined on outside the fixed buffer, so its length does not matter.
uint32_t cutscene_error(uint32_t code, const char* format, const char* file, const std::string& detail = {}) {
    char text[1024];
    std::snprintf(text, sizeof text, format, static_cast<unsigned long>(code), file);
    std::string shown = text;
    if (!detail.empty()) shown += detail + "\r\n";
    log_printf("PlayCutscene Error: %s", shown.c_str());
    if (cutscene_hooks.error_box)
        cutscene_hooks.error_box("PlayCutscene Error", shown.c_str());
    else
        platform::message_box("PlayCutscene Error", shown.c_str());
    return code;
}

intptr_t cutscene_window_proc(platform::window_handle w, unsigned id, uintptr_t wparam, intptr_t lparam) {
    cutscene_state* state = cutscene_current;
    switch (id) {
        case platform::WM_KEYDOWN:
            // Other keys are swallowed as well; they just do not stop the movie.
            if (state && (wparam == platform::VK_ESCAPE || wparam == platform::VK_SPACE ||
                          wparam == platform::VK_RETURN))
                state->stop = true;
            return 0;
        case platform::WM_LBUTTONDOWN:
        case platform::WM_RBUTTONDOWN:
            if (state) state->stop = true;
            return 0;
        case platform::WM_CLOSE:
            if (state) state->stop = true;
            // Unlike keys and clicks, a close goes on to the default procedure, so the window may
            // be gone afterwards; the loop tests window_alive for that.
            break;
        default:
            break;
    }
    return platform::def_window_proc(w, id, wparam, lparam);
}

// Takes every waiting message: the player's window gets its own; the others
// wait (a quit is posted again for the main loop), as the player is modal.
void cutscene_pump(cutscene_state& state, bool& quit) {
    platform::message m;
    while (platform::peek_message(m)) {
        if (m.id == platform::WM_QUIT) {
            // Remembered here and posted again only after the window is destroyed, since a quit
            // posted at once would come straight back to this loop.
            quit = true;
            state.stop = true;
            continue;
        }
        if (m.window != state.window) continue;
        platform::translate_message(m);
        platform::dispatch_message(m);
    }
}

int cutscene_run(const char* file, const platform::avi_movie& movie) {
    std::string error;
    if (!platform::video_start(&error))
        return int(cutscene_error(cutscene_e_fail, "Failed(0x%08lx) to open a window for %s: ", file, error));
    int width = 0, height = 0;
    platform::desktop_size(width, height);
    // Without a usable desktop size the window takes the size of the movie.
    if (width <= 0 || height <= 0) {
        width = movie.width;
        height = movie.height;
    }
    std::string title = std::string("Cutscene Player Window: ") + std::string(file).substr(0, 260);
    cutscene_state state;
    state.window = platform::create_window(title.c_str(), width, height, platform::window_style::full_screen, false,
                                           cutscene_window_proc, &error);
    if (!state.window)
        return int(cutscene_error(cutscene_e_fail, "Failed(0x%08lx) to open a window for %s: ", file, error));
    cutscene_current = &state;
    platform::show_window(state.window);
    std::unique_ptr<platform::movie_screen> screen = platform::movie_screen::open(state.window, error);
    if (!screen) {
        // Detached before the window is destroyed, so messages sent during the destruction find no
        // state.
        cutscene_current = nullptr;
        platform::destroy_window(state.window);
        return int(cutscene_error(cutscene_e_fail, "Failed(0x%08lx) to set fullscreen for %s: ", file, error));
    }
    // Hidden only after the last early return, so the single teardown below is the one place that
    // must show it again.
    platform::show_os_cursor(false);

    // The sound plays through a system of its own: the game's sound device
    // does not exist yet. Without a device the movie plays silent.
    std::unique_ptr<platform::sound_system> sound;
    platform::sound_sample* sample = nullptr;
    if (movie.has_sound) {
        std::string why;
        sound = platform::sound_system::create(2, why);
        if (sound) {
            const std::vector<int16_t> samples = platform::avi_sound_samples(movie);
            // The encoder gets sample frames, not values: 88200 values in two channels are 44100
            // frames.
            const std::string wave = platform::sound_encode_wav(samples.data(), samples.size() / size_t(movie.channels),
                                                                movie.sample_rate, movie.channels);
            sample = sound->create_sample(wave.data(), wave.size(), false);
            platform::sound_channel_id channel;
            if (sample) sound->play(sample, false, channel);
        } else {
            log_printf("Cutscene %s plays without sound: %s\n", file, why.c_str());
        }
    }

    // The presentation clock: frame n shows from n / fps seconds on. The
    // movie lasts as long as its longer stream, and never more than a few
    // seconds past that, whatever the clock does.
    const double fps = movie.frames_per_second();
    const double seconds = std::max(movie.video_seconds(), platform::avi_sound_seconds(movie));
    const uint32_t length_ms = uint32_t(seconds * 1000.0);
    const uint32_t limit_ms = length_ms + 3000;
    // Unsigned subtraction from this start keeps the elapsed time right even when the millisecond
    // clock wraps.
    const uint32_t start = cutscene_now();
    std::vector<uint8_t> rgba;
    int shown = -1;
    bool quit = false, failed = false;
    for (;;) {
        cutscene_pump(state, quit);
        if (state.stop || platform::quit_signal_received() || !platform::window_alive(state.window)) break;
        const uint32_t elapsed = cutscene_now() - start;
        if (elapsed >= length_ms || elapsed >= limit_ms) break;
        // At 25 frames per second, 130 ms gives 3.25 and so frame 3; a slow round skips frames
        // instead of falling behind the sound. The upper bound holds the last picture while a
        // longer sound track plays out.
        const size_t frame = std::min(size_t(double(elapsed) * fps / 1000.0), movie.frames.size() - 1);
        if (int(frame) != shown) {
            // A dropped frame keeps the picture before it.
            if (platform::avi_frame_rgba(movie, frame, rgba) || shown < 0) {
                // If even the first frame cannot be decoded, a zero-filled picture takes its
                // place, so the screen is given something to show.
                if (rgba.empty()) rgba.assign(size_t(movie.width) * size_t(movie.height) * 4, 0);
                if (!screen->show(rgba.data(), movie.width, movie.height)) {
                    failed = true;
                    break;
                }
            }
            // Set for a dropped frame too, or the loop would try to decode it again in each round.
            shown = int(frame);
        }
        if (sound) sound->update();
        if (cutscene_hooks.round) cutscene_hooks.round({shown, elapsed, screen.get(), sound.get()});
        // In frame 3 at 25 per second the next one is due at 160 ms. At 130 ms that leaves 30, cut
        // to a 10 ms sleep so that input is still taken often; a time already past gives 1 ms.
        const uint32_t next_ms = uint32_t(double(frame + 1) * 1000.0 / fps);
        cutscene_sleep(std::clamp<uint32_t>(next_ms > elapsed ? next_ms - elapsed : 1, 1, 10));
    }

    // Taken down in reverse: the sample before its sound system, the picture before the window it
    // draws in.
    if (sound && sample) sound->release(sample);
    sound.reset();
    screen.reset();
    cutscene_current = nullptr;
    platform::destroy_window(state.window);
    platform::show_os_cursor(true);
    if (quit) platform::post_quit_message(0);
    // Reported only now, when the full-screen window is gone and the cursor is back.
    if (failed) return int(cutscene_error(cutscene_e_fail, "Failed(%08lx) in Run()!\r\n", file));
    return 0;
}

}  // namespace

int cutscene_play(const char* file) {
    // A null name gets only the code: there is no file to name in a box.
    if (!file) return int(cutscene_e_pointer);
    if (!platform::file_exists(file))
        return int(cutscene_error(cutscene_e_file_not_found, "Failed(0x%08lx) in RenderFile(%s)!\r\n", file,
                                  "The file does not exist."));
    platform::avi_movie movie;
    std::string why;
    if (!platform::avi_read(file, movie, why))
        return int(cutscene_error(cutscene_e_bad_file, "Failed(0x%08lx) in RenderFile(%s)!\r\n", file, why));
    // cutscene_run relies on at least one frame, because its frame limit is the count minus 1,
    // which would wrap for an empty list.
    if (!movie.has_video || movie.frames.empty())
        return int(cutscene_error(cutscene_e_no_video,
                                  "Failed(0x%08lx) to set message drain for %s.\r\n\r\nThe selected file has no "
                                  "video to play.",
                                  file));
    return cutscene_run(file, movie);
}
