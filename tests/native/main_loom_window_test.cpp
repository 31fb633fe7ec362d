/*
 * Exercises the main window's lifecycle channel from both ends, along with the window's default
 * size and central widget. An application-side MethodChannel on the engine's own messenger stands
 * in for the app when calling the host, while the window's lifecycleChannel makes the opposite
 * call with no application handler registered.
 */
#include "app/platform/app_tasks.h"
#include "main_loom_window.h"

#include "app/platform/method_channel.h"
#include "app/startup/app_engine.h"

#include <gtest/gtest.h>

using namespace inkvale;

TEST(MainLoomWindowTest, LifecycleChannelAnswersDockUpdatesOnly) {
    MainLoomWindow window;
    MethodChannel app(MainLoomWindow::lifecycleChannelName, window.engine()->messenger(),
                      MethodChannelMessenger::Side::application);
    // The argument's type is part of the match: updateDockMenu succeeds with a map, even an empty
    // one, while a list, a string or a null variant gets the same notImplemented as an unknown
    // method.
    const std::vector<std::tuple<QString, QVariant, MethodResult::Kind>> cases = {
        {QStringLiteral("updateDockMenu"), QVariantMap{{QStringLiteral("works"), QVariantList{}}}, MethodResult::Kind::success},
        {QStringLiteral("updateDockMenu"), QVariantMap{}, MethodResult::Kind::success},
        {QStringLiteral("updateDockMenu"), QVariantList{1}, MethodResult::Kind::notImplemented},
        {QStringLiteral("updateDockMenu"), QStringLiteral("x"), MethodResult::Kind::notImplemented},
        {QStringLiteral("updateDockMenu"), QVariant(), MethodResult::Kind::notImplemented},
        {QStringLiteral("requestQuit"), QVariant(), MethodResult::Kind::notImplemented},
    };
    for (const auto &[method, arguments, expected] : cases) {
        const MethodResult result = inkvale::blockingWait(app.invokeMethod(method, arguments));
        EXPECT_EQ(result.kind, expected) << method.toStdString();
        // Even a successful update carries no value back.
        EXPECT_FALSE(result.value.isValid());
    }
}

TEST(MainLoomWindowTest, EngineDoesNotMoveTheWindow) {
    MainLoomWindow window;
    EXPECT_EQ(window.size(), QSize(1280, 820));
    EXPECT_EQ(window.centralWidget(), window.engine());
}

TEST(MainLoomWindowTest, HostCallWithoutAppHandlerIsNotImplemented) {
    MainLoomWindow window;
    const MethodResult result = inkvale::blockingWait(window.lifecycleChannel()->invokeMethod(QStringLiteral("requestQuit")));
    EXPECT_EQ(result.kind, MethodResult::Kind::notImplemented);
}
