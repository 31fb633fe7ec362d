/*
 * Opens a real chapter page through the router and measures what it paints, instead of comparing
 * theme tables. The first test sets an application theme, then a reader theme, lets events run and
 * grabs the widgets, comparing text colours with the ground found in the picture; shortfalls
 * gather in one list that is judged at the end. The second keeps the appearance fixed and varies
 * the text scale alone. Both change the shared theme service, so each finishes by setting back
 * what it varied.
 */
#include "app/app_appearance.h"
#include "app/app_theme_presets.h"
#include "app/app_theme_tokens.h"
#include "app/desktop/desktop_chapter_tree.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/navigation/app_router.h"
#include "app/theme_service.h"
#include "desktop_workspace_test_support.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/library/presentation/chapter_editor_body.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/library/presentation/reader_editor_writing_settings_sheet.h"
#include "features/reader/application/reader_style_controller.h"
#include "library_test_support.h"
#include "shared_kit_test_support.h"

#include <QHash>
#include <QLabel>
#include <QTextBlock>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The colours the chapter text is drawn in.
QList<QColor> textColorsOf(BlockEditorView *view) {
    // Colours are collected per text fragment, because one block can hold several character
    // formats. Each colour is listed once, so a long chapter costs no more checks than a short
    // one.
    QList<QColor> colors;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // A fragment of blanks shows no glyphs, so its colour says nothing about readability.
            if (fragment.text().trimmed().isEmpty()) continue;
            const QBrush brush = fragment.charFormat().foreground();
            // A format without a foreground brush has no colour of its own; such text takes the
            // view's palette colour, and reading the brush would give a colour that is not the one
            // drawn.
            const QColor color = brush.style() == Qt::NoBrush ? view->palette().color(QPalette::Text) : brush.color();
            if (!colors.contains(color)) colors << color;
        }
    }
    return colors;
}

// Walks the enum by number from 0 up to contrast and normalizes each value; values that normalize
// to the same theme are kept once. The loop relies on contrast having the highest value: a theme
// numbered after it would not be visited.
QList<ReaderThemePreset> readerThemes() {
    QList<ReaderThemePreset> themes;
    for (int i = 0; i <= int(ReaderThemePreset::contrast); ++i) {
        const ReaderThemePreset theme = normalizeReaderThemePreset(ReaderThemePreset(i));
        if (!themes.contains(theme)) themes << theme;
    }
    return themes;
}

void applyAppTheme(const QString &presetId) {
    ThemeService::instance()->apply(
        AppAppearanceState::defaults().copyWith({.presetId = presetId, .background = AppBackgroundSpec::noBackground()}));
}

} // namespace

