/*
 * Keeps palette and font objects in one process-wide map keyed by serial numbers, which are cast
 * to the handles callers hold. The create functions copy the caller's record into a new entry and
 * bump a per-kind counter. DeleteObject erases the entry and decrements its counter, while the
 * query functions copy data back out of live entries only.
 */
#include "Gdi.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <variant>

namespace {

// Entries past count stay zeroed; count never exceeds the array's 256.
struct PaletteObject {
    WORD count = 0;
    std::array<PALETTEENTRY, 256> entries{};
};

struct FontObject {
    LOGFONTA logFont{};
};

using GdiObject = std::variant<PaletteObject, FontObject>;

// palettes and fonts count live objects; refusedDeletes counts deletes of null or unknown handles.
struct LiveObjects {
    std::unordered_map<std::uintptr_t, GdiObject> all;
    // Starts above the small numbers a stray integer is likely to hold.
    std::uintptr_t lastSerial = 0x1000;
    int palettes = 0;
    int fonts = 0;
    int refusedDeletes = 0;
};

LiveObjects& Live()
{
    static LiveObjects live;
    return live;
}

std::uintptr_t SerialOf(HGDIOBJ object)
{
    return reinterpret_cast<std::uintptr_t>(object);
}

template <class Object>
Object* Find(HGDIOBJ object)
{
    auto& all = Live().all;
    auto it = all.find(SerialOf(object));
    return it == all.end() ? nullptr : std::get_if<Object>(&it->second);
}

template <class Handle>
Handle Add(GdiObject object)
{
    auto& live = Live();
    // Pre-increment, so the first handle is 0x1001; lastSerial only grows, so no serial repeats.
    const std::uintptr_t serial = ++live.lastSerial;
    live.all.emplace(serial, std::move(object));
    return reinterpret_cast<Handle>(serial);
}

} // namespace

HPALETTE CreatePalette(const LOGPALETTE* logPalette)
{
    PaletteObject palette;
    // A record claiming 300 entries keeps just 256.
    palette.count = std::min<WORD>(logPalette->palNumEntries, 256);
    std::copy_n(logPalette->palPalEntry, palette.count, palette.entries.begin());
    ++Live().palettes;
    return Add<HPALETTE>(palette);
}

HFONT CreateFontIndirectA(const LOGFONTA* logFont)
{
    FontObject font{*logFont};
    // Forces termination, so a face name filling all 32 bytes still reads as a string.
    font.logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    ++Live().fonts;
    return Add<HFONT>(font);
}

bool DeleteObject(HGDIOBJ object)
{
    auto& live = Live();
    auto it = live.all.find(SerialOf(object));
    if (object == nullptr || it == live.all.end()) {
        ++live.refusedDeletes;
        return false;
    }
    // The variant has only these two kinds, so anything else is a font.
    if (std::holds_alternative<PaletteObject>(it->second))
        --live.palettes;
    else
        --live.fonts;
    live.all.erase(it);
    return true;
}

int GetObjectA(HGDIOBJ object, int bufferSize, void* buffer)
{
    if (buffer == nullptr || bufferSize <= 0)
        return 0;
    if (const FontObject* font = Find<FontObject>(object)) {
        // The copy is cut to the buffer: a 10-byte buffer gets the first 10 bytes.
        const int size = std::min<int>(bufferSize, sizeof(LOGFONTA));
        std::memcpy(buffer, &font->logFont, size);
        return size;
    }
    if (const PaletteObject* palette = Find<PaletteObject>(object)) {
        const int size = std::min<int>(bufferSize, sizeof(WORD));
        std::memcpy(buffer, &palette->count, size);
        return size;
    }
    return 0;
}

unsigned GetPaletteEntries(HPALETTE handle, unsigned start, unsigned count, PALETTEENTRY* entries)
{
    const PaletteObject* palette = Find<PaletteObject>(handle);
    if (palette == nullptr || entries == nullptr || start >= palette->count)
        return 0;
    // With 16 entries, start 10 and count 20, this copies 6.
    const unsigned copied = std::min<unsigned>(count, palette->count - start);
    std::copy_n(palette->entries.begin() + start, copied, entries);
    return copied;
}

GdiObjectCounts GdiCounts()
{
    const auto& live = Live();
    return {live.palettes, live.fonts, live.refusedDeletes};
}

bool GdiIsAlive(HGDIOBJ object)
{
    return object != nullptr && Live().all.count(SerialOf(object)) != 0;
}
