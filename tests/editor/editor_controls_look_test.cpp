/*
 * Builds a small editor page for each pairing of theme and language, checks its labels and
 * colours, and takes a screenshot. Locale and theme are set before any widget is created, and the
 * find bar is then filled in over a document with known matches. Expected colours come from the
 * active theme, while expected labels are spelled out in the table.
 */
#include "app/app_background.h"
#include "app/theme_service.h"
#include "features/editor/presentation/editor_find_replace_bar.h"
#include "features/editor/presentation/editor_rename_field.h"
#include "features/editor/presentation/editor_save_status.h"

#include "editor_view_test_support.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The find bar, the save dot and the rename field over an editor, in the light and night
// themes and both languages: every control is named in the interface language.
TEST(EditorControlsLook, FindBarDotAndRenameFieldInThemesAndLanguages) {
    // An empty preset keeps the default appearance. Labels are UTF-8 bytes, so they are decoded
    // with fromUtf8 when compared, while preset and locale are plain ASCII.
    const struct {
        const char *preset;
        const char *locale;
        const char *replaceAll;
        const char *count;
    } rows[] = {
        {"", "en", "Replace all", "1 of 2"},
        {"night_voyage", "zh", "全部替换", "第 1 个，共 2 个"},
        {"night_voyage", "en", "Replace all", "1 of 2"},
        {"", "zh", "全部替换", "第 1 个，共 2 个"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.preset) + " " + row.locale);
        // Lives for one pass of the loop and has to come before the widgets, which take their
        // labels from the language in force.
        test::LocaleScope locale(QString::fromLatin1(row.locale));
        ThemeService *themes = ThemeService::instance();
        auto appearance = AppAppearanceState::defaults().copyWith({.background = AppBackgroundSpec::noBackground()});
        if (*row.preset) appearance = appearance.copyWith({.presetId = QString::fromLatin1(row.preset)});
        themes->apply(appearance);
        const AppTheme &theme = themes->theme();

        // "rain" appears twice, both times in the second paragraph, which gives the expected "1 of
        // 2". The state is declared before the root window, so it outlives the view that points at
        // it.
        EditorState state(test::paragraphDocument({
            QStringLiteral("夜色沉沉，雨声渐密。他推开木门走进客厅，灯火在风里摇晃。"),
            QStringLiteral("The rain kept on through the night; the rain did not stop."),
        }));
        state.updateSelection(TextSelection::caret({0}, 0));
        // Widgets and layouts added below end up under this page, so they need no parent of their
        // own when created.
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        auto *header = new QHBoxLayout;
        auto *dots = new QHBoxLayout;
        auto *saved = new EditorSaveStatusDot(EditorSaveStatus::saved);
        auto *unsaved = new EditorSaveStatusDot(EditorSaveStatus::unsaved);
        dots->addWidget(saved);
        dots->addWidget(unsaved);
        dots->addStretch();
        auto *rename = new EditorRenameField(QStringLiteral("第三章 雨夜"), QStringLiteral("Title"), QStringLiteral("Save"),
                                             [](const QString &) {});
        header->addWidget(rename, 1);
        header->addLayout(dots);
        layout->addLayout(header);
        auto *view = new BlockEditorView;
        view->setEditorState(&state);
        auto *bar = new EditorFindReplaceBar(view);
        layout->addWidget(bar);
        layout->addWidget(view, 1);
        AppRootBackground root(page);
        root.resize(640, 360);
        root.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
        // Opens the bar with its replace row before the two fields are filled.
        bar->showFindAndReplace();
        bar->findField()->setText(QStringLiteral("rain"));
        bar->replaceField()->setText(QStringLiteral("snow"));
        EXPECT_EQ(bar->matches().size(), 2);
        const auto buttons = bar->findChildren<QToolButton *>();
        // An icon button without an accessible name would be silent to a screen reader, so not one
        // may be blank.
        for (const QToolButton *button : buttons) EXPECT_FALSE(button->accessibleName().isEmpty());
        const QStringList names = [&] {
            QStringList out;
            for (const QToolButton *button : buttons) out.append(button->accessibleName());
            return out;
        }();
        EXPECT_TRUE(names.contains(QString::fromUtf8(row.replaceAll)));
        // findChild returns the first label it meets, so this relies on the match count being that
        // label.
        EXPECT_EQ(bar->findChild<QLabel *>()->text(), QString::fromUtf8(row.count));
        EXPECT_EQ(saved->color(), theme.scheme.outline);
        EXPECT_EQ(unsaved->color(), theme.scheme.error);
        // The condition is never true, so this is simply a 50 ms wait that lets the window settle
        // before the screenshot.
        test::waitUntil([] { return false; }, 50);

        // The names differ for each row, for example "editor-controls-default-en" and
        // "editor-controls-night_voyage-zh", so no picture overwrites another.
        const QImage image = test::screenshot(
            root, QStringLiteral("editor-controls-%1-%2").arg(*row.preset ? row.preset : "default", row.locale));
        // The dots are drawn in their colours.
        const QPoint savedCentre = saved->mapTo(&root, saved->rect().center());
        // Compares lightness on a scale of 0 to 255 and allows a difference below 40, which leaves
        // room for smoothing on such a small dot. Hue is not checked.
        EXPECT_LT(std::abs(image.pixelColor(savedCentre).lightness() - theme.scheme.outline.lightness()), 40);
    }
}

} // namespace
