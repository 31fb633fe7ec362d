#include "main_loom_window.h"

#include "app/platform/method_channel.h"
#include "app/startup/app_engine.h"

MainLoomWindow::MainLoomWindow(QWidget *parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("砚川 Inkvale"));
    resize(1280, 820);

    // Installing the engine must not move or resize the window.
    const QRect frame = geometry();
    _engine = new inkvale::AppEngine(this);
    setCentralWidget(_engine);
    setGeometry(frame);

    _lifecycleChannel = std::make_unique<inkvale::MethodChannel>(
        lifecycleChannelName, _engine->messenger(), inkvale::MethodChannelMessenger::Side::host);
    _lifecycleChannel->setMethodCallHandler([](const inkvale::MethodCall &call) -> QCoro::Task<inkvale::MethodResult> {
        // The dock menu of recent works arrives with the desktop workspace; until then the
        // host accepts a well-formed update and keeps nothing.
        if (call.method == QLatin1String("updateDockMenu") && call.arguments.typeId() == QMetaType::QVariantMap) {
            co_return inkvale::MethodResult::success();
        }
        co_return inkvale::MethodResult::notImplemented();
    });
}

MainLoomWindow::~MainLoomWindow() = default;
