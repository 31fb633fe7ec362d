#include "app/shell/app_snack_bar.h"

#include "test_support.h"

#include <QFrame>
#include <QLabel>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

struct BarCase {
    const char *name;
    QRect bar;     // the page's bottom toolbar, in the window
    bool shown;
    bool lifted;   // the notices rest above it
};

// Notices rest above a page's bottom toolbar under them, so its controls stay reachable; a
// hidden bar, or one beside the notices, leaves them at the window's bottom.
TEST(AppSnackBarTest, NoticesRestAboveThePagesBottomToolbar) {
    const BarCase cases[] = {
        {"under the notices", QRect(300, 640, 600, 48), true, true},
        {"hidden", QRect(300, 640, 600, 48), false, false},
        {"beside them", QRect(0, 640, 100, 48), true, false},
        {"higher up the page", QRect(300, 200, 600, 48), true, false},
    };
    for (const BarCase &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(1200, 700);
        auto *bar = new QWidget(&window);
        AppSnackBar::markBottomBar(bar);
        bar->setGeometry(c.bar);
        bar->setVisible(c.shown);
        window.show();
        ASSERT_TRUE(AppSnackBar::showPersistent(&window, QStringLiteral("Check the level above?"),
                                                QStringLiteral("Check"), [] {}));
        ASSERT_TRUE(AppSnackBar::show(&window, QStringLiteral("Saved")));
        auto *notice = window.findChild<QLabel *>(QStringLiteral("appSnackBar"), Qt::FindDirectChildrenOnly);
        auto *offer = window.findChild<QFrame *>(QStringLiteral("appPersistentSnackBar"), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(notice && offer);
        if (c.lifted) EXPECT_LT(offer->geometry().bottom(), c.bar.top());
        else EXPECT_GT(offer->geometry().bottom(), 640);
        // The short notice stays above the offer rather than over it.
        EXPECT_LT(notice->geometry().bottom(), offer->geometry().top());
    }
}

} // namespace
