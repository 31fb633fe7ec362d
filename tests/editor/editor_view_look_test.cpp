/*
 * Shows the editor shell inside a themed root background for four theme and language pairs, then
 * checks the accessible name and samples a screenshot. Each row sets its locale and appearance
 * before it builds the state and the shell, because the text and page colours handed to the shell
 * are read from the theme in force. The pixel checks compare lightness with that page colour, so
 * the same limits serve light and dark pages. The theme service is one shared instance, so the
 * defaults are applied again after the last row.
 */
#include "app/app_background.h"
#include "app/theme_service.h"
#include "features/editor/presentation/slatework_editor_shell.h"

#include "editor_view_test_support.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The editor's page in the themes and languages it is read in: the text (Chinese and Latin)
// is drawn in the style's colours, and the text area is named in the interface language.
TEST(EditorViewLookTest, ShowsChineseAndLatinTextInLightAndNightThemesAndBothLanguages) {
    const struct {
        const char *preset;
        const char *locale;
        const char *label;
    } rows[] = {
        {"", "en", "Chapter text"},
        {"night_voyage", "zh", "章节正文"},
        {"night_voyage", "en", "Chapter text"},
        {"", "zh", "章节正文"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.preset) + " " + row.locale);
        test::LocaleScope locale(QString::fromLatin1(row.locale));
        ThemeService *themes = ThemeService::instance();
        auto appearance = AppAppearanceState::defaults().copyWith({.background = AppBackgroundSpec::noBackground()});
        // An empty preset adds no presetId, so such a row keeps the theme of the defaults.
        if (*row.preset) appearance = appearance.copyWith({.presetId = QString::fromLatin1(row.preset)});
        themes->apply(appearance);
        const AppTheme &theme = themes->theme();

        EditorState state(test::paragraphDocument({
            QStringLiteral("夜色沉沉，雨声渐密。他推开木门走进客厅，灯火在风里摇晃，墙上的旧钟停在三点一刻。"),
            QStringLiteral("@林舟（低声）：“我们该走了。”"),
            QStringLiteral("The rain kept on through the night, and the old clock on the wall stood at a quarter past three."),
            QStringLiteral("#雨夜，#码头"),
        }));
        // Offsets 4 to 8 of the third block cover the word "rain". The first block, whose ink is
        // counted below, stays outside the selection.
        state.updateSelection(TextSelection::inBlock({2}, 4, 8));
        EditorFocusRequest focus;
        SlateworkEditorShellParameters parameters;
        parameters.editorState = &state;
        parameters.focusRequest = &focus;
        parameters.onEditorFocusChanged = [](bool) {};
        parameters.editorStyle.font = QFont(QStringLiteral("Noto Serif CJK SC"), 15);
        parameters.editorStyle.textColor = theme.scheme.onSurface;
        parameters.editorStyle.backgroundColor = theme.tokens.pageBackground;
        parameters.editorStyle.horizontalPadding = 32;
        EditorBlockComponentBuilder paragraph;
        paragraph.blockFormat = [](const DocumentNode &, const NodePath &, QTextBlockFormat &format) {
            format.setBottomMargin(14);
            format.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
        };
        parameters.blockComponentBuilders = {{QStringLiteral("paragraph"), paragraph}};
        // The shell holds plain pointers to state and focus. Both are declared before root, so
        // they are destroyed after it and the pointers stay valid for the shell's whole life.
        AppRootBackground root(new SlateworkEditorShell(parameters));
        root.resize(720, 420);
        root.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
        auto *shell = root.findChild<SlateworkEditorShell *>();
        ASSERT_TRUE(shell);
        focus.request();
        // The condition is never true, so this wait ends only by its limit of 50 and gives the
        // focus request and painting time to take effect.
        test::waitUntil([] { return false; }, 50);
        EXPECT_EQ(shell->editorView()->accessibleName(), QString::fromUtf8(row.label));

        const QImage image = test::screenshot(
            root, QStringLiteral("editor-%1-%2").arg(*row.preset ? row.preset : "default", row.locale));
        const auto rect = shell->editorView()->nodeRect({0});
        ASSERT_TRUE(rect);
        // The node's rectangle is taken as global and mapped into root, the widget in the
        // screenshot, so its coordinates can index the image.
        const QRect inImage(root.mapFromGlobal(rect->topLeft()), rect->size());
        int inked = 0;
        for (int y = inImage.top(); y < inImage.bottom(); ++y) {
            for (int x = inImage.left(); x < inImage.right(); x += 2) {
                const QColor pixel = image.pixelColor(x, y);
                // A pixel counts as ink when its lightness is more than 80 from the page's: on a
                // page of 250 that means below 170, on a page of 30 above 110. Only every second
                // column is read, so the limit of 200 applies to half the pixels.
                if (std::abs(pixel.lightness() - theme.tokens.pageBackground.lightness()) > 80) ++inked;
            }
        }
        EXPECT_GT(inked, 200) << "no glyphs drawn in the first paragraph";
        // This point is 4 pixels in from the bottom right corner, inside the side padding of 32,
        // so it shows the page and not text.
        const QPoint empty = shell->editorView()->viewport()->mapTo(&root, QPoint(shell->editorView()->viewport()->width() - 4,
                                                                                   shell->editorView()->viewport()->height() - 4));
        const QColor page = image.pixelColor(empty);
        EXPECT_LE(std::abs(page.lightness() - theme.tokens.pageBackground.lightness()), 3) << page.name().toStdString();
    }
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

} // namespace
