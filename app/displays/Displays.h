#pragma once

// The displays the picture can show, as the picture menu and the snapshot program offer
// them.

#include "EyeDisplay.h"

#include <memory>
#include <span>
#include <string_view>

enum class TDisplay { Phosphor, Density };

struct TDisplayRow {
    TDisplay Kind;
    const char* Caption;     // in the picture menu's "Display" submenu
    const char* CommandName; // the snapshot's --display value
    std::unique_ptr<TEyeDisplay> (*Make)(const TDisplayTarget& target, const TDisplayOptions& options);
};

// Every display, in the menu's order; the first is the window's own.
std::span<const TDisplayRow> Displays();
const TDisplayRow& DisplayRow(TDisplay display);
// The display whose CommandName is name, or null.
const TDisplayRow* DisplayNamed(std::string_view name);
