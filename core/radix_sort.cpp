#include "core/radix_sort.h"

#include <cstring>
#include <new>
#include <utility>

radix_sorter::radix_sorter() { reset_ranks(); }

void radix_sorter::release() {
    ranks_.reset();
    spare_.reset();
}

bool radix_sorter::resize(uint32_t n) {
    release();
    ranks_.reset(new (std::nothrow) uint32_t[n]);
    spare_.reset(new (std::nothrow) uint32_t[n]);
    if (!ranks_ || !spare_) {
        release();
        capacity_ = 0;
        previous_count_ = 0;
        return false;
    }
    capacity_ = n;
    reset_ranks();
    return true;
}

void radix_sorter::reset_ranks() {
    if (!ranks_) return;
    for (uint32_t i = 0; i < capacity_; ++i) ranks_[i] = i;
}

radix_sorter& radix_sorter::sort(const float* keys, uint32_t count) {
    if (!keys || count == 0) return *this;
    ++total_calls_;
    // Buffers released since the last sort are allocated again, as for a
    // count beyond the capacity.
    if (count != previous_count_ || !ranks_) {
        if (capacity_ < count || !ranks_) {
            if (!resize(count)) return *this;
        } else {
            reset_ranks();
        }
        previous_count_ = count;
    }

    uint32_t* ranks = ranks_.get();
    uint32_t* spare = spare_.get();
    auto bits = [keys](uint32_t i) {
        uint32_t u;
        std::memcpy(&u, &keys[i], sizeof u);
        return u;
    };

    // Coherence test and the four histograms in one walk. The histograms count
    // the keys in memory order; from the first disorder on, only counting is
    // left to do.
    uint32_t histogram[4][256] = {};
    auto count_key = [&](uint32_t i) {
        uint32_t u = bits(i);
        ++histogram[0][u & 0xff];
        ++histogram[1][(u >> 8) & 0xff];
        ++histogram[2][(u >> 16) & 0xff];
        ++histogram[3][u >> 24];
    };
    uint32_t i = 0;
    float previous = keys[ranks[0]];
    for (; i < count; ++i) {
        float v = keys[ranks[i]];
        if (v < previous) break;
        previous = v;
        count_key(i);
    }
    if (i == count) {
        ++coherent_calls_;
        return *this;
    }
    for (; i < count; ++i) count_key(i);

    uint32_t negatives = 0;
    for (int b = 128; b < 256; ++b) negatives += histogram[3][b];

    uint32_t first = bits(0);
    uint32_t offsets[256];
    for (int pass = 0; pass < 4; ++pass) {
        const uint32_t* counters = histogram[pass];
        int shift = 8 * pass;
        uint32_t first_byte = (first >> shift) & 0xff;
        bool all_same = counters[first_byte] == count;

        if (pass < 3) {
            if (all_same) continue;
            offsets[0] = 0;
            for (int b = 1; b < 256; ++b) offsets[b] = offsets[b - 1] + counters[b - 1];
            for (uint32_t k = 0; k < count; ++k) {
                uint32_t id = ranks[k];
                spare[offsets[(bits(id) >> shift) & 0xff]++] = id;
            }
        } else if (!all_same) {
            // Non-negative keys after all negative ones, ascending; negative
            // keys from the most negative (largest bit pattern) on, each
            // bucket filled from its end so that its order is reversed.
            offsets[0] = negatives;
            for (int b = 1; b < 128; ++b) offsets[b] = offsets[b - 1] + counters[b - 1];
            offsets[255] = 0;
            for (int b = 254; b >= 128; --b) offsets[b] = offsets[b + 1] + counters[b + 1];
            for (int b = 128; b < 256; ++b) offsets[b] += counters[b];
            for (uint32_t k = 0; k < count; ++k) {
                uint32_t id = ranks[k];
                uint32_t t = bits(id) >> 24;
                if (t > 127)
                    spare[--offsets[t]] = id;
                else
                    spare[offsets[t]++] = id;
            }
        } else {
            if (first_byte < 128) continue;
            // Every key negative with the same top byte: the ascending bit
            // patterns are descending values.
            for (uint32_t k = 0; k < count; ++k) spare[k] = ranks[count - 1 - k];
        }
        std::swap(ranks, spare);
    }
    // The local pointers were exchanged once per pass that ran; keep the
    // owners in step.
    if (ranks != ranks_.get()) std::swap(ranks_, spare_);
    return *this;
}
