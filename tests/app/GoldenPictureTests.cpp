// The designed picture, to the pixel: what the snapshot program writes after 1, 2, 33 and
// 40 frames from start-up, held as fingerprints of the picture and of the scale strip.
// A change anywhere under the window (channel model, raster primitives, the way a frame
// reaches the screen, the scale's text) that moves one pixel shows here. The 40 frames'
// picture is also docs/eye-diagram.png, which is compared whole.
//
// The test makes its own goldens. With EYEDIAGRAM_WRITE_GOLDENS naming a folder, it writes
// there the pictures it measured (eye-<frames>.png) and goldens.txt, the table below as it
// reads for them:
//     export EYEDIAGRAM_WRITE_GOLDENS=/tmp/goldens QT_QPA_PLATFORM=offscreen
//     build-release/tests/app_tests --gtest_filter='GoldenPictureTest.*'
// After a change meant to move pixels, goldens.txt replaces the table's rows and
// eye-40.png replaces docs/eye-diagram.png. A picture that differs from its golden is
// kept in golden-failures/ beside the test program, and the failure names it.

#include "PictureLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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

// The picture that came out, kept where the build's outputs are; its path.
std::string KeepFailed(const QString& picture, int frames)
{
    const QString folder = QCoreApplication::applicationDirPath() + "/golden-failures";
    QDir().mkpath(folder);
    const QString kept = QString("%1/eye-%2.png").arg(folder).arg(frames);
    QFile::remove(kept);
    QFile::copy(picture, kept);
    return kept.toStdString();
}

std::string Hex(std::uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llxu", static_cast<unsigned long long>(value));
    return text;
}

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
    const char* writeTo = std::getenv("EYEDIAGRAM_WRITE_GOLDENS");
    if (writeTo)
        QDir().mkpath(writeTo);
    std::string table;
    for (const Golden& golden : goldens) {
        SCOPED_TRACE(golden.frames);
        const QString out = dir.filePath(QString("eye-%1.png").arg(golden.frames));
        QProcess process;
        process.start(SNAPSHOT_PROGRAM, {QString::number(golden.frames), out});
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QImage image(out);
        ASSERT_EQ(image.size(), QSize(585, 480));
        const std::uint64_t picture = Fingerprint(image, PictureArea), scale = Fingerprint(image, ScaleStrip);
        table += "        {" + std::to_string(golden.frames) + ", " + Hex(picture) + ", " + Hex(scale) + "},\n";
        if (writeTo)
            QFile::copy(out, QDir(writeTo).filePath(QString("eye-%1.png").arg(golden.frames)));
        const bool asDocumented =
            golden.frames != 40 || image == QImage(QDir(SHIPPED_PALETTES).filePath("../docs/eye-diagram.png"));
        if (picture != golden.picture || scale != golden.scale || !asDocumented) {
            const std::string kept = KeepFailed(out, golden.frames);
            EXPECT_EQ(Hex(picture), Hex(golden.picture)) << "the picture, kept in " << kept;
            EXPECT_EQ(Hex(scale), Hex(golden.scale)) << "the scale, kept in " << kept;
            EXPECT_TRUE(asDocumented) << "not docs/eye-diagram.png; the picture is kept in " << kept;
        }
    }
    if (writeTo) {
        QFile file(QDir(writeTo).filePath("goldens.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << writeTo;
        file.write(table.c_str());
    }
}
