/*
 * Keeps a fixed table of the displays, each with its kind, menu caption, snapshot name and a
 * function that builds it on a target with the options. Both lookups search the table in order,
 * one by command name and one by kind.
 */
#include "Displays.h"

#include "DensityDisplay.h"
#include "PhosphorDisplay.h"

#include <algorithm>
#include <stdexcept>

namespace {

const TDisplayRow Rows[] = {
    {TDisplay::Phosphor, "Phosphor", "phosphor",
     [](const TDisplayTarget& target, const TDisplayOptions& options) -> std::unique_ptr<TEyeDisplay> {
         return std::make_unique<TPhosphorDisplay>(target, options);
     }},
    {TDisplay::Density, "Density", "density",
     [](const TDisplayTarget& target, const TDisplayOptions& options) -> std::unique_ptr<TEyeDisplay> {
         return std::make_unique<TDensityDisplay>(target, options);
     }},
};

} // namespace

std::span<const TDisplayRow> Displays()
{
    return Rows;
}

const TDisplayRow* DisplayNamed(std::string_view name)
{
    const auto row = std::find_if(std::begin(Rows), std::end(Rows), [name](const auto& r) { return name == r.CommandName; });
    // An unknown name gives null rather than throwing, so the caller reports a bad --display value
    // itself.
    return row == std::end(Rows) ? nullptr : row;
}

const TDisplayRow& DisplayRow(TDisplay display)
{
    const auto row = std::find_if(std::begin(Rows), std::end(Rows), [display](const auto& r) { return r.Kind == display; });
    // A kind with no row throws.
    if (row == std::end(Rows))
        throw std::out_of_range("unknown display");
    return *row;
}
