#pragma once
// Sorts 32-bit floats by value without moving them: the result is a rank
// list, the indices of the keys in ascending order. The ranks of the previous
// call are kept and tried first; when they still put the keys in order (the
// same set sorted frame after frame) one walk decides it and nothing else is
// done. Otherwise a least-significant-byte radix sort runs in four passes of
// 256 buckets, the sign handled in the last pass. The keys are never moved;
// memory is allocated only when the count grows beyond the capacity.
#include <cstdint>
#include <memory>

class radix_sorter {
public:
    radix_sorter();
    radix_sorter(const radix_sorter&) = delete;
    radix_sorter& operator=(const radix_sorter&) = delete;

    // Frees both rank buffers; the capacity is kept. The next sort allocates
    // them again.
    void release();
    // Replaces both buffers by buffers of n entries and resets the ranks;
    // false when an allocation fails (the sorter then has no buffers and
    // capacity 0).
    bool resize(uint32_t n);
    // ranks[i] = i below the capacity.
    void reset_ranks();
    // Sorts; a null array or a count of 0 changes nothing. When the buffers
    // cannot be allocated the sorter is left without ranks (ranks() null).
    radix_sorter& sort(const float* keys, uint32_t count);

    // After a sort, ranks()[0 .. count - 1] lists the keys in ascending order.
    const uint32_t* ranks() const { return ranks_.get(); }
    uint32_t capacity() const { return capacity_; }
    uint32_t total_calls() const { return total_calls_; }
    uint32_t coherent_calls() const { return coherent_calls_; }

private:
    uint32_t capacity_ = 0;
    uint32_t previous_count_ = 0;
    std::unique_ptr<uint32_t[]> ranks_;
    std::unique_ptr<uint32_t[]> spare_;
    uint32_t total_calls_ = 0;
    uint32_t coherent_calls_ = 0;
};
