/*
 * Renders the cover designer's canvas, colour picker and gradient grid under each pairing of two
 * theme presets and two languages, and checks the texts a user or screen reader meets. The outer
 * loops set the theme and then the language before any widget is built, so each widget starts out
 * in the right look. Within a pairing the canvas gets a new window for each spine mode, while the
 * picker and both grids open one after another as sheets on one shared window, each rejected
 * before the next is shown. Every stage is passed to windowWithSheets under a name that carries
 * the pairing.
 */
#include "app/app_appearance.h"
#include "app/platform/app_preferences.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/cover/domain/cover_default_draft_factory.h"
#include "features/cover/presentation/designer/cover_color_pickers.h"
#include "features/cover/presentation/designer/cover_designer_canvas.h"
#include "features/cover/presentation/designer/cover_designer_controller.h"

#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The default cover with a free text and a shape on it.
CoverDesignDraft lookDraft(const QString &title) {
    // A short-lived controller makes the edits, so the text and the star go in through its own add
    // methods. The draft is returned by value and outlives it.
    CoverDesignerController build(CoverDefaultDraftFactory::create(QStringLiteral("Ann Lee"), title, QStringLiteral("anonymous")));
    build.addText();
    build.addBgItem(QStringLiteral("star"));
    return build.draft();
}

} // namespace

