#pragma once

// Numbers as the program writes them into files, reports and descriptions: always with a
// point, whatever the locale says about decimal commas.

#include <charconv>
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
// The whole number of type Whole that the whole of text writes; empty for anything else,
// a number beyond the type's range included.
template <typename Whole>
std::optional<Whole> WholeNumberFromText(std::string_view text)
{
    Whole value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}
