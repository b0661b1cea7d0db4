#include "Gdi.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace {

struct LiveObjects {
    std::unordered_set<GdiObject*> all;
    int palettes = 0;
    int fonts = 0;
    int refusedDeletes = 0;
};

LiveObjects& Live()
{
    static LiveObjects live;
    return live;
}

} // namespace

HPALETTE CreatePalette(const LOGPALETTE* logPalette)
{
    auto* palette = new GdiPalette;
    palette->count = std::min<WORD>(logPalette->palNumEntries, 256);
    std::copy_n(logPalette->palPalEntry, palette->count, palette->entries.begin());
    Live().all.insert(palette);
    ++Live().palettes;
    return palette;
}

HFONT CreateFontIndirectA(const LOGFONTA* logFont)
{
    auto* font = new GdiFont;
    font->logFont = *logFont;
    font->logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    Live().all.insert(font);
    ++Live().fonts;
    return font;
}

bool DeleteObject(HGDIOBJ object)
{
    auto& live = Live();
    if (object == nullptr || live.all.erase(object) == 0) {
        ++live.refusedDeletes;
        return false;
    }
    if (dynamic_cast<GdiPalette*>(object))
        --live.palettes;
    else
        --live.fonts;
    delete object;
    return true;
}

int GetObjectA(HGDIOBJ object, int bufferSize, void* buffer)
{
    if (!GdiIsAlive(object) || buffer == nullptr || bufferSize <= 0)
        return 0;
    if (auto* font = dynamic_cast<GdiFont*>(object)) {
        const int size = std::min<int>(bufferSize, sizeof(LOGFONTA));
        std::memcpy(buffer, &font->logFont, size);
        return size;
    }
    auto* palette = static_cast<GdiPalette*>(object);
    const int size = std::min<int>(bufferSize, sizeof(WORD));
    std::memcpy(buffer, &palette->count, size);
    return size;
}

GdiObjectCounts GdiCounts()
{
    const auto& live = Live();
    return {live.palettes, live.fonts, live.refusedDeletes};
}

bool GdiIsAlive(HGDIOBJ object)
{
    return object != nullptr && Live().all.count(object) != 0;
}
