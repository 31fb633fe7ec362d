/*
 * Renders real widgets under several theme presets and compares single pixels of the picture with
 * the expected colours. The tests that draw apply an appearance first, wrap a page in an
 * AppRootBackground, show and grab it, and find their pixels from the widgets' own geometry mapped
 * to the root. The theme service is one object shared by the whole process, so state left by one
 * test would reach the next; the fixture puts the defaults back each time. Two tests also count
 * the service's change signals.
 */
#include "app/app_background.h"
#include "app/theme_service.h"
#include "shared/presentation/cover_resolved_image.h"
#include "shared/presentation/shared_kit_sample_page.h"
#include "test_support.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Colours of widgets drawn on the offscreen platform, for one preset at a time.
class ThemeScreenshotTest : public ::testing::Test {
protected:
    // Runs after the test body, when roots declared on its stack are already gone, so this last
    // change repaints no widget of the test.
    void TearDown() override { ThemeService::instance()->apply(AppAppearanceState::defaults()); }

    // The wait condition is never true, so the call serves as a 50 ms pause in which layout and
    // the first paint can happen. Callers use widget coordinates as image coordinates, which holds
    // at a device pixel ratio of 1.
    static QImage shot(QWidget &widget) {
        widget.resize(1100, 760);
        widget.show();
        test::waitUntil([] { return false; }, 50);
        return widget.grab().toImage();
    }

    // Compares channel by channel, limits included, and ignores alpha. With the default tolerance
    // a red of 0x14 matches 0x16 but not 0x17.
    static bool near(const QColor &a, const QColor &b, int tolerance = 2) {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    }
};

TEST_F(ThemeScreenshotTest, NightVoyageSamplePagePaintsItsColours) {
    ThemeService *service = ThemeService::instance();
    // Without a background picture the page is one flat colour, which lets the page pixel below be
    // compared exactly.
    const auto appearance = AppAppearanceState::defaults().copyWith(
        {.presetId = QStringLiteral("night_voyage"), .background = AppBackgroundSpec::noBackground()});
    service->apply(appearance);
    const AppTheme &theme = service->theme();

    AppRootBackground root(new SharedKitSamplePage());
    const QImage image = shot(root);

    // The bottom left corner lies outside the sample's controls. The colour is written as numbers
    // rather than read from the theme, so an altered preset fails here even when theme and
    // painting still agree.
    EXPECT_EQ(image.pixelColor(3, image.height() - 3), QColor(0x14, 0x14, 0x14));
    auto *button = root.findChild<QPushButton *>(QStringLiteral("sampleFilledButton"));
    ASSERT_TRUE(button);
    EXPECT_GE(button->height(), AppTheme::buttonMinHeight);
    // Six pixels in from the left edge at half height is inside the fill but clear of the centred
    // label, whose glyphs would give another colour.
    const QPoint inButton = button->mapTo(&root, QPoint(6, button->height() / 2));
    EXPECT_TRUE(near(image.pixelColor(inButton), theme.scheme.primary)) << image.pixelColor(inButton).name().toStdString();
    auto *card = root.findChild<QWidget *>(QStringLiteral("sampleCard"));
    ASSERT_TRUE(card);
    // The middle of the top edge, six pixels down, is past the border and away from the rounded
    // corners.
    const QPoint inCard = card->mapTo(&root, QPoint(card->width() / 2, 6));
    EXPECT_TRUE(near(image.pixelColor(inCard), theme.tokens.cardSurface)) << image.pixelColor(inCard).name().toStdString();
    // The rounded corner leaves the page colour showing.
    const QPoint corner = card->mapTo(&root, QPoint(1, 1));
    // The tolerance is 4 instead of 2 because the smoothed edge of the curve can tint this pixel
    // slightly.
    EXPECT_TRUE(near(image.pixelColor(corner), theme.tokens.pageBackground, 4)) << image.pixelColor(corner).name().toStdString();
}