// The designer's canvas and pickers in warm paper and night voyage, English and Chinese:
// what a user sees, with the texts of the window's language.
TEST(CoverDesignerLookTest, CanvasAndPickersInBothThemesAndLanguages) {
    for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
        // The theme service is one shared instance, so this setting holds for both languages below
        // and stays until the next apply.
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            // Declared ahead of the widgets in this pass, so it is destroyed after them.
            const test::LocaleScope locale(language);
            // Gives for example "warm_paper-en", which labels failures through SCOPED_TRACE and
            // ends each capture name.
            const QString suffix = preset + QLatin1Char('-') + language;
            SCOPED_TRACE(suffix.toStdString());
            const bool english = language == QLatin1String("en");

            for (const char *spine : {"gradient", "solid"}) {
                // A new store per spine mode keeps one pass's settings out of the next. Both keys
                // are set before the canvas receives the store.
                auto preferences = std::make_shared<MemoryAppPreferences>();
                preferences->setValue(CoverDisplayPreferences::spineModeKey, QString::fromLatin1(spine));
                preferences->setValue(CoverDisplayPreferences::showGuidesKey, true);
                // Must stay above the window: locals are destroyed in reverse order, so the
                // canvas, a child of the window, goes before the controller it points to.
                CoverDesignerController controller(lookDraft(english ? QStringLiteral("The Salt Road") : QStringLiteral("盐路")));
                QWidget window;
                auto *layout = new QVBoxLayout(&window);
                layout->setContentsMargins(0, 0, 0, 0);
                auto *canvas = new CoverDesignerCanvas(&controller, preferences);
                layout->addWidget(canvas);
                window.resize(600, 600);
                window.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
                controller.selectLayer(QLatin1String(spine) == QLatin1String("gradient") ? QStringLiteral("bgItem:0")
                                                                                        : QStringLiteral("bgItem:1"));
                // The last pass, for example, is named
                // "cover-designer-canvas-solid-night_voyage-zh".
                test::windowWithSheets(window, QStringLiteral("cover-designer-canvas-%1-%2").arg(QLatin1String(spine), suffix));
                // The label and the screen reader's names are in the window's language.
                QAccessibleInterface *view = QAccessible::queryAccessibleInterface(canvas);
                ASSERT_TRUE(view);
                EXPECT_EQ(view->text(QAccessible::Name), english ? QStringLiteral("Cover layers") : QStringLiteral("封面图层"));
                QStringList names;
                // Collects the names of direct children only, not of anything nested deeper.
                for (int i = 0; i < view->childCount(); ++i) names << view->child(i)->text(QAccessible::Name);
                EXPECT_TRUE(names.contains(english ? QStringLiteral("Title") : QStringLiteral("书名"))) << names.join('|').toStdString();
                // A name with this prefix would be an identifier read aloud in place of a
                // translated label.
                for (const QString &name : names) EXPECT_FALSE(name.startsWith(QStringLiteral("coverLayer")));
                if (english) {
                    // Checked in English only, since the Chinese word for background is legitimate
                    // in the other language.
                    for (const QString &name : names) EXPECT_FALSE(name.contains(QStringLiteral("背景")));
                }
            }

            QWidget window;
            window.resize(1000, 760);
            window.show();
            AppSheetConfig config;
            config.title = english ? QStringLiteral("Colour") : QStringLiteral("颜色");
            // The builder lambda fills this in. QPointer turns null if the sheet deletes its
            // content, so no dangling pointer is left.
            QPointer<CoverColorPickerContent> picker;
            auto colour = AppSheet::show(&window, config, [&](AppSheetFrame &) -> QWidget * {
                picker = new CoverColorPickerContent([](const QString &) {});
                return picker;
            });
            // Also proves that the builder ran before show returned, as nothing waits for it here.
            ASSERT_TRUE(picker);
            test::windowWithSheets(window, QStringLiteral("cover-color-picker-") + suffix);
            picker->hexField()->selectAll();
            // A colour name is not in #RRGGBB form, so Return must bring up the error text instead
            // of accepting it.
            QTest::keyClicks(picker->hexField(), QStringLiteral("blue"));
            QTest::keyClick(picker->hexField(), Qt::Key_Return);
            EXPECT_EQ(picker->errorLabel()->text(),
                      english ? QStringLiteral("Enter a colour as #RRGGBB") : QStringLiteral("请输入 #RRGGBB 形式的颜色"));
            test::windowWithSheets(window, QStringLiteral("cover-color-picker-error-") + suffix);
            AppSheetFrame::topmostIn(&window)->reject();

            auto bundle = std::make_shared<test::MapAssetBundle>();
            const ResourceAssetBundle shipped;
            const QString path = QStringLiteral("assets/cover/legacy/data/gradients_parsed.json");
            // Copies the shipped gradient data into the in-memory bundle under the same path, so
            // the grid shows real entries.
            bundle->put(path, shipped.load(path));
            QPointer<CoverGradientGrid> grid;
            auto gradients = AppSheet::show(&window, config, [&](AppSheetFrame &) -> QWidget * {
                grid = new CoverGradientGrid(std::make_shared<CoverLegacyCatalog>(bundle), {}, {});
                return grid;
            });
            ASSERT_TRUE(grid);
            // Loading may finish after show returns, so the state is polled before any segment is
            // clicked.
            ASSERT_TRUE(test::waitUntil([&] { return grid->loadState() == CoverGradientGrid::LoadState::loaded; }));
            for (const QString &segment : CoverGradientGrid::segments()) {
                grid->segmentButton(segment)->click();
                // The solid segment is exempt from the cell check but is still captured below.
                if (segment != QLatin1String("solid")) {
                    EXPECT_FALSE(grid->cells().isEmpty()) << segment.toStdString();
                }
                test::windowWithSheets(window, QStringLiteral("cover-gradient-grid-%1-%2").arg(segment, suffix));
            }
            AppSheetFrame::topmostIn(&window)->reject();

            QPointer<CoverGradientGrid> failed;
            auto broken = AppSheet::show(&window, config, [&](AppSheetFrame &) -> QWidget * {
                // This bundle is left empty, so the catalog finds no gradient data and the grid
                // ends in its failed state.
                failed = new CoverGradientGrid(std::make_shared<CoverLegacyCatalog>(std::make_shared<test::MapAssetBundle>()), {}, {});
                return failed;
            });
            // The null test comes first because the condition runs repeatedly and the pointer
            // clears if the grid is deleted.
            ASSERT_TRUE(test::waitUntil([&] { return failed && failed->loadState() == CoverGradientGrid::LoadState::failed; }));
            // Only the start is compared, which leaves room for further detail after the
            // translated message.
            EXPECT_TRUE(failed->errorLabel()->text().startsWith(english ? QStringLiteral("Couldn't load the gradients")
                                                                       : QStringLiteral("渐变加载失败")));
            test::windowWithSheets(window, QStringLiteral("cover-gradient-grid-failed-") + suffix);
            AppSheetFrame::topmostIn(&window)->reject();
        }
    }
    // Without this the shared service would keep night_voyage, the last preset applied, for later
    // tests in the same process.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}
