// One main for every suite: suites that drive widgets get a QApplication on
// the offscreen platform, the non-visual ones a QCoreApplication, so a
// missing display can never be what fails a test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QtGlobal>
#ifdef READER_TEST_GUI
#include <QApplication>
#endif

#include "tests/support/TempAppDir.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Requests to the tests' own servers must not take a detour through a
    // proxy this machine may be set up with.
    qputenv("no_proxy", "127.0.0.1,localhost");
    qputenv("NO_PROXY", "127.0.0.1,localhost");
    ::testing::InitGoogleTest(&argc, argv);
#ifdef READER_TEST_GUI
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    // Nothing a test does may write beside the real executable.
    TempAppDir sessionDir;
    return RUN_ALL_TESTS();
}
