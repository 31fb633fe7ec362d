#include "app_delegate.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/platform/app_tasks.h"
#include "app/startup/app_engine.h"
#include "test_support.h"

#include <QAccessible>
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

using namespace inkvale;

namespace {

QString accessibleNameOf(QWidget *widget) {
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

void dumpTree(QWidget *root) {
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible()) continue;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
        if (!face) continue;
        std::fprintf(stderr, "  %s [%s] name=%s role=%d\n", w->metaObject()->className(), qPrintable(w->objectName()),
                     qPrintable(face->text(QAccessible::Name)), int(face->role()));
    }
}

TEST(WritingLoopExplore, Dump) {
    test::TempDataRoot root;
    AppDelegate delegate;
    auto window = std::make_unique<MainLoomWindow>(&delegate);
    window->resize(1280, 820);
    window->show();
    window->engine()->run();
    ASSERT_TRUE(test::waitUntil([&] {
        return window->engine()->rootView() && window->engine()->rootView()->phase() != AppLoom::Phase::loading;
    }));
    test::waitUntil([] { return false; }, 500);
    std::fprintf(stderr, "=== home\n");
    dumpTree(window.get());
    blockingWait(window->engine()->shutdown());
}

} // namespace
