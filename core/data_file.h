#pragma once
// Little-endian reading and writing of the packed binary data files, and the
// fatal end of a start-up reader that met a bad file.
//
// A reader walks a file image with a byte_reader: every read first checks
// that the bytes it needs are there, so a count or length taken from the file
// can never carry a read past the image's end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

class byte_reader {
public:
    explicit byte_reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    size_t offset() const { return pos_; }
    size_t remaining() const { return bytes_.size() - pos_; }
    // False once any read has failed; a reader checks it before it trusts
    // what it read.
    bool ok() const { return !failed_; }
    // The next byte without taking it; -1 at the end or after a failure.
    int peek() const { return failed_ || pos_ >= bytes_.size() ? -1 : bytes_[pos_]; }

    // A read that needs more bytes than remain takes nothing, gives 0 and
    // fails the reader: every later read fails too.
    uint8_t u8();
    uint16_t u16();
    int16_t i16() { return static_cast<int16_t>(u16()); }
    uint32_t u32();
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32();
    bool bytes(void* out, size_t n);
    // The next n bytes, without copying them; empty when they are not there.
    std::span<const uint8_t> take(size_t n);

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
    bool failed_ = false;
};

// A string of the object-definition and region files: an int16 length L, then
// L characters and a NUL (a NUL alone for L = 0). Returns null on success, else
// what is wrong with the string.
const char* read_nul_string(byte_reader& in, std::string& out);

class byte_writer {
public:
    void u8(uint8_t v) { bytes_.push_back(v); }
    void u16(uint16_t v);
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    void u32(uint32_t v);
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void f32(float v);
    void bytes(const void* data, size_t n);
    // The string form of read_nul_string.
    void nul_string(const std::string& text);

    const std::vector<uint8_t>& data() const { return bytes_; }
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

// The whole image of a file of resource set `set` (core/resfs.h), or false
// when the set lacks it. The image lies in the sets' shared read buffer: it
// stays valid only until the next read or close of any set.
bool resource_image(int set, const char* file_name, std::span<const uint8_t>& image);
// The fault text of a data file that resource_image did not give (or gave
// empty): "unable to access SHOWN: " and why, naming the file at fault (the
// damaged archive, the set's skipped sources).
std::string resource_access_fault(int set, const char* file_name, const char* shown_name, bool empty = false);

// A binary reader's first layer: the fault found in `image`, empty when none.
using binary_reader = std::string (*)(std::span<const uint8_t> image, const char* file_name);

// A binary reader's top layer: reads file `file_name` of resource set `set`
// with `read`, and ends the program when the reader finds a fault (as
// fatal_on_fault). False, with nothing read, when the set lacks the file; the
// caller ends the program with its own text.
bool resource_read_or_exit(int set, const char* file_name, binary_reader read);

// The end of a start-up reader that cannot go on: the text goes to the fatal
// path (box and qvFatalError.log) and the process ends with `exit_code`.
[[noreturn]] void fatal_exit(const std::string& text, int exit_code);

// What a start-up reader does with the fault its reading found: nothing when
// there is none, else the text goes to the program log and the fatal path and
// the program ends with exit code 1.
void fatal_on_fault(const std::string& fault);
