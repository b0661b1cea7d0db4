#pragma once

// Palette and font objects addressed by handles, with the record layouts the image
// component fills in. Handles are owned by whoever received them last; deleting one twice
// or deleting a handle that was never made is refused and counted, never undefined.

#include <array>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using LONG = std::int32_t;
using CHAR = char;

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

// Room for a full 256-entry palette, so the record is one fixed-size block of 1028 bytes.
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[256];
};
static_assert(sizeof(LOGPALETTE) == 1028);

constexpr int LF_FACESIZE = 32;

struct LOGFONTA {
    LONG lfHeight;       // negative: character height in pixels; positive: cell height
    LONG lfWidth;
    LONG lfEscapement;   // tenths of a degree, counter-clockwise
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTA) == 60);

constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE OUT_TT_ONLY_PRECIS = 7;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

// Handles name objects kept by this layer; they are serial numbers, never addresses, and
// no number is given out twice. A handle kept after its object was deleted therefore
// stays dead for good: it can never come to name, or delete, a later object.
struct HPALETTE__;
struct HFONT__;
using HGDIOBJ = void*;
using HPALETTE = HPALETTE__*;
using HFONT = HFONT__*;

HPALETTE CreatePalette(const LOGPALETTE* logPalette);
HFONT CreateFontIndirectA(const LOGFONTA* logFont);
// False, and nothing freed, for a null handle or one that is not alive.
bool DeleteObject(HGDIOBJ object);
// Copies a font's LOGFONTA (or a palette's entry count) into buffer; returns the bytes
// written, 0 for a handle that is not alive.
int GetObjectA(HGDIOBJ object, int bufferSize, void* buffer);
// Copies up to count of a palette's entries from start on into entries; returns how many
// were copied, 0 for a handle that is not a live palette.
unsigned GetPaletteEntries(HPALETTE palette, unsigned start, unsigned count, PALETTEENTRY* entries);

// What is alive right now, so that tests can catch a leaked or doubly deleted handle.
struct GdiObjectCounts {
    int palettes = 0;
    int fonts = 0;
    int refusedDeletes = 0;
};
GdiObjectCounts GdiCounts();
bool GdiIsAlive(HGDIOBJ object);
