// The designed picture, to the pixel: what the snapshot program writes after 1, 2, 33 and
// 40 frames from start-up, held as fingerprints of the picture and of the scale strip.
// A change anywhere under the window (channel model, raster primitives, the way a frame
// reaches the screen, the scale's text) that moves one pixel shows here.

#include "PictureLayout.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// FNV-1a over the red, green and blue bytes of a rectangle, row by row from the top.
std::uint64_t Fingerprint(const QImage& image, const QRect& area)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    const auto add = [&hash](unsigned byte) {
        hash ^= byte;
        hash *= 0x100000001b3u;
    };
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            add(qRed(pixel));
            add(qGreen(pixel));
            add(qBlue(pixel));
        }
    return hash;
}

struct Golden {
    int frames;
    std::uint64_t picture;
    std::uint64_t scale;
};

const QRect PictureArea(PictureLeft, PictureTop, PictureWidth, PictureHeight);
const QRect ScaleStrip(0, 0, PictureLeft, 480);

} // namespace

TEST(GoldenPictureTest, SnapshotsAfterOneTwoThirtyThreeAndFortyFramesAreTheDesignedPictures)
{
    const Golden goldens[] = {
        {1, 0x3d6c78053e1f5549u, 0x205f568bd33b8bddu},
        {2, 0x748e537080eea279u, 0x205f568bd33b8bddu},
        {33, 0x63b320e106790b89u, 0x205f568bd33b8bddu},
        {40, 0x67d47623593f7c29u, 0x205f568bd33b8bddu},
    };
    QTemporaryDir dir;
    for (const Golden& golden : goldens) {
        SCOPED_TRACE(golden.frames);
        const QString out = dir.filePath(QString("eye-%1.png").arg(golden.frames));
        QProcess process;
        process.start(SNAPSHOT_PROGRAM, {QString::number(golden.frames), out});
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QImage image(out);
        ASSERT_EQ(image.size(), QSize(585, 480));
        EXPECT_EQ(Fingerprint(image, PictureArea), golden.picture) << std::hex << Fingerprint(image, PictureArea);
        EXPECT_EQ(Fingerprint(image, ScaleStrip), golden.scale) << std::hex << Fingerprint(image, ScaleStrip);
    }
}
