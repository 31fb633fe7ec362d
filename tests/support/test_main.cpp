#include "app/platform/app_asset_bundle.h"
#include "app/platform/runtime_environment.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    qputenv("TZ", "UTC");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("inkvale-tests"));
    inkvale::RuntimeEnvironment::setTestHarness(true);
    inkvale::ResourceAssetBundle::ensureRegistered();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
