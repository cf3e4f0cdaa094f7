/*
 * Builds a zip archive wholly in memory through libzip and hands back its bytes. Members go in as
 * borrowed buffers, zip_close writes them into a growable buffer source, and source_bytes then
 * reads that source back. Two references to the source exist after the open: the archive's own,
 * and a kept one that lets the bytes be read once the archive is gone. Each failure past that
 * point discards the archive, then drops the kept reference.
 */
#include "platform/zip_writer.h"

#include <zip.h>

#include <cstdio>
#include <ctime>

namespace platform {

namespace {

void set_write_error(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// libzip turns a member's time into the stored date and time through the
// local time zone, so the stamp goes in as the local time that gives back
// exactly its own fields.
time_t local_time_of(const zip_stamp& stamp) {
    std::tm tm{};
    // A tm counts years from 1900 and months from 0, so January 2024 goes in as 124 and 0.
    tm.tm_year = stamp.year - 1900;
    tm.tm_mon = stamp.month - 1;
    tm.tm_mday = stamp.day;
    tm.tm_hour = stamp.hour;
    tm.tm_min = stamp.minute;
    tm.tm_sec = stamp.second;
    // -1 leaves it to mktime to work out whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// The whole content of an in-memory source that libzip has written.
std::optional<std::string> source_bytes(zip_source_t* src) {
    if (zip_source_open(src) < 0) return std::nullopt;
    std::optional<std::string> out;
    if (zip_source_seek(src, 0, SEEK_END) == 0) {
        zip_int64_t size = zip_source_tell(src);
        if (size >= 0 && zip_source_seek(src, 0, SEEK_SET) == 0) {
            std::string bytes(static_cast<size_t>(size), '\0');
            // A short or failed read leaves `out` empty, and the close below still runs.
            if (zip_source_read(src, bytes.data(), bytes.size()) == size) out = std::move(bytes);
        }
    }
    zip_source_close(src);
    return out;
}

}  // namespace

std::optional<std::string> zip_archive_bytes(const std::vector<zip_new_member>& members, const zip_stamp& stamp,
                                             std::string* error) {
    if (members.empty()) {
        // libzip drops an archive without members; the end record alone is one.
        return std::string("PK\5\6", 4) + std::string(18, '\0');
    }
    time_t when = local_time_of(stamp);
    if (when == static_cast<time_t>(-1)) {
        set_write_error(error, "the member date cannot be stored");
        return std::nullopt;
    }
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    if (!out) {
        set_write_error(error, zip_error_strerror(&zerr));
        zip_error_fini(&zerr);
        return std::nullopt;
    }
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &zerr);
    if (!za) {
        set_write_error(error, zip_error_strerror(&zerr));
        zip_error_fini(&zerr);
        // A failed open does not take the source over, so it is still freed here.
        zip_source_free(out);
        return std::nullopt;
    }
    zip_error_fini(&zerr);
    // The archive's close writes into `out`, which must outlive it.
    zip_source_keep(out);

    for (const zip_new_member& m : members) {
        if (m.name.empty()) {
            set_write_error(error, "a member without a name");
            zip_discard(za);
            zip_source_free(out);
            return std::nullopt;
        }
        // The 0 tells libzip not to free the data: it only borrows m.bytes, so `members` must stay
        // unchanged until zip_close has read them.
        zip_source_t* src = zip_source_buffer(za, m.bytes.data(), m.bytes.size(), 0);
        // A successful add takes `src` over; after a failed one it is still ours to free. Without
        // an overwrite flag a repeated name fails here.
        zip_int64_t index = src ? zip_file_add(za, m.name.c_str(), src, ZIP_FL_ENC_GUESS) : -1;
        if (index < 0) {
            // The text is copied before zip_discard, as zip_strerror's string belongs to the
            // archive.
            set_write_error(error, m.name + ": " + zip_strerror(za));
            if (src) zip_source_free(src);
            zip_discard(za);
            zip_source_free(out);
            return std::nullopt;
        }
        auto i = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(za, i, m.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, m.stored ? 0 : 9) < 0 || zip_file_set_mtime(za, i, when, 0) < 0) {
            set_write_error(error, m.name + ": " + zip_strerror(za));
            zip_discard(za);
            zip_source_free(out);
            return std::nullopt;
        }
    }
    // A failed close leaves the archive open, so it still has to be discarded.
    if (zip_close(za) < 0) {
        set_write_error(error, zip_strerror(za));
        zip_discard(za);
        zip_source_free(out);
        return std::nullopt;
    }
    std::optional<std::string> bytes = source_bytes(out);
    zip_source_free(out);
    if (!bytes) set_write_error(error, "the written archive cannot be read back");
    return bytes;
}

}  // namespace platform