TEST_F(ThemeScreenshotTest, ChangingThePresetRepaintsAndTheTextureShowsAtItsOpacity) {
    ThemeService *service = ThemeService::instance();
    service->apply(AppAppearanceState::defaults().copyWith({.background = AppBackgroundSpec::noBackground()}));
    AppRootBackground root(new QWidget);
    QImage image = shot(root);
    EXPECT_EQ(image.pixelColor(10, 10), QColor(0xF8, 0xF1, 0xE5));

    // Created after the first apply, so the count covers the preset switch alone.
    QSignalSpy changes(service, &ThemeService::changed);
    service->apply(AppAppearanceState::defaults().copyWith(
        {.presetId = QStringLiteral("sky_note"), .background = AppBackgroundSpec::noBackground()}));
    EXPECT_EQ(changes.count(), 1);
    // No event loop runs between apply and this grab, so the root must know its new colour by the
    // time apply returns.
    image = root.grab().toImage();
    EXPECT_EQ(image.pixelColor(10, 10), QColor(0xCE, 0xDE, 0xF5));

    // The night sky at 0.18 over the page: darker than the sky colour alone, lighter than black.
    service->apply(AppAppearanceState::defaults().copyWith({.presetId = QStringLiteral("sky_note"),
                                                            .background = AppBackgroundSpec::image(
                                                                AppBackgroundTextures::path(QStringLiteral("night-sky.webp")), 0.18)}));
    // The picture may arrive after apply has returned. A grab taken too early would show the plain
    // page colour, red 0xCE, and fail the first check below.
    ASSERT_TRUE(test::waitUntil([&] { return root.image()->hasPicture(); }));
    image = root.grab().toImage();
    const QColor blended = image.pixelColor(root.width() / 2, root.height() / 2);
    // 0xCE is 206. At opacity 0.18 the page keeps 0.82 of it, about 169, even under a black
    // texture pixel, so the result must lie above int(206 * 0.8) = 164 and below 206.
    EXPECT_LT(blended.red(), 0xCE);
    EXPECT_GT(blended.red(), int(0xCE * 0.8));

    // An opacity above 1 draws the picture alone.
    service->apply(AppAppearanceState::defaults().copyWith({.presetId = QStringLiteral("sky_note"),
                                                            .background = AppBackgroundSpec::image(
                                                                AppBackgroundTextures::path(QStringLiteral("night-sky.webp")), 3.0)}));
    // There is no wait this time: the path is the same, so the loaded picture has to stay in use.
    // The bound of 0x60 (96) tells the cases apart, since at 0.18 the red could not fall below
    // about 168.
    image = root.grab().toImage();
    EXPECT_LT(image.pixelColor(root.width() / 2, root.height() / 2).red(), 0x60);
}

TEST_F(ThemeScreenshotTest, ApplyingTheSameAppearanceTwiceChangesNothing) {
    ThemeService *service = ThemeService::instance();
    service->apply(AppAppearanceState::defaults().copyWith({.presetId = QStringLiteral("green_field")}));
    // The first apply may signal a change, so the spy starts after it. The second state is built
    // anew, which means equality has to be judged by value.
    QSignalSpy changes(service, &ThemeService::changed);
    service->apply(AppAppearanceState::defaults().copyWith({.presetId = QStringLiteral("green_field")}));
    EXPECT_EQ(changes.count(), 0);
    // Palette and style sheet are read from the application, the way ordinary Qt widgets receive
    // them.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xD7, 0xDB, 0xBD));
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("border-radius: 20px")));
}

