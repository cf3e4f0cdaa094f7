/*
 * Holds no state, so logging works in any order, even before open.
 */
#include "render/gfx_log.h"

GfxLog gfx_log;

void GfxLog::open() {}
void GfxLog::close() {}
void GfxLog::error(const char*) {}
void GfxLog::errorText(const char*, const char*) {}
void GfxLog::errorValue(const char*, int) {}
void GfxLog::info(const char*, ...) {}
