/*
 * Builds panel and drawer widgets with fixed colours and checks layout offsets, callbacks and
 * which text lines appear. Cards whose positions are read are first shown and given an event-loop
 * turn, because a layout may not have placed its children earlier. The picker and the stepper are
 * driven with mouse clicks and report through lambdas that fill local variables. The drawer checks
 * need no clicks: they compare what the constructors were given with what the accessors report.
 */
#include "app/theme_service.h"
#include "shared/presentation/shared_drawers.h"
#include "shared/presentation/shared_panels.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

const SharedPanelColors panelTestColors{Qt::white, Qt::black, Qt::gray, Qt::blue, Qt::lightGray};
const SharedDrawerColors drawerTestColors{Qt::black, Qt::gray, Qt::blue};

TEST(SharedPanelsTest, CardsLeaveOutWhatTheyAreNotGivenAndKeepTheirTextTogether) {
    SharedPanelCard bare(QStringLiteral("Title"));
    EXPECT_EQ(bare.subtitleLabel(), nullptr);

    // Given more height than it needs, the card keeps the subtitle 4 pixels under the title.
    SharedPanelCard card(QStringLiteral("Title"), QStringLiteral("Subtitle"));
    card.resize(320, 300);
    card.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(card.subtitleLabel());
    const QLabel *title = card.titleLabel();
    EXPECT_EQ(card.subtitleLabel()->y() - (title->y() + title->height()), 4);
    // The title keeps its top offset of 14, so the spare height of the 300-pixel card is not put
    // above the text.
    EXPECT_EQ(title->y(), 14);

    auto *content = new QWidget;
    content->setFixedHeight(40);
    SharedPanelSectionCard headless(panelTestColors, QStringLiteral("Hidden"), content, nullptr, false);
    // Here the card gets exactly the height it asks for, so no spare height can shift the content.
    headless.resize(320, headless.sizeHint().height());
    headless.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(headless.titleLabel(), nullptr);
    // With no heading the content starts at 14, the offset the title has in the card above.
    EXPECT_EQ(content->y(), 14);
}

TEST(SharedPanelsTest, SegmentsAndStepperReportTaps) {
    QVariantList picked;
    SharedPanelCompactSegmentPicker picker({}, panelTestColors, {1.4, 1.6, 1.8}, 1.6, {QIcon(), QIcon(), QIcon()},
                                           [&](const QVariant &value) { picked << value; });
    picker.show();
    QTest::mouseClick(picker.segments().at(1), Qt::LeftButton); // already selected
    EXPECT_TRUE(picked.isEmpty());
    QTest::mouseClick(picker.segments().at(2), Qt::LeftButton);
    // The values match segments 0 to 2. The picker opens on 1.6, so only the click on segment 2
    // reports, with 1.8.
    EXPECT_EQ(picked, QVariantList({1.8}));

    int decreases = 0;
    int increases = 0;
    SharedPanelQuickStepper stepper(QStringLiteral("Size"), QStringLiteral("16"), [&] { ++decreases; }, [&] { ++increases; },
                                    panelTestColors, QIcon(), QIcon());
    stepper.show();
    QTest::mouseClick(stepper.increaseButton(), Qt::LeftButton);
    QTest::mouseClick(stepper.increaseButton(), Qt::LeftButton);
    QTest::mouseClick(stepper.decreaseButton(), Qt::LeftButton);
    EXPECT_EQ(increases, 2);
    EXPECT_EQ(decreases, 1);
    EXPECT_FALSE(stepper.increaseButton()->isChecked());
}

TEST(SharedDrawersTest, InitialTabsAreClampedAndBlankLinesLeftOut) {
    // Three tabs have indices 0 to 2, so 7 is pulled down to 2, -1 up to 0, and 1 stays.
    for (const auto &[initial, expected] : std::vector<std::pair<int, int>>{{7, 2}, {-1, 0}, {1, 1}}) {
        SharedDrawerTabScaffold scaffold(initial, drawerTestColors,
                                         {{QStringLiteral("A"), new QWidget}, {QStringLiteral("B"), new QWidget},
                                          {QStringLiteral("C"), new QWidget}});
        // Scaffold, tab bar and page stack each report an index, and the three must agree from the
        // start.
        EXPECT_EQ(scaffold.currentIndex(), expected) << initial;
        EXPECT_EQ(scaffold.tabBar()->currentIndex(), expected) << initial;
        EXPECT_EQ(scaffold.pages()->currentIndex(), expected) << initial;
    }

    struct Lines {
        QString meta;
        QString body;
        bool metaShown;
        bool bodyShown;
    };
    for (const Lines &lines : {Lines{QStringLiteral("  "), QStringLiteral("   "), false, false},
                               Lines{QStringLiteral(" Chapter 1 "), QString(), true, false},
                               Lines{QString(), QStringLiteral(" note "), false, true}}) {
        SharedDrawerRecordTile tile(drawerTestColors, {.title = QStringLiteral("Passage"), .meta = lines.meta, .body = lines.body});
        tile.show();
        // A missing, hidden or empty label counts as left out. isVisibleTo() asks about the label
        // within the tile, whatever the state of the window.
        const auto shown = [&](QLabel *label) { return label && label->isVisibleTo(&tile) && !label->text().isEmpty(); };
        EXPECT_EQ(shown(tile.metaLabel()), lines.metaShown) << lines.meta.toStdString();
        EXPECT_EQ(shown(tile.bodyLabel()), lines.bodyShown) << lines.body.toStdString();
        // The text is read only where the line is expected, since the label of an omitted line may
        // be null.
        if (lines.metaShown) {
            EXPECT_EQ(tile.metaLabel()->text(), lines.meta.trimmed());
        }
        if (lines.bodyShown) {
            EXPECT_EQ(tile.bodyLabel()->text(), lines.body.trimmed());
        }
    }
}

} // namespace
