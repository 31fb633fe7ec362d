/*
 * Drives the annotation composer through a real window with clicks and key presses, and checks the
 * result that the sheet hands back. ComposerRig starts the sheet as a detached task; the test then
 * acts on its widgets and waits for the finished flag. A saved or removed annotation gives a
 * result, while a dismissed sheet gives none. A rig has to be finished before it leaves scope,
 * because the task writes into it.
 */
#include "features/reader/presentation/reader_annotation_composer_sheet.h"

#include "app/app_appearance.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/reader/domain/reader_copy.h"
#include "accessible_controls.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The composer opened through the application's sheet inside a window.
struct ComposerRig {
    // Starts the sheet and waits up to five seconds for it to appear. On a timeout the sheet
    // pointer stays null, so each test asserts it before use.
    explicit ComposerRig(ReaderAnnotationComposerSheet::Input input) {
        window.resize(900, 700);
        window.show();
        // Everything the coroutine needs comes in as parameters, which are kept in its frame.
        // Captures would live in the lambda object, which is gone after this statement while the
        // task may still be suspended.
        detachTask([](QWidget *host, ReaderAnnotationComposerSheet::Input input, ComposerRig *rig) -> QCoro::Task<> {
            rig->result = co_await ReaderAnnotationComposerSheet::show(host, input);
            // Set after the result, so whoever sees the flag can read the result.
            rig->finished = true;
        }(&window, std::move(input), this));
        test::waitUntil([this] {
            AppSheetFrame *frame = AppSheetFrame::topmostIn(&window);
            sheet = frame ? frame->findChild<ReaderAnnotationComposerSheet *>() : nullptr;
            return sheet != nullptr;
        }, 5000);
    }
    bool open() const { return AppSheetFrame::topmostIn(&window) != nullptr && !finished; }
    void type(const QString &text) {
        sheet->bodyField()->setFocus();
        QTest::keyClicks(sheet->bodyField(), text);
    }
    bool waitFinished() { return test::waitUntil([this] { return finished; }, 5000); }

    QWidget window;
    // Not owned: it is a child of the frame, and the tests use it only while the sheet is open.
    ReaderAnnotationComposerSheet *sheet = nullptr;
    // Empty both before the end and after a dismissal; the finished flag tells the two apart.
    std::optional<ReaderAnnotationComposerResult> result;
    bool finished = false;
};

ReaderAnnotationComposerSheet::Input composerInput(ReaderAnnotationType type, std::optional<QString> body = std::nullopt,
                                                   bool allowDelete = false) {
    ReaderAnnotationComposerSheet::Input input;
    input.selectedText = QStringLiteral("The bell rang twice.");
    input.initialType = type;
    input.initialBody = body;
    input.allowDelete = allowDelete;
    return input;
}

} // namespace

