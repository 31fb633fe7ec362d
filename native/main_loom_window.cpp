#include "main_loom_window.h"

#include "app/platform/method_channel.h"
#include "app/startup/app_engine.h"
#include "app_delegate.h"

#include <QAction>
#include <QKeySequence>
#include <QPointer>

MainLoomWindow::MainLoomWindow(inkvale::AppDelegate *delegate, QWidget *parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("砚川 Inkvale"));
    resize(1280, 820);

    // Installing the engine must not move or resize the window.
    const QRect frame = geometry();
    _engine = new inkvale::AppEngine(this);
    setCentralWidget(_engine);
    setGeometry(frame);

    _lifecycleChannel = std::make_shared<inkvale::MethodChannel>(
        lifecycleChannelName, _engine->messenger(), inkvale::MethodChannelMessenger::Side::host);
    const QPointer<inkvale::AppDelegate> target(delegate);
    _lifecycleChannel->setMethodCallHandler([target](const inkvale::MethodCall &call) -> QCoro::Task<inkvale::MethodResult> {
        if (call.method == QLatin1String("updateDockMenu") && call.arguments.typeId() == QMetaType::QVariantMap) {
            if (target) target->updateDockMenu(call.arguments.toMap());
            co_return inkvale::MethodResult::success();
        }
        co_return inkvale::MethodResult::notImplemented();
    });
    if (delegate) delegate->desktopLifecycleChannel = _lifecycleChannel;

    // The platform's Quit keys quit as the tray's Quit does: the application saves every open
    // work first and answers whether the process may end. A platform that names none (as the
    // bare ones do) gets Ctrl+Q.
    auto *quit = new QAction(this);
    quit->setObjectName(QStringLiteral("host-quit-shortcut"));
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (keys.isEmpty()) keys << QKeySequence(Qt::CTRL | Qt::Key_Q);
    quit->setShortcuts(keys);
    quit->setShortcutContext(Qt::ApplicationShortcut);
    addAction(quit);
    connect(quit, &QAction::triggered, this, [target] {
        if (target) target->requestTermination();
    });
}

MainLoomWindow::~MainLoomWindow() = default;
