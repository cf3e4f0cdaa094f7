#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <limits.h>
#include <system_error>
#include <thread>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool exists_exact(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `element` without regard to case.
std::optional<std::string> find_nocase(const std::string& folder, std::string_view element) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* ent = ::readdir(dir)) {
        std::string_view name = ent->d_name;
        if (equal_nocase(name, element) && (!best || name < *best)) best = std::string(name);
    }
    ::closedir(dir);
    return best;
}

}  // namespace

std::string resolve_path(std::string_view game_path) {
    std::string path(game_path);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || exists_exact(path)) return path;

    std::string resolved;
    size_t pos = 0;
    if (path[0] == '/') {
        resolved = "/";
        pos = 1;
    }
    bool lost = false;  // once an element is missing, the rest cannot exist either
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos) slash = path.size();
        std::string_view element(path.data() + pos, slash - pos);
        if (!element.empty()) {
            std::string folder = resolved;
            std::string candidate = resolved + std::string(element);
            if (lost || element == "." || element == ".." || exists_exact(candidate)) {
                resolved = candidate;
                lost = lost || !exists_exact(candidate);
            } else if (auto match = find_nocase(folder, element)) {
                resolved += *match;
            } else {
                resolved = candidate;
                lost = true;
            }
            if (slash < path.size()) resolved += '/';
        } else if (slash < path.size() && !resolved.empty() && resolved.back() != '/') {
            resolved += '/';
        }
        pos = slash + 1;
    }
    return resolved;
}

FILE* open_file(std::string_view game_path, const char* mode, read_error* why) {
    const std::string path = resolve_path(game_path);
    const bool update = mode && std::strchr(mode, '+');
    int flags = update ? O_RDWR : O_WRONLY;
    const char kind = mode ? mode[0] : '\0';
    if (kind == 'r')
        flags = update ? O_RDWR : O_RDONLY;
    else if (kind == 'w' || kind == 'a')
        flags |= O_CREAT | (kind == 'a' ? O_APPEND : 0);
    read_error error = kind == 'r' || kind == 'w' || kind == 'a' ? read_error::none : read_error::failed;
    FILE* stream = nullptr;
    struct stat st;
    // A name that is there but is no regular file is not opened at all: a
    // FIFO would wait for its other end, a device would take the bytes.
    if (error == read_error::none && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        error = read_error::not_regular;
    if (error == read_error::none) {
        int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) {
            // ENXIO: a FIFO without a reader, opened for writing after the check.
            error = errno == ENOENT || errno == ENOTDIR ? read_error::missing
                    : errno == ENXIO                    ? read_error::not_regular
                                                        : read_error::failed;
        } else if (::fstat(fd, &st) != 0) {
            error = read_error::failed;
        } else if (!S_ISREG(st.st_mode)) {
            error = read_error::not_regular;
        } else if (kind == 'w' && ::ftruncate(fd, 0) != 0) {
            error = read_error::failed;
        } else {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            stream = ::fdopen(fd, mode);
            if (!stream) error = read_error::failed;
        }
        if (!stream && fd >= 0) ::close(fd);
    }
    if (error == read_error::not_regular) {
        const std::string line = "File " + path + " is not a regular file: not opened\n";
        report(line.c_str());
    }
    if (why) *why = error;
    return stream;
}

