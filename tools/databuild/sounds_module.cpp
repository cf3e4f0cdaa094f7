// sounds.txt: the demo sounds. Tones and noises are made here; speech is
// rendered by espeak-ng, started as a program with its words as arguments
// (never through a shell); music is encoded as Ogg Vorbis. Every file is
// read back by the game's sound-file reader before it is kept.
#include <cctype>
#include <cmath>
#include <algorithm>
#include <atomic>
#include <thread>
#include <map>
#include <cstdint>
#include <random>

#include "platform/platform.h"
#include "tools/databuild/modules.h"

namespace databuild {

namespace {

namespace fs = std::filesystem;

constexpr int tone_rate = 22050;
constexpr double max_seconds = 60.0;

enum class wave_kind { sine, square, saw, noise };

const named_value wave_names[] = {{"sine", 0}, {"square", 1}, {"saw", 2}, {"noise", 3}};

// The same noise in every build: a fixed linear congruential generator.
struct noise_source {
    uint32_t state = 12345;
    double next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 23) - 1.0;
    }
};

double wave_value(wave_kind kind, double phase, noise_source& noise) {
    switch (kind) {
        case wave_kind::sine: return std::sin(2 * M_PI * phase);
        case wave_kind::square: return phase < 0.5 ? 1.0 : -1.0;
        case wave_kind::saw: return 2.0 * phase - 1.0;
        case wave_kind::noise: return noise.next();
    }
    return 0;
}

// The samples of a tone or music block; nothing when its fields are wrong (reported).
std::optional<std::vector<int16_t>> synthesize(field_set& f) {
    std::string wave = f.text("wave", "sine");
    std::optional<int64_t> kind = named_or_number(wave, wave_names, 0, 3);
    if (!kind) f.error("wave must be sine, square, saw or noise, not \"" + wave + "\"");
    double volume = f.real("volume", 0.5);
    double fade = f.real("fade", 0.01);
    std::vector<std::string> notes = f.words("notes", true);
    if (volume < 0 || volume > 1) f.error("volume must lie between 0 and 1");
    if (fade < 0) f.error("fade must not be negative");
    if (notes.empty() || notes.size() % 2 != 0) {
        f.error("notes must be pairs of frequency and length");
        return std::nullopt;
    }
    std::vector<int16_t> pcm;
    noise_source noise;
    double total = 0;
    for (size_t i = 0; i < notes.size(); i += 2) {
        std::optional<double> freq = parse_real(notes[i]);
        std::optional<double> seconds = parse_real(notes[i + 1]);
        if (!freq || !seconds || *freq < 0 || *freq > tone_rate / 2.0 || *seconds <= 0) {
            f.error("note " + std::to_string(i / 2 + 1) + " needs a frequency of 0 to 11025 Hz and a length above 0");
            return std::nullopt;
        }
        total += *seconds;
        if (total > max_seconds) {
            f.error("a sound of the demo set lasts at most 60 seconds");
            return std::nullopt;
        }
        size_t n = static_cast<size_t>(*seconds * tone_rate);
        size_t edge = std::min(static_cast<size_t>(fade * tone_rate), n / 2);
        double phase = 0;
        for (size_t k = 0; k < n; ++k) {
            double v = 0;
            if (*freq > 0 && kind) {
                v = wave_value(static_cast<wave_kind>(*kind), phase, noise);
                phase += *freq / tone_rate;
                phase -= std::floor(phase);
            }
            double gain = 1.0;
            if (edge > 0 && k < edge) gain = static_cast<double>(k) / static_cast<double>(edge);
            if (edge > 0 && n - k <= edge) gain = static_cast<double>(n - k - 1) / static_cast<double>(edge);
            pcm.push_back(static_cast<int16_t>(std::lround(v * gain * volume * 32767.0)));
        }
    }
    return pcm;
}

// A speaker's voice: espeak-ng's voice or variant ("en+m3") and pitch.
struct speaker_voice {
    std::string code;  // what the file name pattern's '*' becomes
    std::string voice = "en";
    int64_t pitch = 50;
};

// A voice name espeak-ng takes as one argument: letters, digits, '+', '-'
// and '_'.
bool good_voice_name(const std::string& name) {
    if (name.empty() || name.size() > 32 || name[0] == '-') return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '_') return false;
    return true;
}

