#include "render/gfx_con.h"

// Success is anything but -1 to the application core.
int GfxCon::createDevice(GfxInstance, GfxWindow) { return 0; }

int GfxCon::releaseDevice() { return 0; }

const char* GfxCon::getDeviceDescription() { return "Console Device"; }

const char* GfxCon::getLastError() { return nullptr; }

// Nothing is drawn, so nothing is queued either: a queue that no viewport
// change ever drains would only grow.
void GfxCon::queueParticleDraw(int, const zrMatrix*, zrFastParticles*) {}

void GfxCon::clear(unsigned) {}
