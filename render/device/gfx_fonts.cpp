// GfxD3D: the font registry, text drawing and measuring, and the lines the
// default font draws.
#include "render/device/gfx_d3d.h"
#include "render/gfx_log.h"

// Keeps fonts in a map by handle and draws and measures text with the current one. Font 0 is the
// fallback when no other font is selected, and it also draws the 3D and 2D lines. The current and
// default fonts are plain pointers into the map, so they must be moved off a font before it is
// erased. Drawn text is completed by flushText, which endScene calls as the outermost scene
// closes.
TextureFont* GfxD3D::findFont(int font) {
    auto it = fonts.find(font);
    return it == fonts.end() ? nullptr : it->second.get();
}

// Indexing adds an empty entry if handle 0 is absent, so the result can be null, and code that
// walks the map has to allow for null fonts.
TextureFont* GfxD3D::fontZero() { return fonts[0].get(); }

int GfxD3D::addFont(std::unique_ptr<TextureFont> font, const GfxLogFont* logFont) {
    int handle = nextFontHandle++;
    // The caller's description is read only here; the font reads a copy.
    GfxLogFont description;
    if (logFont) {
        description = *logFont;
        description.lfCharSet = 1;  // DEFAULT_CHARSET
        // The font borrows a local variable, so the pointer is cleared again before this method
        // returns.
        font->logFont = &description;
    }
    if (device) {
        const char* why = "";
        if (!font->initDeviceObjects(device.get(), &why))
            gfx_log.errorText("Font could not be made: ", why);
        else if (!font->restoreDeviceObjects())
            gfx_log.errorText("Font buffer could not be made: ", font->face);
    }
    font->logFont = nullptr;
    // The font is registered even if its device objects failed or there is no device yet; the
    // caller still gets a handle, and drawText refuses a font without a device or vertex buffer.
    fonts[handle] = std::move(font);
    return handle;
}

int GfxD3D::createFont(const char* face, const GfxLogFont* logFont) {
    return addFont(std::make_unique<TextureFont>(face, 20u, 0u), logFont);
}

int GfxD3D::createFontSized(const char* face, int size, int flags) {
    return addFont(std::make_unique<TextureFont>(face, unsigned(size), unsigned(flags)), nullptr);
}

void GfxD3D::deleteFont(int font) {
    auto it = fonts.find(font);
    if (it == fonts.end()) return;
    TextureFont* f = it->second.get();
    // Deleting font 0 leaves no current font, since falling back to it would keep a pointer to the
    // object about to be destroyed.
    if (f && f == currentFont) currentFont = font == 0 ? nullptr : fontZero();
    if (f && f == defaultFont) defaultFont = nullptr;
    fonts.erase(font);
}

void GfxD3D::selectFont(int font) {
    TextureFont* f = findFont(font);
    currentFont = f ? f : fontZero();
}

void GfxD3D::drawText(const char* text, int x, int y, int colour, int hAlign, int vAlign, const GfxRect* clip,
                      int background) {
    if (!currentFont) currentFont = fontZero();
    if (!currentFont || !text) return;
    if (!currentFont->device || !currentFont->vertexBuffer) {
        lastError = gpu::error_name(gpu::ERR_INVALIDCALL);
        return;
    }
    int w = 0, h = 0;
    currentFont->getTextExtent(text, &w, &h);
    if (w == 0 || h == 0) return;
    // 1 puts the text's far edge at the point and 2 its middle: with x = 100 and w = 40, x becomes
    // 60 or 80.
    if (hAlign == 1) x -= w;
    if (hAlign == 2) x -= w / 2;
    if (vAlign == 1) y -= h;
    if (vAlign == 2) y -= h / 2;
    // Opaque black means no background, so it cannot be asked for as a fill colour.
    if (background != int(0xFF000000)) fillRect(x, y, x + w, y + h, background);
    // Outside a scene the text gets one of its own, and closing it flushes the text at once.
    bool bracket = sceneLevel == 0;
    if (bracket) beginScene();
    failed(currentFont->drawText(float(x), float(y), uint32_t(colour), text, clip));
    if (bracket) endScene();
}

int GfxD3D::getTextWidth(const char* text, int count) {
    if (!currentFont) return 0;
    int w = 0;
    currentFont->getTextExtent(text, &w, nullptr, count);
    return w;
}

int GfxD3D::getTextHeight(const char* text, int count) {
    if (!currentFont) return 0;
    int h = 0;
    currentFont->getTextExtent(text, nullptr, &h, count);
    return h + 1;
}

void GfxD3D::flushText() {
    for (auto& [handle, f] : fonts)
        if (f) failed(f->flush());
}

void GfxD3D::drawLine3D(float x1, float y1, float z1, float x2, float y2, float z2, int colour) {
    TextureFont* f = findFont(0);
    if (!f) return;
    flushStates();
    f->drawLine3D(x1, y1, z1, x2, y2, z2, uint32_t(colour));
}

void GfxD3D::drawLine2D(float x1, float y1, float x2, float y2, int colour) {
    TextureFont* f = findFont(0);
    if (!f) return;
    flushStates();
    f->drawLine2D(x1, y1, x2, y2, uint32_t(colour));
}