TEST(ReaderAnnotationComposerTest, SaveAndRemoveFollowTheTypeRules) {
    const test::LocaleScope locale(QStringLiteral("en"));
    enum class Step { typeThenSave, save, pickNoteThenSave, remove };
    const struct {
        const char *name;
        ReaderAnnotationType type;
        std::optional<QString> body;
        bool allowDelete;
        Step step;
        // Typed after a first save that must leave the sheet open (empty: no such save).
        QString typedAfterRefusal;
        // In order: removed, type, body. A saved body comes back trimmed, so " idea " gives
        // "idea".
        ReaderAnnotationComposerResult expected;
    } cases[] = {
        {"note needs a body", ReaderAnnotationType::note, QStringLiteral("   "), false, Step::typeThenSave,
         QStringLiteral("x"), {false, ReaderAnnotationType::note, QStringLiteral("x")}},
        {"thought needs a body", ReaderAnnotationType::thought, std::nullopt, false, Step::typeThenSave,
         QStringLiteral(" idea "), {false, ReaderAnnotationType::thought, QStringLiteral("idea")}},
        {"underline may be empty", ReaderAnnotationType::underline, std::nullopt, false, Step::save, QString(),
         {false, ReaderAnnotationType::underline, QString()}},
        {"highlight stays a highlight", ReaderAnnotationType::highlight, std::nullopt, true, Step::save, QString(),
         {false, ReaderAnnotationType::highlight, QString()}},
        {"picking note needs a body", ReaderAnnotationType::highlight, std::nullopt, true, Step::pickNoteThenSave,
         QStringLiteral("why"), {false, ReaderAnnotationType::note, QStringLiteral("why")}},
        {"remove forgets type and body", ReaderAnnotationType::thought, QStringLiteral("kept?"), true, Step::remove,
         QString(), {true, ReaderAnnotationType::note, QString()}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ComposerRig rig(composerInput(c.type, c.body, c.allowDelete));
        ASSERT_TRUE(rig.sheet);
        EXPECT_EQ(rig.sheet->bodyField()->objectName(), QStringLiteral("reader-annotation-input"));
        EXPECT_EQ(rig.sheet->saveButton()->objectName(), QStringLiteral("reader-save-annotation"));
        // A highlight shows the note segment; the three segments are note, thought, underline.
        EXPECT_FALSE(rig.sheet->segment(ReaderAnnotationType::highlight));
        // A highlight has no segment of its own and appears as a note, yet saving it untouched
        // keeps the highlight type.
        const ReaderAnnotationType shown = c.type == ReaderAnnotationType::highlight ? ReaderAnnotationType::note : c.type;
        EXPECT_TRUE(rig.sheet->segment(shown)->isChecked());
        switch (c.step) {
        case Step::typeThenSave:
            rig.sheet->saveButton()->click();
            // Gives a wrongly accepted save the chance to close the sheet before open() is
            // checked; without it the check could pass too early.
            QCoreApplication::processEvents();
            EXPECT_TRUE(rig.open());
            rig.type(c.typedAfterRefusal);
            rig.sheet->saveButton()->click();
            break;
        case Step::save:
            rig.sheet->saveButton()->click();
            break;
        case Step::pickNoteThenSave:
            // The note segment already looks chosen, but clicking it turns the highlight into a
            // real note, and from then on a body is required.
            QTest::mouseClick(rig.sheet->segment(ReaderAnnotationType::note), Qt::LeftButton);
            EXPECT_EQ(rig.sheet->chosenType(), ReaderAnnotationType::note);
            rig.sheet->saveButton()->click();
            QCoreApplication::processEvents();
            EXPECT_TRUE(rig.open());
            rig.type(c.typedAfterRefusal);
            rig.sheet->saveButton()->click();
            break;
        case Step::remove:
            // The button is there only when the input allows deletion. The expected result drops
            // the thought and its text for the note type and an empty body.
            ASSERT_TRUE(rig.sheet->removeButton());
            rig.sheet->removeButton()->click();
            break;
        }
        ASSERT_TRUE(rig.waitFinished());
        EXPECT_EQ(rig.result, std::optional<ReaderAnnotationComposerResult>(c.expected));
    }
}

TEST(ReaderAnnotationComposerTest, HintRemovalAndDismissal) {
    const test::LocaleScope locale(QStringLiteral("zh"));
    {
        // The inner scope ends this rig and its window before the second one opens.
        ComposerRig rig(composerInput(ReaderAnnotationType::note));
        ASSERT_TRUE(rig.sheet);
        EXPECT_EQ(rig.sheet->bodyField()->placeholderText(), ReaderCopy::annotationHint());
        EXPECT_FALSE(rig.sheet->removeButton());
        // Without removal the save button still ends the row on the right.
        const QRect save = rig.sheet->saveButton()->geometry();
        EXPECT_GT(save.left(), rig.sheet->width() / 2);
        AppSheetFrame::topmostIn(&rig.window)->reject();
        ASSERT_TRUE(rig.waitFinished());
        // No value means dismissed, which differs from a saved result with an empty body.
        EXPECT_FALSE(rig.result);
    }
    ReaderAnnotationComposerSheet::Input input = composerInput(ReaderAnnotationType::underline);
    input.hintText = QStringLiteral("What will this pay off?");
    ComposerRig rig(input);
    ASSERT_TRUE(rig.sheet);
    EXPECT_EQ(rig.sheet->bodyField()->placeholderText(), QStringLiteral("What will this pay off?"));
    AppSheetFrame::topmostIn(&rig.window)->reject();
    // Lets the task finish while the rig it writes to still exists.
    ASSERT_TRUE(rig.waitFinished());
}

// The composer in both themes and languages (saved as pictures when INKVALE_SCREENSHOT_DIR is set).
TEST(ReaderAnnotationComposerTest, ScreenshotsAndNamedControls) {
    for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            const test::LocaleScope locale(language);
            // Deletion is allowed so that the remove button is part of the picture and of the
            // check on the controls.
            ComposerRig rig(composerInput(ReaderAnnotationType::thought, std::nullopt, true));
            ASSERT_TRUE(rig.sheet);
            // Focus is awaited so that the pictures show the same state; a timeout is not a
            // failure here.
            test::waitUntil([&] { return rig.sheet->bodyField()->hasFocus(); }, 2000);
            EXPECT_FALSE(test::screenshot(rig.window, QStringLiteral("annotation-composer-") + preset +
                                                          QLatin1Char('-') + language)
                             .isNull());
            // Compared with an empty list rather than counted, so a failure shows which controls
            // were reported.
            EXPECT_EQ(test::unreachableControls(AppSheetFrame::topmostIn(&rig.window)), QStringList());
            AppSheetFrame::topmostIn(&rig.window)->reject();
            ASSERT_TRUE(rig.waitFinished());
        }
    }
    // The theme service is shared by the whole process, so the default look is put back for tests
    // that run later.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}
