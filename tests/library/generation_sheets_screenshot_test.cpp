// The drafting and title sheets over the chapter page in the warm paper and night themes, in
// English and Chinese; saved as pictures when INKVALE_SCREENSHOT_DIR is set.
#include "generation_sheet_rig.h"

#include "app/app_appearance.h"
#include "app/app_theme_tokens.h"
#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "features/ai/presentation/chapter_prose_generation_sheet.h"
#include "features/ai/presentation/chapter_title_generation_sheet.h"
#include "features/story/presentation/chapter_detail_sheet.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The draft's text stays readable on the sheet in every theme.
void expectReadable(QWidget &window, QPlainTextEdit *view) {
    ASSERT_TRUE(view);
    const QImage image = windowWithSheets(window, QString());
    // The document margin at the right end of the first line is never covered by a glyph.
    QWidget *viewport = view->viewport();
    // Takes the background from the rendered picture, so it includes whatever the sheet paints. A
    // viewport 600 wide is sampled at x 598, y 2, then mapped to window coordinates because the
    // picture covers the whole window.
    const QColor behind = image.pixelColor(viewport->mapTo(&window, QPoint(viewport->width() - 2, 2)));
    // The text colour comes from the palette, since glyph pixels in the picture are blended at
    // their edges.
    const QColor text = view->palette().color(QPalette::Text);
    EXPECT_GE(AppThemeContrast::ratio(text, behind), 3.0) << text.name().toStdString() << " on " << behind.name().toStdString();
}

} // namespace

// Two presets times two languages give four rounds on one page. Each round must close its sheets
// and let the page's tasks end, or the next could find an old sheet on top.
TEST(GenerationSheetsScreenshot, BothSheetsFollowTheThemeAndTheLanguage) {
    GenerationSheetRig rig;
    const QString id = rig.fixture.addChapter(u8("第3章 雨夜"), u8("码头的灯一盏盏熄了。"));
    // 8 + 31 + 100 gives a summary of 139 characters with no spaces.
    rig.fixture.setSummary(id, QString(8, QChar(u'雨')) + u8("，沈砚在码头等一个十年未见的人，灯一盏盏熄了，来人却迟迟不到。") + QString(100, QChar(u'雪')));
    rig.openPage(id);
    for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            const LocaleScope locale(language);
            const QString suffix = preset + QLatin1Char('-') + language;
            SCOPED_TRACE(suffix.toStdString());

            // As the chapter page opens them: from its summary sheet.
            auto prose = startDetached(rig.page->openChapterSummarySheet());
            ChapterDetailSheet *detail = rig.waitForSheet<ChapterDetailSheet>();
            ASSERT_TRUE(detail);
            windowWithSheets(*rig.page, QStringLiteral("summary-") + suffix);
            detail->findChild<QPushButton *>(QStringLiteral("chapter-detail-draft"))->click();
            auto *sheet = rig.waitForSheet<ChapterProseGenerationSheet>();
            ASSERT_TRUE(sheet && waitUntil([&] { return !sheet->isLoading(); }));
            windowWithSheets(*rig.page, QStringLiteral("prose-form-") + suffix);
            // The same toolbar button starts the generation here and, once a draft exists, leads
            // to the question of how to write it. It is looked up again each time, because the
            // view may have been replaced.
            keyed<QPushButton>(sheet, QStringLiteral("chapter-prose-toolbar-right"))->click();
            ASSERT_TRUE(waitUntil([&] { return !sheet->isGenerating(); }, 10000));
            windowWithSheets(*rig.page, QStringLiteral("prose-result-") + suffix);
            expectReadable(*rig.page, keyed<QPlainTextEdit>(sheet, QStringLiteral("chapter-prose-text")));
            keyed<QPushButton>(sheet, QStringLiteral("chapter-prose-toolbar-right"))->click();
            AppSheetFrame *question = nullptr;
            // The draft's own sheet may still be topmost just after the click, so the wait ends
            // only when the top frame holds the append button.
            ASSERT_TRUE(waitUntil([&] {
                question = AppSheetFrame::topmostIn(rig.page.get());
                return question && question->findChild<QPushButton *>(QStringLiteral("chapter-prose-write-append"));
            }));
            windowWithSheets(*rig.page, QStringLiteral("prose-write-question-") + suffix);
            // The question lies over the draft sheet, so it is dismissed first; the next topmost
            // frame is then the draft sheet's.
            question->reject();
            AppSheetFrame::topmostIn(rig.page.get())->reject();
            // The flag from startDetached turns true when the summary task ends; waiting for it
            // lets the same page open the summary again for the title.
            ASSERT_TRUE(waitUntil([&] { return *prose; }));

            auto title = startDetached(rig.page->openChapterSummarySheet());
            detail = rig.waitForSheet<ChapterDetailSheet>();
            ASSERT_TRUE(detail);
            detail->findChild<QToolButton *>(QStringLiteral("chapter-detail-generate-title"))->click();
            ChapterTitleGenerationSheet *titleSheet = nullptr;
            // The lookup stays null while the summary is still the top frame, so a match means the
            // title sheet has come up.
            ASSERT_TRUE(waitUntil([&] { return (titleSheet = rig.sheet<ChapterTitleGenerationSheet>()) != nullptr; }));
            ASSERT_TRUE(titleSheet && waitUntil([&] { return !titleSheet->isLoading(); }));
            windowWithSheets(*rig.page, QStringLiteral("title-form-") + suffix);
            keyed<QPushButton>(titleSheet, QStringLiteral("chapter-title-toolbar-right"))->click();
            ASSERT_TRUE(waitUntil([&] { return !titleSheet->isGenerating(); }, 10000));
            windowWithSheets(*rig.page, QStringLiteral("title-candidates-") + suffix);
            AppSheetFrame::topmostIn(rig.page.get())->reject();
            // One reject closes the title sheet; this checks that no summary sheet is left beneath
            // it.
            ASSERT_TRUE(waitUntil([&] { return !rig.sheetOpen(); }));
            ASSERT_TRUE(waitUntil([&] { return *title; }));
        }
    }
    // The theme service is shared by the process, so the defaults are put back for tests that run
    // later.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}
