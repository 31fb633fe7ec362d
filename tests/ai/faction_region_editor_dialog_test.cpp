/*
 * Drives the dialog through its own widgets, first built directly with callbacks and then opened
 * over a window as a coroutine. The first test shows that values the author did not touch come
 * back as they were passed in, even where a widget can only display something near them. The
 * second follows the keyboard focus into the dialog and back after a cancel. Both fix the locale
 * to English, on which the compared texts of the first test depend.
 */
#include "shared_kit_test_support.h"
#include "test_support.h"

#include "features/ai/presentation/faction_region_editor_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

TEST(FactionRegionEditorDialogTest, ReturnsWhatTheAuthorGaveAndKeepsUntouchedValuesAsTheyCame) {
    LocaleScope locale{QStringLiteral("en")};
    struct Case {
        const char *name;
        QString region;
        QString alignment;
        qint64 influence;
        std::function<void(FactionRegionEditorDialog &)> act;
        std::optional<FactionRegionDraft> expected;
        QString shownAlignment;
        int shownSlider;
        QString shownInfluence;
    };
    // Display and result are separate. An influence of 37 is shown and returned as 37, but one
    // slider step from there lands on 40, not 38. An influence of 140 leaves the slider at 100
    // while label and draft keep 140, and the alignment "chaotic" reads as Unknown yet is returned
    // unchanged.
    const Case cases[] = {
        {"spaces trimmed", QStringLiteral("  北境荒原\u3000"), QStringLiteral("evil"), 37, {},
         FactionRegionDraft{QStringLiteral("北境荒原"), QStringLiteral("evil"), 37}, QStringLiteral("Evil"), 37,
         QStringLiteral("Influence: 37")},
        {"blank region", QStringLiteral(" \u3000 "), QStringLiteral("neutral"), 50, {}, std::nullopt,
         QStringLiteral("Neutral"), 50, QStringLiteral("Influence: 50")},
        {"one step snaps", QStringLiteral("暗礁"), QStringLiteral("unknown"), 37,
         [](FactionRegionEditorDialog &d) { d.influenceSlider()->triggerAction(QAbstractSlider::SliderSingleStepAdd); },
         FactionRegionDraft{QStringLiteral("暗礁"), QStringLiteral("unknown"), 40}, QStringLiteral("Unknown"), 40,
         QStringLiteral("Influence: 40")},
        {"alignment picked", QStringLiteral("暗礁"), QStringLiteral("unknown"), 50,
         [](FactionRegionEditorDialog &d) {
             // Setting the index in code does not send activated, which Qt keeps for a choice made
             // by the user, so the test sends it itself.
             d.alignmentField()->setCurrentIndex(0);
             emit d.alignmentField()->activated(0);
         },
         FactionRegionDraft{QStringLiteral("暗礁"), QStringLiteral("righteous"), 50}, QStringLiteral("Righteous"), 50,
         QStringLiteral("Influence: 50")},
        {"outside values kept", QStringLiteral("暗礁"), QStringLiteral("chaotic"), 140, {},
         FactionRegionDraft{QStringLiteral("暗礁"), QStringLiteral("chaotic"), 140}, QStringLiteral("Unknown"), 100,
         QStringLiteral("Influence: 140")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Stays empty unless the apply callback runs, which is how a refused blank region is told
        // from an accepted draft.
        std::optional<FactionRegionDraft> applied;
        bool cancelled = false;
        FactionRegionEditorDialog dialog(
            c.region, c.alignment, c.influence, [&](FactionRegionDraft draft) { applied = draft; },
            [&] { cancelled = true; });
        // Rows with an empty action leave the dialog untouched; calling an empty std::function
        // would throw.
        if (c.act) c.act(dialog);
        EXPECT_EQ(dialog.alignmentField()->currentText(), c.shownAlignment);
        EXPECT_EQ(dialog.influenceSlider()->value(), c.shownSlider);
        EXPECT_EQ(dialog.influenceLabel()->text(), c.shownInfluence);
        QTest::mouseClick(dialog.applyButton(), Qt::LeftButton);
        EXPECT_EQ(applied, c.expected);
        EXPECT_FALSE(cancelled);
        if (!c.expected) {
            EXPECT_FALSE(dialog.regionError()->isHidden());
            EXPECT_EQ(dialog.regionError()->text(), QStringLiteral("Enter a region"));
            // One key typed into the field hides the error at once, without a second press of
            // Apply.
            QTest::keyClick(dialog.regionField(), Qt::Key_A);
            EXPECT_TRUE(dialog.regionError()->isHidden());
        }
    }
    QStringList order;
    // Nothing is clicked here, so both callbacks can be empty. The item data holds the stored
    // keys, not the translated names, and the row that picks index 0 above relies on "righteous"
    // coming first.
    FactionRegionEditorDialog dialog(QString(), QString(), 50, {}, {});
    for (int i = 0; i < dialog.alignmentField()->count(); ++i) order << dialog.alignmentField()->itemData(i).toString();
    EXPECT_EQ(order, FactionRegionEditorDialog::alignments());
    EXPECT_EQ(order, (QStringList{"righteous", "neutral", "evil", "unknown"}));
}

TEST(FactionRegionEditorDialogTest, OpensWithTheRegionFieldFocusedAndCancelGivesNothing) {
    LocaleScope locale{QStringLiteral("en")};
    QWidget window;
    window.resize(800, 700);
    auto *opener = new QPushButton(QStringLiteral("opener"), &window);
    window.show();
    opener->setFocus();
    // Focus arrives through the event loop, so it is waited for. It has to rest on the opener
    // before the dialog is shown, because the last check expects it to return there.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == opener; }));
    // Runs detached so that the test can go on to click. The result is an optional inside an
    // optional: the outer one is empty while the dialog is open, the inner one tells a draft from
    // a cancel.
    auto result = startDetached(FactionRegionEditorDialog::show(&window, QStringLiteral("黑潮会"), QStringLiteral("evil"),
                                                                60, QStringLiteral("暗礁")));
    FactionRegionEditorDialog *dialog = nullptr;
    // The single = is meant: it stores the pointer and the lambda returns whether one was found.
    ASSERT_TRUE(waitUntil([&] { return (dialog = window.findChild<FactionRegionEditorDialog *>()); }));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == dialog->regionField(); }));
    EXPECT_EQ(dialog->regionField()->text(), QStringLiteral("暗礁"));
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_FALSE(result->value().has_value());
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == opener; }));
}

} // namespace