// espeak-ng's reading of the text as WAV bytes; nothing when it fails.
std::optional<std::string> speak(const std::string& text, int64_t speed, const speaker_voice& voice = {}) {
    // A fresh folder of our own for espeak-ng's file.
    std::error_code ec;
    fs::path folder;
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
        if (attempt == 100) return std::nullopt;
        folder = fs::temp_directory_path(ec) / ("qvdatabuild-speech-" + std::to_string(random()));
        if (!ec && fs::create_directory(folder, ec)) break;
    }
    fs::path wav = fs::path(folder) / "speech.wav";
    int code = platform::wait_process(
        platform::start_process({"espeak-ng", "-v", voice.voice, "-p", std::to_string(voice.pitch), "-s",
                                 std::to_string(speed), "-w", wav.string(), "--", text}));
    std::optional<std::string> bytes = code == 0 ? platform::read_whole_file(wav.string(), 64u << 20) : std::nullopt;
    fs::remove_all(folder, ec);
    return bytes;
}

// The game reads the file back as it would at run time.
bool plays(const std::string& bytes) {
    platform::sound_file_info info;
    return platform::sound_file_probe(bytes.data(), bytes.size(), info) && info.frames > 0;
}

// A file of sounds.txt, kept in the file's order until every block is read.
// Speech is read only when the build has no error: a failed build writes
// nothing, so its speech would be thrown away.
struct made_sound {
    std::string where;  // the block, for messages
    std::string set;    // the resource set; empty for music, a file of the working folder
    std::string name;
    std::optional<std::string> bytes;
    bool speech = false;  // the bytes are espeak-ng's reading of `text`
    std::string text;
    int64_t speed = 160;
    speaker_voice voice;
    std::string unread;  // the message when espeak-ng gives nothing that plays
};

// [chatter PATTERN]: the text spoken by every speaker of a set, one file each,
// the pattern's '*' replaced by the speaker's code.
void build_chatter(build_context& ctx, const source_doc& doc, const source_block& block,
                   const std::map<std::string, std::vector<speaker_voice>>& voice_sets, std::vector<made_sound>& made) {
    field_set f(doc, block.fields, block.line, ctx.diag);
    const std::string set = f.text("set", "RESLIB5A");
    const std::string text = f.text("text", "", true);
    const std::string voices = f.text("voices", "", true);
    const int64_t speed = f.integer("speed", 80, 450, 160);
    f.finish();
    const std::string pattern = block.header.size() == 1 ? block.header[0].text : std::string();
    const size_t star = pattern.find('*');
    if (star == std::string::npos || pattern.find('*', star + 1) != std::string::npos) {
        f.error("expected [chatter NAME] with one '*' for the speaker's code");
        return;
    }
    auto speakers = voice_sets.find(voices);
    if (speakers == voice_sets.end()) {
        f.error("no speaker set " + voices);
        return;
    }
    if (!is_plain_text(text, 200) || text.empty()) {
        f.error("text must be printable ASCII of at most 200 characters");
        return;
    }
    if (!ctx.out.find_set(set)) {
        f.error("set " + set + " is not a resource set of setup.txt");
        return;
    }
    for (const speaker_voice& v : speakers->second) {
        const std::string name = pattern.substr(0, star) + v.code + pattern.substr(star + 1);
        made.push_back({doc.where(block.line), set, name, std::nullopt, true, text, speed, v,
                        "espeak-ng could not read the text for " + name + " (is espeak-ng installed?)"});
    }
}

// Reads every queued speech with espeak-ng, a few programs side by side.
void read_speech(std::vector<made_sound>& made) {
    std::vector<made_sound*> queue;
    for (made_sound& m : made)
        if (m.speech) queue.push_back(&m);
    std::atomic<size_t> next{0};
    auto reader = [&] {
        for (size_t i; (i = next++) < queue.size();)
            queue[i]->bytes = speak(queue[i]->text, queue[i]->speed, queue[i]->voice);
    };
    const size_t width = std::min<size_t>(queue.size(), std::max(2u, std::thread::hardware_concurrency()));
    std::vector<std::thread> readers;
    for (size_t i = 0; i < width; ++i) readers.emplace_back(reader);
    for (std::thread& t : readers) t.join();
}

}  // namespace