// A text button (a dialog's cancel or undo) draws no box of its own: the page shows through
// at its edge and its label is in the primary colour, in a light and a dark preset.
TEST_F(ThemeScreenshotTest, TextButtonsDrawNoPlatformBox) {
    for (const char *presetId : {"warm_paper", "night_voyage"}) {
        SCOPED_TRACE(presetId);
        ThemeService *service = ThemeService::instance();
        service->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = QString::fromLatin1(presetId), .background = AppBackgroundSpec::noBackground()}));
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        auto *button = new QPushButton(QStringLiteral("WWWW Cancel WWWW"), page);
        // Set before the first show, because Qt evaluates style sheet selectors on dynamic
        // properties when a widget is polished; a later change would need a new polish.
        button->setProperty("appButton", QStringLiteral("text"));
        // The alignment keeps the button at its own width. Without it the layout would stretch the
        // button across the column and move the sampled edge points.
        column->addWidget(button, 0, Qt::AlignLeft);
        column->addStretch(1);
        AppRootBackground root(page);
        const QImage image = shot(root);
        const QColor pageColour = service->tokens().pageBackground;
        const QColor primary = service->theme().scheme.primary;
        // One pixel inside the left and the top edge is where a frame or bevel would be drawn.
        for (const QPoint edge : {QPoint(1, button->height() / 2), QPoint(button->width() / 2, 1)}) {
            const QColor at = image.pixelColor(button->mapTo(&root, edge));
            EXPECT_TRUE(near(at, pageColour, 4)) << at.name().toStdString() << " on " << pageColour.name().toStdString();
        }
        bool primaryInk = false;
        const QRect area(button->mapTo(&root, QPoint()), button->size());
        for (int y = area.top(); y <= area.bottom() && !primaryInk; ++y) {
            // Glyph edges are blended with the page, hence the wide tolerance of 24. One matching
            // pixel is enough, and both loops stop at it.
            for (int x = area.left(); x <= area.right() && !primaryInk; ++x) primaryInk = near(image.pixelColor(x, y), primary, 24);
        }
        EXPECT_TRUE(primaryInk) << "the label is not drawn in " << primary.name().toStdString();
    }
}

// The glass app bar is as tall as the bar it wraps and shows the page through the chrome
// colour laid on once, in a light and a dark preset.
TEST_F(ThemeScreenshotTest, GlassAppBarTakesTheBarsSizeAndLaysTheChromeOnce) {
    for (const char *presetId : {"classic_light", "night_voyage"}) {
        SCOPED_TRACE(presetId);
        ThemeService *service = ThemeService::instance();
        service->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = QString::fromLatin1(presetId), .background = AppBackgroundSpec::noBackground()}));
        auto *bar = new QToolBar;
        bar->setProperty("appChrome", true);
        bar->addAction(QStringLiteral("Back"));
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        auto *glass = new AppGlassAppBar(bar);
        column->addWidget(glass);
        column->addStretch(1);
        AppRootBackground root(page);
        const QImage image = shot(root);
        // The hint is raised to the minimum in each direction: a bar with a hint 40 high and a
        // minimum of 52 must yield 52.
        EXPECT_EQ(glass->sizeHint(), bar->sizeHint().expandedTo(bar->minimumSize()));
        EXPECT_EQ(glass->height(), bar->height());
        EXPECT_EQ(glass->height(), service->theme().metrics.toolbarHeight);
        const QColor chrome = service->theme().chromeSurface;
        const QColor pageColour = service->tokens().pageBackground;
        const double a = chrome.alphaF();
        // Ordinary alpha blending of one layer over the page. With an alpha of 0.8 the page keeps
        // a share of 0.2; a chrome laid on twice would leave only 0.04 and miss this colour.
        const QColor expected = QColor::fromRgbF(chrome.redF() * a + pageColour.redF() * (1 - a),
                                                 chrome.greenF() * a + pageColour.greenF() * (1 - a),
                                                 chrome.blueF() * a + pageColour.blueF() * (1 - a));
        // Near the right end of the bar, clear of the Back action at its left.
        const QColor inBar = image.pixelColor(root.width() - 10, glass->height() / 2);
        EXPECT_TRUE(near(inBar, expected)) << inBar.name().toStdString() << " " << expected.name().toStdString();
        EXPECT_DOUBLE_EQ(glassTopBarOffset(glass), 52);
    }
}

} // namespace
