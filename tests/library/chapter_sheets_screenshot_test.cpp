#include "chapter_content_fixture.h"
#include "shared_kit_test_support.h"

#include "app/app_appearance.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/library/presentation/chapter_text_transfer_dialogs.h"
#include "features/library/presentation/foreshadowing_payoff_picker.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/library/presentation/reader_editor_brightness_sheet.h"
#include "features/library/presentation/reader_editor_typeset_sheet.h"
#include "features/library/presentation/reader_editor_writing_settings_sheet.h"
#include "l10n/localization_runtime.h"


#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

// Every sheet, dialog and the picker of the chapter page in the light and the night theme,
// in English and Chinese. The settings sheets are painted in the editor palette's surface.
TEST(ChapterSheetsScreenshot, SheetsFollowTheThemeAndTheLanguage) {
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("雨夜"), QStringLiteral("码头的灯一盏盏熄了。\n\n#雨夜，#码头\n"));
    auto clipboard = std::make_shared<LoomAppClipboardService>([](const QString &) {},
                                                                [] { return std::optional<QString>(); },
                                                                []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    LibraryChapterRouteArguments arguments;
    arguments.repository = f.workspace;
    arguments.workId = f.work.id;
    arguments.chapterId = id;
    arguments.isDesktop = true;
    arguments.clipboardService = clipboard;
    LibraryChapterEditorPage page(arguments, f.repository, f.clock);
    page.resize(1100, 820);
    page.show();
    ASSERT_TRUE(ChapterContentFixture::settle([&] { return page.bodyState() == LibraryChapterEditorPage::BodyState::editor; }));

    const struct {
        const char *name;
        ReaderEditorMoreAction action;
    } sheets[] = {
        {"writing-settings", ReaderEditorMoreAction::settings}, {"typeset", ReaderEditorMoreAction::typesetPanel},
        {"brightness", ReaderEditorMoreAction::themePanel},    {"rename", ReaderEditorMoreAction::rename},
        {"import", ReaderEditorMoreAction::importContent},     {"export-markdown", ReaderEditorMoreAction::exportMarkdown},
    };
    ForeshadowingEntry entry;
    entry.id = QStringLiteral("e1");
    entry.title = QStringLiteral("The lost key");
    entry.thread = QStringLiteral("Harbour");
    for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            const LocaleScope locale(language);
            const QString suffix = preset + QLatin1Char('-') + language;
            for (const auto &sheet : sheets) {
                SCOPED_TRACE((suffix + QLatin1Char(' ') + QLatin1String(sheet.name)).toStdString());
                ASSERT_TRUE(page.isMoreActionAvailable(sheet.action));
                bool done = false;
                detachTask([](LibraryChapterEditorPage *target, ReaderEditorMoreAction action, bool *finished) -> QCoro::Task<> {
                    co_await target->handleEditorMoreAction(action);
                    *finished = true;
                }(&page, sheet.action, &done));
                AppSheetFrame *frame = nullptr;
                ASSERT_TRUE(waitUntil([&] { return (frame = AppSheetFrame::topmostIn(&page)) != nullptr; }, 5000));
                if (auto *typeset = frame->findChild<ReaderTypesetSheet *>()) blockingWait(typeset->fontOptions());
                const QImage image = test::windowWithSheets(page, QStringLiteral("chapter-") + QLatin1String(sheet.name) + QLatin1Char('-') + suffix);
                if (auto *writing = frame->findChild<ReaderEditorWritingSettingsSheet *>()) {
                    const QPoint corner = writing->mapTo(&page, QPoint(4, writing->height() - 4));
                    EXPECT_EQ(image.pixelColor(corner).rgb(), page.editorPalette().surfaceColor.rgb());
                }
                frame->reject();
                ASSERT_TRUE(waitUntil([&] { return done; }, 5000));
            }
            bool picked = false;
            detachTask([](QWidget *context, QList<ForeshadowingEntry> entries, bool *finished) -> QCoro::Task<> {
                co_await showForeshadowingPayoffPicker(context, entries);
                *finished = true;
            }(&page, QList<ForeshadowingEntry>{entry}, &picked));
            AppSheetFrame *frame = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (frame = AppSheetFrame::topmostIn(&page)) != nullptr; }, 5000));
            test::windowWithSheets(page, QStringLiteral("chapter-payoff-picker-") + suffix);
            frame->reject();
            ASSERT_TRUE(waitUntil([&] { return picked; }, 5000));
        }
    }
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}