bool file_exists(std::string_view game_path) {
    struct stat st;
    return ::stat(resolve_path(game_path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool folder_exists(std::string_view game_path) {
    struct stat st;
    return ::stat(resolve_path(game_path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool remove_file(std::string_view game_path) { return ::unlink(resolve_path(game_path).c_str()) == 0; }

bool make_folder(std::string_view game_path) {
    std::error_code ec;
    std::filesystem::path target = resolve_path(game_path);
    std::filesystem::create_directories(target, ec);
    return std::filesystem::is_directory(target, ec);
}

bool move_file_no_replace(std::string_view from, std::string_view to) {
    std::string src = resolve_path(from);
    std::string dst = resolve_path(to);
    if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    // A file system without the no-replace rename: link() refuses an existing
    // target atomically, which rename() would replace.
    if (::link(src.c_str(), dst.c_str()) != 0) return false;
    if (::unlink(src.c_str()) != 0) {
        ::unlink(dst.c_str());
        return false;
    }
    return true;
}

bool prepare_fresh_file(std::string_view game_path) {
    std::string path = resolve_path(game_path);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISREG(st.st_mode)) return false;
    if (st.st_nlink > 1) return ::unlink(path.c_str()) == 0;
    return true;
}

namespace {

void (*report_hook)(const char*) = nullptr;

}  // namespace

void advise_huge_pages(void* data, size_t size) {
    constexpr uintptr_t huge = uintptr_t{2} << 20;
    if (size < 2 * huge) return;
    uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + huge - 1) & ~(huge - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(huge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

struct page_prefill::worker {
    std::atomic<bool> stop{false};
    std::thread thread;
};

page_prefill::page_prefill(const void* data, size_t size, use how) {
    if (size < page_prefill_threshold) return;
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
    if (end <= begin) return;
#ifndef MADV_POPULATE_WRITE
    if (how == use::filling) return;
#endif
    worker_ = std::make_unique<worker>();
    worker* w = worker_.get();
    try {
        w->thread = std::thread([w, begin, end, how, page] {
            // A huge page at a time, on the huge-page boundaries a large
            // block is advised on.
            constexpr uintptr_t step = uintptr_t{2} << 20;
            for (uintptr_t top = end; top > begin && !w->stop.load(std::memory_order_relaxed);) {
                const uintptr_t bottom = std::max(begin, (top - 1) & ~(step - 1));
                if (how == use::reading) {
                    for (uintptr_t at = top - page;; at -= page) {
                        (void)*reinterpret_cast<const volatile char*>(at);
                        if (at == bottom) break;
                    }
                } else {
#ifdef MADV_POPULATE_WRITE
                    // Faults the pages in as a write would, without writing.
                    if (::madvise(reinterpret_cast<void*>(bottom), top - bottom, MADV_POPULATE_WRITE) != 0) return;
#endif
                }
                top = bottom;
            }
        });
    } catch (const std::system_error&) {
        // No thread: the work pays for its pages itself, as without this.
        worker_.reset();
    }
}

page_prefill::~page_prefill() {
    if (!worker_) return;
    worker_->stop.store(true, std::memory_order_relaxed);
    worker_->thread.join();
}

void set_report_hook(void (*hook)(const char* line)) { report_hook = hook; }

void report(const char* line) {
    if (!line) return;
    if (report_hook)
        report_hook(line);
    else
        std::fputs(line, stderr);
}

std::string read_error_text(read_error why, uint64_t max_bytes) {
    switch (why) {
    case read_error::none: return "was read";
    case read_error::missing: return "does not exist";
    case read_error::not_regular: return "is not a regular file";
    case read_error::too_large: return "is larger than " + std::to_string(max_bytes) + " bytes";
    case read_error::failed: break;
    }
    return "cannot be read";
}

input_file input_file::open(const std::string& os_path, read_error* why) {
    input_file f;
    read_error error = read_error::none;
    // Without blocking: opening a FIFO that has no writer would wait for one.
    int fd = ::open(os_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st;
    if (fd < 0) {
        error = errno == ENOENT || errno == ENOTDIR ? read_error::missing : read_error::failed;
    } else if (::fstat(fd, &st) != 0) {
        error = read_error::failed;
    } else if (!S_ISREG(st.st_mode)) {
        error = read_error::not_regular;
    } else {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        f.fd_ = fd;
        f.size_ = static_cast<uint64_t>(st.st_size);
        fd = -1;
    }
    if (fd >= 0) ::close(fd);
    if (why) *why = error;
    return f;
}

input_file::~input_file() {
    if (fd_ >= 0) ::close(fd_);
}

input_file::input_file(input_file&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }

input_file& input_file::operator=(input_file&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        size_ = other.size_;
        other.fd_ = -1;
    }
    return *this;
}

long input_file::read_some(void* out, size_t count) {
    for (;;) {
        ssize_t n = ::read(fd_, out, count);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

int input_file::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

bool input_file::read_exact(void* out, size_t count) {
    char* dst = static_cast<char*>(out);
    while (count > 0) {
        ssize_t n = ::read(fd_, dst, std::min<size_t>(count, size_t{1} << 30));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        dst += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool input_file::read_at(uint64_t offset, void* out, size_t count) const {
    char* dst = static_cast<char*>(out);
    while (count > 0) {
        ssize_t n = ::pread(fd_, dst, std::min<size_t>(count, size_t{1} << 30), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        dst += n;
        offset += static_cast<uint64_t>(n);
        count -= static_cast<size_t>(n);
    }
    return true;
}

namespace {

// A piece handed to `landed`: small enough to be hashed from the cache the
// read has just filled.
constexpr size_t landed_piece = size_t{256} << 10;

// The read of a whole file, opened as `f` (`open_error` when it could not
// be), into whatever `room(n)` gives: a pointer to at least n bytes that
// keeps the first bytes read so far. With `landed`, a piece at a time, each
// handed over as it lands.

template <typename Room>
bool read_whole_into(input_file& f, read_error open_error, uint64_t max_bytes, read_error* why, size_t& total,
                     Room room, const landed_bytes* landed = nullptr) {
    if (why) *why = read_error::none;
    auto fail = [why](read_error e) {
        if (why) *why = e;
        return false;
    };
    if (!f.is_open()) return fail(open_error);
    if (f.size() > max_bytes) return fail(read_error::too_large);
    size_t size = static_cast<size_t>(f.size());
    char* data = room(size);
    if (!data) return fail(read_error::failed);
    const size_t piece = landed ? landed_piece : std::max<size_t>(size, 1);
    for (size_t done = 0; done < size;) {
        const size_t n = std::min(piece, size - done);
        // Short of the size the open saw: the file shrank, a failure.
        if (!f.read_exact(data + done, n)) return fail(read_error::failed);
        if (landed) (*landed)(data + done, n);
        done += n;
    }
    total = size;
    // A file that grew since the open is read on, as far as the cap allows.
    char more[4096];
    for (;;) {
        long n = f.read_some(more, sizeof more);
        if (n < 0) return fail(read_error::failed);
        if (n == 0) break;
        if (total + static_cast<size_t>(n) > max_bytes) return fail(read_error::too_large);
        data = room(total + static_cast<size_t>(n));
        if (!data) return fail(read_error::failed);
        std::memcpy(data + total, more, static_cast<size_t>(n));
        if (landed) (*landed)(data + total, static_cast<size_t>(n));
        total += static_cast<size_t>(n);
    }
    return true;
}

template <typename Room>
bool read_whole_into(std::string_view game_path, uint64_t max_bytes, read_error* why, size_t& total, Room room) {
    read_error error = read_error::none;
    input_file f = input_file::open(resolve_path(game_path), &error);
    return read_whole_into(f, error, max_bytes, why, total, room);
}

}  // namespace

std::optional<std::string> read_whole_file(std::string_view game_path, uint64_t max_bytes, read_error* why) {
    std::string bytes;
    size_t total = 0;
    const bool read = read_whole_into(game_path, max_bytes, why, total, [&bytes](size_t n) {
        if (bytes.capacity() < n + 1) {
            bytes.reserve(n + 1);
            advise_huge_pages(bytes.data(), n);
        }
        bytes.resize(n);
        return bytes.data();
    });
    if (!read) return std::nullopt;
    return bytes;
}

void file_buffer::free_bytes::operator()(char* p) const { std::free(p); }

file_buffer::~file_buffer() { unmap(); }

void file_buffer::unmap() {
    if (!mapLength_) return;
    ::munmap(data_, mapLength_);
    mapLength_ = 0;
    data_ = bytes_.get();
    capacity_ = heapCapacity_;
    size_ = 0;
}

bool file_buffer::reserve(size_t count) {
    if (count <= capacity_ && data_) return true;
    // Grows by half again, so a file read on past its first size is no
    // quadratic copy.
    size_t want = std::max<size_t>(std::max(count, capacity_ + capacity_ / 2), 1);
    if (mapLength_) {
        // The mapped image moves into the buffer's own memory.
        char* own = want <= heapCapacity_ ? bytes_.get() : static_cast<char*>(std::malloc(want));
        if (!own) return false;
        const size_t keep = size_;
        std::memcpy(own, data_, keep);
        if (own != bytes_.get()) {
            bytes_.reset(own);
            heapCapacity_ = want;
            advise_huge_pages(own, want);
        }
        unmap();
        size_ = keep;
        return true;
    }
    char* grown = nullptr;
    constexpr size_t huge = size_t{2} << 20;
    if (size_ == 0 && want >= page_prefill_threshold) {
        // Nothing to keep: fresh memory on a huge-page boundary, rounded to
        // whole huge pages, so every page of it can be a huge one (a large
        // block from malloc starts just past a boundary and leaves its first
        // and last 2 MiB in small pages, a fault each).
        want = (want + huge - 1) & ~(huge - 1);
        void* fresh = nullptr;
        if (::posix_memalign(&fresh, huge, want) != 0) return false;
        bytes_.reset(static_cast<char*>(fresh));
        grown = bytes_.get();
    } else {
        grown = static_cast<char*>(std::realloc(bytes_.get(), want));
    }
    if (!grown) return false;
    (void)bytes_.release();
    bytes_.reset(grown);
    data_ = grown;
    capacity_ = heapCapacity_ = want;
    advise_huge_pages(grown, capacity_);
    return true;
}

bool file_buffer::map_file(int fd, size_t size) {
    if (size == 0) return false;
    // Private: a write copies its page and never reaches the file. Mapped
    // for reading while the pages are filled in (writable, every page would
    // be copied at once), then made writable.
    void* image = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (image == MAP_FAILED) return false;
    if (::mprotect(image, size, PROT_READ | PROT_WRITE) != 0) {
        ::munmap(image, size);
        return false;
    }
    unmap();
    data_ = static_cast<char*>(image);
    mapLength_ = capacity_ = size_ = size;
    return true;
}

void file_buffer::release() {
    unmap();
    bytes_.reset();
    data_ = nullptr;
    size_ = capacity_ = heapCapacity_ = 0;
}

bool read_whole_file(std::string_view game_path, uint64_t max_bytes, file_buffer& out, read_error* why) {
    return read_whole_file(game_path, max_bytes, out, landed_bytes(), why);
}

namespace {

// The bytes of a mapped file handed to `landed` as a read gives them: a
// piece at a time through a small buffer that stays in the cache, the way a
// reading tool takes a file. The image is not read for it: on a virtual
// machine the first touch of each of its pages can cost a trap even though
// the kernel has mapped them all (unless the file's cache sits in huge
// pages), and whoever uses the image pays that for the pages it reads, not
// the check. Nothing touches the image here, so a file cut short meanwhile
// fails the read instead of faulting on a page past its end. False when the
// file ends short of the image or a read fails.
bool hand_over_by_reading(const input_file& f, const landed_bytes& landed) {
    const auto piece = std::make_unique_for_overwrite<char[]>(landed_piece);
    for (uint64_t done = 0; done < f.size();) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(landed_piece, f.size() - done));
        if (!f.read_at(done, piece.get(), n)) return false;
        landed(piece.get(), n);
        done += n;
    }
    return true;
}

}  // namespace

bool read_whole_file(std::string_view game_path, uint64_t max_bytes, file_buffer& out, const landed_bytes& landed,
                     read_error* why) {
    out.unmap();
    out.resize_uncleared(0);
    // One open serves the map and, where the file is small or cannot be
    // mapped, the read.
    read_error error = read_error::none;
    input_file f = input_file::open(resolve_path(game_path), &error);
    if (f.is_open() && f.size() >= file_buffer_map_threshold && f.size() <= max_bytes &&
        out.map_file(f.descriptor(), static_cast<size_t>(f.size()))) {
        // A file that grew since the open is read again in full below.
        char probe;
        if (::pread(f.descriptor(), &probe, 1, static_cast<off_t>(f.size())) == 0) {
            if (why) *why = read_error::none;
            if (!landed || hand_over_by_reading(f, landed)) return true;
            if (why) *why = read_error::failed;
            out.unmap();
            return false;
        }
        out.unmap();
    }
    std::unique_ptr<page_prefill> prefill;
    size_t total = 0;
    const bool read = read_whole_into(
        f, error, max_bytes, why, total,
        [&out, &prefill](size_t n) -> char* {
            if (n > out.capacity()) {
                // The memory being filled ahead may move.
                prefill.reset();
                const bool first = out.size() == 0;
                if (!out.reserve(n)) return nullptr;
                if (first) prefill = std::make_unique<page_prefill>(out.data(), n, page_prefill::use::filling);
            }
            out.resize_uncleared(n);
            return out.data();
        },
        landed ? &landed : nullptr);
    prefill.reset();
    if (!read) out.resize_uncleared(0);
    return read;
}

namespace {

// The file a write lands in: a symbolic link is followed to its target, so
// the link stays and the file it names gets the new contents.
std::string follow_links(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char target[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) return path;
        target[n] = '\0';
        if (target[0] == '/') {
            path = target;
        } else {
            size_t slash = path.rfind('/');
            path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
    }
    return path;
}

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// "NAME.tmp-" and the six characters mkstemp puts in place of XXXXXX.
constexpr std::string_view temp_infix = ".tmp-";
constexpr size_t temp_suffix_length = 6;

// Temporaries of `name` that a writer killed between its create and its rename left behind.
// A live writer holds its temporary's lock until the rename (another program
// in the same folder saving the same file), and a kill releases it: only a
// temporary whose lock can be taken at once is removed, and only while held.
void remove_stale_temporaries(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::string prefix = name + std::string(temp_infix);
    while (const dirent* ent = ::readdir(dir)) {
        std::string_view entry = ent->d_name;
        if (entry.size() != prefix.size() + temp_suffix_length || entry.substr(0, prefix.size()) != prefix) continue;
        int fd = ::openat(::dirfd(dir), ent->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlinkat(::dirfd(dir), ent->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// A fresh temporary beside `target`, locked for its writer; -1 when none can
// be made. Another writer's clean-up may remove the file between its create
// and the lock: then it has no name left, and a new one is made.
int create_locked_temporary(const std::string& target, std::string& temp) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp = target + std::string(temp_infix) + std::string(temp_suffix_length, 'X');
        int fd = ::mkstemp(temp.data());
        if (fd < 0) return -1;
        int locked;
        do locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        // A file system without locks: written unlocked, as it must be.
        if (locked != 0) return fd;
        // Still named (or its status unreadable: kept, never left behind).
        struct stat st;
        if (::fstat(fd, &st) != 0 || st.st_nlink > 0) return fd;
        ::close(fd);
    }
    return -1;
}

void sync_folder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool write_file_atomic(std::string_view game_path, std::string_view bytes) {
    std::string target = follow_links(resolve_path(game_path));
    std::string folder = folder_of(target);
    std::string name = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
    remove_stale_temporaries(folder, name);
    std::string temp;
    int fd = create_locked_temporary(target, temp);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // mkstemp creates 0600: the file takes the mode and owner of the one it
    // replaces, a new file is an ordinary user file.
    struct stat old;
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(fd, old.st_mode & 07777);
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Only root may give a file away; the file stays the writer's.
        }
    } else {
        ::fchmod(fd, 0644);
    }
    bool ok = done == bytes.size() && ::fsync(fd) == 0;
    // Renamed before the close: the close ends the lock that keeps other
    // writers' clean-up away from the temporary.
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    ok = (::close(fd) == 0) && ok;
    if (ok) sync_folder(folder);
    return ok;
}

std::string current_folder() {
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    return ec ? std::string(".") : p.string();
}

namespace {

// `with_status`: size and time from one status call per entry; without it the
// kinds come from the listing itself where the file system gives them.
std::vector<folder_entry> list_entries(std::string_view game_path, bool with_status) {
    std::vector<folder_entry> entries;
    std::string folder = resolve_path(game_path);
    if (folder.empty()) folder = ".";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return entries;
    int fd = ::dirfd(dir);
    while (const dirent* ent = ::readdir(dir)) {
        std::string_view name = ent->d_name;
        if (name == "." || name == "..") continue;
        folder_entry e;
        e.name = std::string(name);
        unsigned char type = ent->d_type;
        if (with_status || type == DT_UNKNOWN || type == DT_LNK) {
            struct stat lst, st;
            if (::fstatat(fd, ent->d_name, &lst, AT_SYMLINK_NOFOLLOW) != 0) continue;
            e.is_link = S_ISLNK(lst.st_mode);
            st = lst;
            // A dangling link describes itself.
            if (e.is_link && ::fstatat(fd, ent->d_name, &st, 0) != 0) st = lst;
            e.is_folder = S_ISDIR(st.st_mode);
            e.is_regular = S_ISREG(st.st_mode);
            e.size = static_cast<uint64_t>(st.st_size);
            e.mtime = static_cast<int64_t>(st.st_mtime);
            e.has_status = true;
        } else {
            e.is_folder = type == DT_DIR;
            e.is_regular = type == DT_REG;
        }
        entries.push_back(std::move(e));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const folder_entry& a, const folder_entry& b) { return a.name < b.name; });
    return entries;
}

}  // namespace

std::vector<folder_entry> list_folder(std::string_view game_path) { return list_entries(game_path, true); }

bool file_status(const std::string& path, uint64_t* size, int64_t* mtime) {
    struct stat st;
    // A dangling link describes itself, as in a listing.
    if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0) return false;
    if (size) *size = static_cast<uint64_t>(st.st_size);
    if (mtime) *mtime = static_cast<int64_t>(st.st_mtime);
    return true;
}

bool file_readable_by_others(std::string_view game_path) {
    struct stat st;
    if (::stat(resolve_path(game_path).c_str(), &st) != 0) return false;
    return (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

std::vector<folder_entry> list_folder_kinds(std::string_view game_path) { return list_entries(game_path, false); }

bool wildcard_match(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0;
    size_t star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower_ascii(pattern[p]) == lower_ascii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace platform
