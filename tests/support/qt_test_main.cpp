// Test entry for everything that needs a Qt application object: runs headless on the
// offscreen platform unless the caller chose another one, and keeps whatever Qt and the
// program keep of a user's (the file dialogs' history, the window's settings) in a folder
// of the run's own, never in the user's.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const QTemporaryDir configuration;
    if (!configuration.isValid())
        return 1;
    setenv("XDG_CONFIG_HOME", configuration.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
