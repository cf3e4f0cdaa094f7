#pragma once
// Builds object scripts from their parts (the data builder and tests): the
// start record with its placement, navigation records, objective blocks,
// handlers, conditions with an else part, and every action by its name. The
// lengths of handlers, blocks and conditions are filled in when each closes.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

class script_builder {
public:
    // The start record: activation delay, placement kind 8-12 and its
    // operands (8: anchor, spread, facing; 9: region, map zone, x, y, height,
    // path point; 10: anchor, distance, speed, A, B; 11: none; 12: anchor,
    // distance, bearing).
    script_builder& start(int32_t delay_ms, int placement, std::initializer_list<double> operands = {});
    script_builder& start(int32_t delay_ms, int placement, const std::vector<double>& operands);
    // A navigation record (10, 14-18) with the operands of its layout.
    script_builder& nav(int code, std::initializer_list<double> operands);
    script_builder& nav(int code, const std::vector<double>& operands);
    script_builder& nav_end();
    // The separator before the next objective block.
    script_builder& separator();
    // An objective block: key 0 always active.
    script_builder& block(int16_t key);
    // A handler header (events 20-30, 33-37, 99, 100) with its key fields.
    script_builder& handler(int event, std::initializer_list<double> keys = {});
    script_builder& handler(int event, const std::vector<double>& keys);
    // A detect-by-filter handler (31, or 32 when `fired`).
    script_builder& detect_filter(bool fired, int32_t race_mask, int32_t caste_mask, const std::vector<int16_t>& targets,
                                  const std::vector<int16_t>& further, const std::vector<int16_t>& classes,
                                  const std::vector<int16_t>& items);
    // An action by its name ("signal", "flag1", "patrol" ...) and operands;
    // a list at the layout's end takes the remaining operands (pairs for
    // the store lists).
    script_builder& action(const char* name, std::initializer_list<double> operands = {});
    script_builder& action(const char* name, const std::vector<double>& operands);
    // A condition record (kind 0-35; 0x9E when `negate`) opening a block,
    // its else part and its end.
    script_builder& if_(int kind, int16_t arg1, int16_t arg2 = 0, bool negate = false);
    script_builder& else_();
    script_builder& end_if();
    // Bytes as they stand.
    script_builder& raw(std::initializer_list<uint8_t> bytes);

    // The script (without the end record the loader adds), or nothing when a
    // part was wrong (error() says which).
    std::optional<std::vector<uint8_t>> finish();
    const std::string& error() const { return error_; }

private:
    void fail(const std::string& text);
    void operands(const char* layout, const double* values, size_t count, const char* what);
    void close_handler();
    void close_block();
    void patch16(size_t at, size_t value);

    std::vector<uint8_t> bytes_;
    std::string error_;
    long handler_ = -1;
    long block_ = -1;
    struct open_if {
        size_t condition;
        long skip = -1;
    };
    std::vector<open_if> ifs_;
};
