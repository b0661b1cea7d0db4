#pragma once

// A small pixel block for the raster tests. Its bytes outside the pixels (guards before
// and after, padding at the end of each row) hold a varied pattern, so an overrun that
// writes any colour is caught; Holds() compares every byte of the block, not just the
// pixels a routine was meant to write.

#include "RowTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct Point {
    std::uint32_t x;
    std::uint32_t y;
    bool operator==(const Point&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Point& p)
{
    return os << '(' << p.x << ", " << p.y << ')';
}

struct Pixel {
    std::uint32_t x;
    std::uint32_t y;
    std::uint8_t value;
};

class PixelCanvas {
public:
    // Contiguous: row y at y strides above row 0, as in a bitmap. Scattered: rows in an
    // irregular order in memory, which only a routine that finds every row through the
    // table can draw into correctly.
    enum class Layout { Contiguous, Scattered };

    PixelCanvas(std::uint32_t width, std::uint32_t height, std::uint32_t stride, std::uint8_t fill,
                Layout layout = Layout::Contiguous)
        : width_(width), height_(height), stride_(stride),
          memory_(kGuard + std::size_t{height} * stride + kGuard), rowOffset_(height), table_(height)
    {
        for (std::size_t i = 0; i < memory_.size(); ++i)
            memory_[i] = static_cast<std::uint8_t>(i * 37 + 11);
        const std::uint32_t evenRows = (height + 1) / 2;
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint32_t slot = layout == Layout::Contiguous ? y : (y % 2 == 0 ? y / 2 : evenRows + y / 2);
            rowOffset_[y] = kGuard + std::size_t{slot} * stride;
            std::fill_n(memory_.begin() + static_cast<std::ptrdiff_t>(rowOffset_[y]), width, fill);
        }
        decoy_ = memory_;
        for (std::uint32_t y = 0; y < height; ++y)
            table_[y] = memory_.data() + rowOffset_[y];
        Rebase();
    }

    RowTable Table() { return table_.data(); }
    std::uint8_t& At(std::uint32_t x, std::uint32_t y) { return memory_[rowOffset_[y] + x]; }

    // Takes the current contents as the starting point, after a test has set pixels up.
    void Rebase()
    {
        base_ = memory_;
        decoyBase_ = decoy_;
    }

    // Points every table entry except the given ones at a copy of the block, so that a
    // routine looking up any other entry writes into the copy, which must stay untouched.
    void DecoyAllBut(std::initializer_list<std::uint32_t> entries)
    {
        for (std::uint32_t y = 0; y < height_; ++y)
            if (std::find(entries.begin(), entries.end(), y) == entries.end())
                table_[y] = decoy_.data() + rowOffset_[y];
    }

    // The block must hold its starting contents with exactly these writes applied, in
    // order, and nothing else changed.
    ::testing::AssertionResult Holds(const std::vector<Pixel>& writes) const
    {
        std::vector<std::uint8_t> expected = base_;
        for (const Pixel& p : writes)
            expected[rowOffset_[p.y] + p.x] = p.value;
        for (std::size_t i = 0; i < memory_.size(); ++i)
            if (memory_[i] != expected[i])
                return ::testing::AssertionFailure() << Where(i) << " is " << int{memory_[i]} << ", expected "
                                                     << int{expected[i]};
        for (std::size_t i = 0; i < decoy_.size(); ++i)
            if (decoy_[i] != decoyBase_[i])
                return ::testing::AssertionFailure() << "write through an unexpected table entry, at " << Where(i);
        return ::testing::AssertionSuccess();
    }

private:
    static constexpr std::size_t kGuard = 32;

    std::string Where(std::size_t offset) const
    {
        for (std::uint32_t y = 0; y < height_; ++y) {
            if (offset >= rowOffset_[y] && offset < rowOffset_[y] + stride_) {
                const std::size_t x = offset - rowOffset_[y];
                return (x < width_ ? "pixel (" : "row padding (") + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
        return offset < kGuard ? "guard byte before the block" : "guard byte after the block";
    }

    std::uint32_t width_;
    std::uint32_t height_;
    std::uint32_t stride_;
    std::vector<std::uint8_t> memory_;
    std::vector<std::uint8_t> decoy_;
    std::vector<std::uint8_t> base_;
    std::vector<std::uint8_t> decoyBase_;
    std::vector<std::size_t> rowOffset_;
    std::vector<PixelRow> table_;
};

// The pixels of each point set to one value.
inline std::vector<Pixel> Painted(const std::vector<Point>& points, std::uint8_t value)
{
    std::vector<Pixel> out;
    for (const Point& p : points)
        out.push_back({p.x, p.y, value});
    return out;
}
