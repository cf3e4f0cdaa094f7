#pragma once
// Points the program log at a scratch file for the life of the object, so a
// test can read what the code under test logged.
#include <cstdio>
#include <string>

#include "core/core.h"

class LogCapture {
public:
    LogCapture() : saved_(program_log), file_(std::tmpfile()) { program_log = file_; }
    ~LogCapture() {
        program_log = saved_;
        if (file_) std::fclose(file_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything logged since construction or the last clear.
    std::string text() const {
        std::string out;
        if (!file_) return out;
        std::fflush(file_);
        long end = std::ftell(file_);
        std::fseek(file_, start_, SEEK_SET);
        out.resize(size_t(end - start_));
        size_t got = std::fread(out.data(), 1, out.size(), file_);
        out.resize(got);
        std::fseek(file_, 0, SEEK_END);
        return out;
    }
    void clear() {
        if (!file_) return;
        std::fflush(file_);
        start_ = std::ftell(file_);
    }
    bool contains(const std::string& line) const { return text().find(line) != std::string::npos; }

private:
    FILE* saved_;
    FILE* file_;
    long start_ = 0;
};
