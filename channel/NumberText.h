#pragma once

// Numbers as the program writes them into files, reports and descriptions: always with a
// point, whatever the locale says about decimal commas.

#include <optional>
#include <string>
#include <string_view>

// The shortest text that reads back as value: 25, 12.5, 10.004.
std::string ShortestText(double value);
// With decimals digits after the point: FixedText(0.21571, 4) is "0.2157".
std::string FixedText(double value, int decimals);
// The finite number the whole of text writes, with a point in any locale; empty for
// anything else.
std::optional<double> NumberFromText(std::string_view text);
