#pragma once
// The console device of the dedicated server (started with -console): the
// game runs its whole start-up, frame and shutdown code against it and
// nothing is drawn. It needs no display, no window and no graphics library.
//
// What callers meet: every create operation hands out handle 0 (so start-up
// gets a "Virtual Backbuffer" and reports nothing), lookups answer 0, locks
// answer null, the shader versions read 2.0, the option setters and the
// device queries answer false, and project, unproject and the sphere test run
// over identity transforms and the viewport table as stored. Those are the
// base values of Gfx; the console only provides the operations every device
// must have.
#include "render/gfx.h"

class GfxCon : public Gfx {
public:
    int createDevice(GfxInstance instance, GfxWindow window) override;
    int releaseDevice() override;
    const char* getDeviceDescription() override;
    const char* getLastError() override;
    void queueParticleDraw(int viewport, const zrMatrix* view, zrFastParticles* emitter) override;
    void clear(unsigned flags) override;
};