// Every pair of application theme and reader theme: the chapter text, the value labels of the
// writing settings and the chapter tree's status each read at 4.5:1 or more against what is
// actually painted behind them. A failing pair is listed with its lowest ratio.
TEST(DesktopChapterPageLookTest, EveryPairOfAppAndReaderThemeKeepsTextReadable) {
    DesktopWorkspaceFixture f;
    const PlumetWork work = f.makeWork(QStringLiteral("Harbour"), {{"One", PlumetChapterKind::chapter}});
    const PlumetWork empty = f.makeWork(QStringLiteral("Nothing yet"));
    // The router is sent to the work, and the wait is for the address of its first chapter, so the
    // test goes on only after that redirection is done.
    f.runtime->router()->go(workLocation(work.id));
    ASSERT_TRUE(f.waitForLocation(chapterLocation(work.id, f.chapterId(work.id, 0))));
    auto *page = currentRoutePageOf<LibraryChapterEditorPage>(*f.runtime);
    ASSERT_TRUE(page);
    // The page exists before its editor shell does, and everything below goes through the shell.
    ASSERT_TRUE(waitUntil([&] { return page->editorShell() != nullptr; }, 8000));
    // The new chapter needs some visible text, otherwise there would be no fragment to take a
    // colour from.
    QTest::keyClicks(page->editorShell()->editorView(), QStringLiteral("The fog came in before dawn."));
    ReaderStyleController *styles = page->styleController();
    ASSERT_TRUE(styles);

    QStringList failures;
    // Collects instead of asserting, so one run reports all failing pairs. The limit itself
    // passes, and the comparison uses the unrounded ratio: 4.496 fails although it is printed as
    // 4.50.
    const auto check = [&](const QString &pair, const QString &what, const QColor &text, const QColor &ground) {
        const double ratio = AppThemeContrast::ratio(text, ground);
        if (ratio < 4.5) {
            failures << QStringLiteral("%1 %2: %3 on %4 = %5")
                            .arg(pair, what, text.name(), ground.name(), QString::number(ratio, 'f', 2));
        }
    };
    for (const AppThemePreset &app : AppThemePresets::all()) {
        applyAppTheme(app.id);
        for (const ReaderThemePreset reader : readerThemes()) {
            const QString pair = app.id + QLatin1Char('/') + toWire(reader);
            styles->updateTheme(reader);
            // Lets the page handle the theme change before it is grabbed.
            QCoreApplication::processEvents();
            // Body and view are asked for again for each pair, so the test does not depend on the
            // same widgets surviving a change of theme.
            ChapterEditorBody *body = page->editorBody();
            BlockEditorView *view = page->editorShell()->editorView();
            const QImage shown = body->grab().toImage();
            const QColor ground = groundOf(shown, shown.rect());
            // Pictures are kept for just the two crossed pairs, where the application and the
            // reader theme differ the most in kind.
            if ((app.id == QLatin1String("warm_paper") && reader == ReaderThemePreset::nightVoyage) ||
                (app.id == QLatin1String("night_voyage") && reader == ReaderThemePreset::warmPaper)) {
                screenshot(f.window, QStringLiteral("chapter-contrast-") + app.id + QLatin1Char('-') + toWire(reader));
            }
            const QList<QColor> colors = textColorsOf(view);
            // Without this entry an empty colour list would skip the loop below and the pair would
            // pass unmeasured.
            if (colors.isEmpty()) failures << pair + QStringLiteral(" no text");
            for (const QColor &color : colors) check(pair, QStringLiteral("chapter text"), color, ground);

            // Built anew for each pair, after updateTheme(), because its palette is resolved from
            // the style state at construction.
            ReaderEditorWritingSettingsSheet sheet(styles, {}, ReaderEditorPalette::resolve(styles->state()));
            sheet.resize(420, 900);
            // The sheet is never shown, so it is given a size and polished by hand before it is
            // painted into the picture.
            sheet.ensurePolished();
            const QImage panel = sheet.grab().toImage();
            for (QLabel *label : sheet.findChildren<QLabel *>()) {
                // isVisible() would be false for every label of an unshown sheet; isVisibleTo()
                // asks whether the label would appear if the sheet were shown, which leaves out
                // only those hidden on purpose.
                if (!label->isVisibleTo(&sheet) || label->text().trimmed().isEmpty()) continue;
                // The label's corner is moved into sheet coordinates, the ones the grabbed picture
                // uses, so the ground is sampled behind this label and not at the sheet's origin.
                const QRect area(label->mapTo(&sheet, QPoint(0, 0)), label->size());
                check(pair, QStringLiteral("settings label \"%1\"").arg(label->text()),
                      label->palette().color(label->foregroundRole()), groundOf(panel, area));
            }
        }
    }

    // The tree of a work without chapters says so in the secondary text of each theme.
    f.runtime->router()->go(workLocation(empty.id));
    ASSERT_TRUE(waitUntil([&] { return f.location().contains(empty.id); }, 8000));
    for (const AppThemePreset &app : AppThemePresets::all()) {
        applyAppTheme(app.id);
        // Looked up again for every theme instead of being held across the change. The match needs
        // a visible label with the exact English text, so this part depends on the interface being
        // in English.
        QLabel *status = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QLabel *label : f.window.findChildren<QLabel *>(QStringLiteral("desktop-chapter-tree-status"))) {
                if (label->isVisible() && label->text() == QStringLiteral("No chapters yet")) status = label;
            }
            return status != nullptr;
        }, 8000)) << app.id.toStdString();
        QCoreApplication::processEvents();
        // The whole window is grabbed, since what lies behind the label may be painted by one of
        // its parents.
        const QImage window = f.window.grab().toImage();
        const QRect area(status->mapTo(&f.window, QPoint(0, 0)), status->size());
        status->ensurePolished();
        check(app.id, QStringLiteral("tree status"), status->palette().color(status->foregroundRole()),
              groundOf(window, area));
    }
    // Comes before the expectation, so the default theme is back whether or not any pair failed.
    applyAppTheme(AppAppearanceState::defaults().presetId);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

// The application's text scale reaches the chapter text, as it reaches the chrome: at 1.5 the
// page's 24-pixel text is drawn at 36, and back at 24 when the scale returns to 1.
TEST(DesktopChapterPageLookTest, TheAppTextScaleReachesTheChapterText) {
    DesktopWorkspaceFixture f;
    const PlumetWork work = f.makeWork(QStringLiteral("Harbour"), {{"One", PlumetChapterKind::chapter}});
    f.runtime->router()->go(workLocation(work.id));
    ASSERT_TRUE(f.waitForLocation(chapterLocation(work.id, f.chapterId(work.id, 0))));
    auto *page = currentRoutePageOf<LibraryChapterEditorPage>(*f.runtime);
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->editorShell() != nullptr; }, 8000));
    // Read before any scaling, as the base for every expected size below.
    const double stored = page->styleController()->state().fontSize;
    const auto textSize = [&] { return appFontPixelSize(page->editorShell()->editorView()->font()); };
    const AppAppearanceState appearance = ThemeService::instance()->appearance();
    // The closing 1.0 shows that the size is worked out from the stored one each time and not from
    // the last drawn one: 24 × 1.5 gives 36, then 24 × 1.0 gives 24 again. It also leaves the
    // scale at 1 for later tests.
    for (const double scale : {1.0, 1.5, 1.0}) {
        ThemeService::instance()->apply(appearance, scale);
        QCoreApplication::processEvents();
        // Rounded because fonts are set in whole pixels: a stored 17 at 1.5 would be 25.5 and is
        // expected as 26.
        EXPECT_DOUBLE_EQ(textSize(), std::round(stored * scale)) << scale;
        // If the scaled size were written back to the style, repeated changes would compound, 36 ×
        // 1.5 making 54.
        EXPECT_DOUBLE_EQ(page->styleController()->state().fontSize, stored) << "the stored style keeps its size";
    }
}
