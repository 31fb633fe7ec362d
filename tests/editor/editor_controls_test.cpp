/*
 * Checks two small controls on their own: the dot that shows the save status and the field that
 * renames a title. The dot is stepped through its statuses and its animation is read directly. The
 * rename field is driven by keys, clicks and direct calls, and RenameFixture records each
 * submitted text. A submission disarms the field until a new title or an edit arms it again, so
 * the order of the calls matters in those tests.
 */
#include "app/theme_service.h"
#include "features/editor/presentation/editor_rename_field.h"
#include "features/editor/presentation/editor_save_status.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

TEST(EditorSaveStatusDot, PulsesOnlyWhileSavingAndIsSteadyTheMomentItStops) {
    EditorSaveStatusDot dot(EditorSaveStatus::saved);
    EXPECT_EQ(dot.size(), QSize(8, 8));
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    struct Step {
        EditorSaveStatus status;
        bool pulsing;
        QColor color;
    };
    // Saving is left once for unsaved and once for saved, so both ways out of the pulse are
    // covered. The first step repeats the status the dot was built with.
    const Step steps[] = {
        {EditorSaveStatus::saved, false, scheme.outline},  {EditorSaveStatus::saving, true, scheme.error},
        {EditorSaveStatus::unsaved, false, scheme.error}, {EditorSaveStatus::saving, true, scheme.error},
        {EditorSaveStatus::saved, false, scheme.outline},
    };
    for (const Step &step : steps) {
        dot.setStatus(step.status);
        EXPECT_EQ(dot.isPulsing(), step.pulsing) << int(step.status);
        EXPECT_EQ(dot.color(), step.color) << int(step.status);
        // No event loop runs between setStatus() and this check, so full opacity must be restored
        // at once and not by a fading animation.
        if (!step.pulsing) {
            EXPECT_DOUBLE_EQ(dot.opacity(), 1.0);
        }
    }
    dot.setStatus(EditorSaveStatus::saving);
    // 120 of 900 ms is about 13% of the pulse. Even at a linear pace the opacity would be near
    // 0.28 + 0.72 * 0.13 = 0.38, well below 1.
    QTest::qWait(120);
    const double during = dot.opacity();
    EXPECT_GE(during, 0.28);
    EXPECT_LT(during, 1.0);
    // The same status again leaves the running pulse alone.
    const int elapsed = dot.pulse()->currentTime();
    dot.setStatus(EditorSaveStatus::saving);
    // A restarted pulse would fall back to a time near zero, below the value read before.
    EXPECT_GE(dot.pulse()->currentTime(), elapsed);
    EXPECT_EQ(dot.pulse()->startValue().toDouble(), 0.28);
    EXPECT_EQ(dot.pulse()->endValue().toDouble(), 1.0);
    EXPECT_EQ(dot.pulse()->duration(), 900);
    // The halfway point stays at 0.5, so the slow start and the slow end balance each other.
    EXPECT_NEAR(dot.pulse()->easingCurve().valueForProgress(0.5), 0.5, 0.01);
    EXPECT_LT(dot.pulse()->easingCurve().valueForProgress(0.2), 0.2); // slow start
    EXPECT_GT(dot.pulse()->easingCurve().valueForProgress(0.8), 0.8); // slow end
}

// The submitted list is declared before the field, so it exists before the field's callback can
// append to it and is destroyed after the field.
struct RenameFixture {
    explicit RenameFixture(const QString &title)
        : field(title, QStringLiteral("Title"), QStringLiteral("Save"), [this](const QString &text) { submitted.append(text); }) {
        field.show();
    }
    bool buttonEnabled() const { return field.submitButton()->isEnabled(); }
    QStringList submitted;
    EditorRenameField field;
};

TEST(EditorRenameField, StartsSelectedLimitsLengthAndSubmitsTrimmedOnce) {
    RenameFixture fixture(QStringLiteral("第一章"));
    EXPECT_EQ(fixture.field.field()->selectedText(), QStringLiteral("第一章"));
    EXPECT_EQ(fixture.field.field()->maxLength(), 256);
    EXPECT_EQ(fixture.field.submitButton()->accessibleName(), QStringLiteral("Save"));
    // The padding mixes ordinary spaces with the ideographic space U+3000, and both kinds have to
    // be trimmed.
    fixture.field.field()->setText(QStringLiteral("  新的标题 \u3000"));
    EXPECT_TRUE(fixture.buttonEnabled());
    // Three attempts, two by Return and one by click, must yield a single submission.
    QTest::keyClick(fixture.field.field(), Qt::Key_Return);
    QTest::keyClick(fixture.field.field(), Qt::Key_Return);
    fixture.field.submitButton()->click();
    EXPECT_EQ(fixture.submitted, QStringList{QStringLiteral("新的标题")});
    EXPECT_FALSE(fixture.buttonEnabled());
    // QLineEdit cuts text set from code to its maximum length as well, so 300 characters become
    // 256.
    fixture.field.field()->setText(QString(300, u'x'));
    EXPECT_EQ(fixture.field.field()->text().size(), 256);
}

TEST(EditorRenameField, BlankTitlesNeverSubmit) {
    RenameFixture fixture{QString()};
    EXPECT_FALSE(fixture.buttonEnabled());
    for (const QString &blank : {QStringLiteral("   "), QStringLiteral("\u3000\t")}) {
        fixture.field.field()->setText(blank);
        EXPECT_FALSE(fixture.buttonEnabled());
        // Calls submit() directly because the disabled button would block a click; the blank check
        // has to hold here too.
        fixture.field.submit();
    }
    EXPECT_TRUE(fixture.submitted.isEmpty());
    // The field still holds the blank text from the loop, and one visible character is enough to
    // enable the button.
    QTest::keyClicks(fixture.field.field(), QStringLiteral("a"));
    EXPECT_TRUE(fixture.buttonEnabled());
}

TEST(EditorRenameField, NewTitleReArmsOnlyWhenTheAuthorHadNotEdited) {
    RenameFixture fixture(QStringLiteral("Old"));
    fixture.field.submit();
    EXPECT_TRUE(fixture.field.isSubmitted());
    // "Old" was submitted unedited, so the new title replaces the text, selects it and allows
    // another submission.
    fixture.field.setTitle(QStringLiteral("Synced"));
    EXPECT_EQ(fixture.field.field()->text(), QStringLiteral("Synced"));
    EXPECT_EQ(fixture.field.field()->selectedText(), QStringLiteral("Synced"));
    EXPECT_FALSE(fixture.field.isSubmitted());
    EXPECT_TRUE(fixture.buttonEnabled());

    // "Mine" differs from the title "Synced" and counts as the author's edit, so the incoming
    // title "Other" must not overwrite it.
    fixture.field.field()->setText(QStringLiteral("Mine"));
    fixture.field.setTitle(QStringLiteral("Other"));
    EXPECT_EQ(fixture.field.field()->text(), QStringLiteral("Mine"));
    fixture.field.submit();
    // Submitting an edited text does not give it up: "Third" neither replaces "Mine" nor arms the
    // field again.
    fixture.field.setTitle(QStringLiteral("Third"));
    EXPECT_EQ(fixture.field.field()->text(), QStringLiteral("Mine"));
    EXPECT_TRUE(fixture.field.isSubmitted());
    EXPECT_EQ(fixture.submitted, QStringList({"Old", "Mine"}));
}

} // namespace
