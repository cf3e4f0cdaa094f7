/*
 * Reads and writes little-endian binary data and fetches whole resource files as byte views. A
 * failed read marks the byte_reader as failed, and later reads then fail too, so a caller can read
 * several fields and test ok() once. Readers report faults as text, which fatal_on_fault logs
 * before ending the program.
 */
#include "core/data_file.h"

#include <cstdlib>

#include "core/log.h"
#include "core/resfs.h"

bool byte_reader::bytes(void* out, size_t n) {
    // Comparing with remaining() avoids adding n to the position, which could overflow for a huge
    // n.
    if (failed_ || n > remaining()) {
        failed_ = true;
        // Zeroed output lets u16, u32 and f32 return 0 after a failure instead of indeterminate
        // bytes.
        if (n) std::memset(out, 0, n);
        return false;
    }
    if (n) std::memcpy(out, bytes_.data() + pos_, n);
    pos_ += n;
    return true;
}

std::span<const uint8_t> byte_reader::take(size_t n) {
    if (failed_ || n > remaining()) {
        failed_ = true;
        return {};
    }
    pos_ += n;
    // A view, not a copy: it is valid only while the underlying image is.
    return bytes_.subspan(pos_ - n, n);
}

uint8_t byte_reader::u8() {
    uint8_t v = 0;
    bytes(&v, 1);
    return v;
}

uint16_t byte_reader::u16() {
    uint8_t b[2];
    bytes(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t byte_reader::u32() {
    uint8_t b[4];
    bytes(b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

float byte_reader::f32() {
    uint32_t u = u32();
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

// Returns null on success or a fault message, in which case out is unchanged. The stored length
// leaves out the NUL: "abc" is 3 followed by four bytes.
const char* read_nul_string(byte_reader& in, std::string& out) {
    int16_t length = in.i16();
    if (!in.ok()) return "the file ends before a string";
    if (length < 0) return "a string has a negative length";
    std::span<const uint8_t> text = in.take(static_cast<size_t>(length) + 1);
    if (!in.ok()) return "a string runs past the end of the file";
    if (text.back() != 0) return "a string lacks its closing NUL";
    out.assign(reinterpret_cast<const char*>(text.data()), static_cast<size_t>(length));
    return nullptr;
}

void byte_writer::u16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
}

void byte_writer::u32(uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<uint8_t>(v >> shift));
}

void byte_writer::f32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    u32(u);
}

void byte_writer::bytes(const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
}

void byte_writer::nul_string(const std::string& text) {
    i16(static_cast<int16_t>(text.size()));
    bytes(text.data(), text.size());
    u8(0);
}

bool resource_image(int set, const char* file_name, std::span<const uint8_t>& image) {
    resource_entry* entry = resfs_find(set, file_name);
    const unsigned char* data = entry ? resfs_read(set, entry) : nullptr;
    if (!data) return false;
    // The caller gets a view of the resource's own data; on failure image is left untouched.
    image = std::span<const uint8_t>(data, static_cast<size_t>(entry->size));
    return true;
}

std::string resource_access_fault(int set, const char* file_name, const char* shown_name, bool empty) {
    return std::string("unable to access ") + (shown_name ? shown_name : "") + ": " +
           (empty ? std::string("it is empty") : resfs_read_fault(set, file_name));
}

// False means the resource could not be reached. A fault found by the reader does not return at
// all.
bool resource_read_or_exit(int set, const char* file_name, binary_reader read) {
    std::span<const uint8_t> image;
    if (!resource_image(set, file_name, image)) return false;
    fatal_on_fault(read(image, file_name));
    return true;
}

void fatal_exit(const std::string& text, int exit_code) {
    fatal_error(text.c_str());
    if (game_shutdown_hook) game_shutdown_hook();
    // std::exit does not unwind the stack, so destructors of callers' local objects do not run.
    std::exit(exit_code);
}

void fatal_on_fault(const std::string& fault) {
    if (fault.empty()) return;
    log_printf("%s\n", fault.c_str());
    fatal_exit(fault, 1);
}
