#pragma once
// The renderer's diagnostic sink. This build keeps no graphics log: every
// operation accepts its arguments and drops them. Messages that an operator
// must be able to read (stack faults, missing resource sets) go to the program
// log instead (core/log.h).

class GfxLog {
public:
    void open();
    void close();
    void error(const char* text);
    void errorText(const char* text, const char* text2);
    void errorValue(const char* text, int value);
    void info(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// The one graphics log of the process; it lives for the whole run.
extern GfxLog gfx_log;
