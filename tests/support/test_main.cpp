#include "app/platform/app_asset_bundle.h"
#include "app/platform/runtime_environment.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {
QtMessageHandler testPreviousMessageHandler = nullptr;

// A font asked to grow from a size it does not have (a point size on a font set in pixels)
// stays as it was and Qt only warns: such a warning fails the test that caused it.
void testMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QFont::set")) && message.contains(QLatin1String("size <= 0"))) {
        ADD_FAILURE() << message.toStdString();
    }
    if (testPreviousMessageHandler) testPreviousMessageHandler(type, context, message);
}
} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    qputenv("TZ", "UTC");
    testPreviousMessageHandler = qInstallMessageHandler(testMessageHandler);
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("inkvale-tests"));
    inkvale::RuntimeEnvironment::setTestHarness(true);
    inkvale::ResourceAssetBundle::ensureRegistered();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
