#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_tasks.h"
#include "app/startup/app_application.h"
#include "test_support.h"

#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

QStringList logLines(const test::TempDataRoot &root) {
    return QString::fromUtf8(test::readFile(root.file(QStringLiteral("logs/app.log"))))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class ThrowingWidget final : public QWidget {
protected:
    bool event(QEvent *event) override {
        if (event->type() == QEvent::User) throw StateError(QStringLiteral("handler broke"));
        return QWidget::event(event);
    }
};

// An exception that escapes an event handler is written to the log with the source "loom"
// and the event counts as not handled; the application runs on.
TEST(AppApplicationTest, AnExceptionEscapingAnEventHandlerIsLoggedWithItsSource) {
    test::TempDataRoot root;
    AppDiagnostics::resetForTesting();
    blockingWait(AppDiagnostics::install());
    test::ConsoleCapture console;
    ThrowingWidget widget;
    QEvent event(QEvent::User);
    const bool handled = AppApplication::deliverGuarded([&] { return QApplication::instance()->notify(&widget, &event); });
    EXPECT_FALSE(handled);
    EXPECT_FALSE(logLines(root).filter(QStringLiteral("[E] [loom] handler broke type=StateError")).isEmpty());
    EXPECT_FALSE(console.lines().filter(QStringLiteral("Unhandled exception in an event handler: handler broke")).isEmpty());
    AppDiagnostics::resetForTesting();
}

} // namespace
