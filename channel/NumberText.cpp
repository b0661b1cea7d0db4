/*
 * Converts doubles to and from text with std::charconv, so the decimal point never follows the
 * locale.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>

namespace {

constexpr std::size_t Room = 64;

} // namespace

// std::to_chars never consults the locale, unlike printf's family.
std::string ShortestText(double value)
{
    char text[Room];
    const auto result = std::to_chars(text, text + Room, value);
    // No error check here: the shortest round-trip text of a double is far below Room characters.
    return std::string(text, result.ptr);
}

std::optional<double> NumberFromText(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts "inf" and "nan", so isfinite turns those away. An overflowing value fails
    // through the error code.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string FixedText(double value, int decimals)
{
    char text[Room];
    auto result = std::to_chars(text, text + Room, value, std::chars_format::fixed, decimals);
    // Fixed notation of a huge value such as 1e300 needs more than Room characters, so scientific
    // is tried instead.
    if (result.ec != std::errc())
        result = std::to_chars(text, text + Room, value, std::chars_format::scientific, decimals);
    return std::string(text, result.ptr);
}