void build_sounds(build_context& ctx) {
    if (!fs::exists(ctx.data / "sounds.txt")) return;
    std::optional<source_doc> doc = ctx.read("sounds.txt");
    if (!doc) return;
    // The speaker sets first: a chatter block may name a set written below it.
    std::map<std::string, std::vector<speaker_voice>> voice_sets;
    for (const source_block& block : doc->blocks) {
        if (block.kind != "voices") continue;
        field_set f(*doc, block.fields, block.line, ctx.diag);
        if (block.header.size() != 1) {
            f.error("expected [voices NAME]");
            continue;
        }
        std::vector<speaker_voice> speakers;
        for (const source_field* field : f.all("speaker")) {
            speaker_voice v;
            std::optional<int64_t> pitch =
                field->values.size() == 3 ? parse_integer(field->values[2].text, 0, 99) : std::nullopt;
            if (pitch) v = {field->values[0].text, field->values[1].text, *pitch};
            if (!pitch || v.code.size() > 8 || !is_plain_text(v.code, 8) || !good_voice_name(v.voice)) {
                f.error(*field, "\"speaker\" is a code of up to 8 characters, an espeak-ng voice and a pitch 0-99");
                continue;
            }
            speakers.push_back(v);
        }
        f.finish();
        if (!voice_sets.emplace(block.header[0].text, std::move(speakers)).second)
            f.error("the speaker set " + block.header[0].text + " is defined twice");
    }
    std::vector<made_sound> made;
    for (const source_block& block : doc->blocks) {
        std::string where = doc->where(block.line);
        if (block.kind == "voices") continue;
        if (block.kind == "chatter") {
            build_chatter(ctx, *doc, block, voice_sets, made);
            continue;
        }
        if ((block.kind != "tone" && block.kind != "speech" && block.kind != "music") || block.header.size() != 1) {
            ctx.diag.error(where, "expected [tone NAME], [speech NAME], [music NAME], [voices NAME] or [chatter NAME]");
            continue;
        }
        std::string name = block.header[0].text;
        field_set f(*doc, block.fields, block.line, ctx.diag);
        made_sound m;
        m.where = where;
        m.name = name;
        if (block.kind == "speech") {
            m.set = f.text("set", "RESLIB5A");
            m.text = f.text("text", "", true);
            m.speed = f.integer("speed", 80, 450, 160);
            m.speech = true;
            m.unread = "espeak-ng could not read the text (is espeak-ng installed?)";
            if (!is_plain_text(m.text, 200)) f.error("text must be printable ASCII of at most 200 characters");
            f.finish();
            if (is_plain_text(m.text, 200) && !m.text.empty()) made.push_back(std::move(m));
            continue;
        }
        if (block.kind == "tone") m.set = f.text("set", "RESLIB5A");
        std::optional<std::vector<int16_t>> pcm = synthesize(f);
        if (pcm && block.kind == "tone") {
            m.bytes = platform::sound_encode_wav(pcm->data(), pcm->size(), tone_rate, 1);
        } else if (pcm) {
            m.bytes = platform::sound_encode_ogg(pcm->data(), pcm->size(), tone_rate, 1);
            if (!m.bytes) ctx.diag.error(where, "the music could not be encoded");
        }
        f.finish();
        if (m.bytes) made.push_back(std::move(m));
    }

    if (!ctx.diag.failed()) read_speech(made);
    for (made_sound& m : made) {
        if (m.speech && ctx.diag.failed() && !m.bytes) continue;  // not read: the build has failed
        if (!m.bytes || !plays(*m.bytes)) {
            ctx.diag.error(m.where, m.speech && !m.bytes ? m.unread
                                    : m.voice.code.empty() ? "the sound made for " + m.name + " does not read back"
                                                           : m.unread);
            continue;
        }
        if (m.set.empty()) {
            ctx.out.add_working("soundfx/music/" + m.name, std::move(*m.bytes), m.where);
        } else if (!ctx.out.find_set(m.set)) {
            ctx.diag.error(m.where, "set " + m.set + " is not a resource set of setup.txt");
        } else {
            ctx.out.add_to_set(m.set, m.name, std::move(*m.bytes), m.where);
        }
    }
}

}  // namespace databuild
