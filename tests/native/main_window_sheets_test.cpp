/*
 * Runs the real main window on a temporary data folder and checks the sheets that open over its
 * page. The fixture starts the engine and waits for the ready phase; each test then opens sheets
 * as detached tasks and picks up the frame through waitForSheet. The first test compares pixels of
 * window grabs with the current theme, the second drives keyboard focus, and the third measures
 * widget geometry. Theme and locale are reached through process-wide singletons, so looks are
 * changed through the settings notifier and the theme is put back after each test.
 */
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/app_theme.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/startup/app_engine.h"
#include "app/theme_service.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/settings/presentation/settings_appearance_sheet.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_image_picker_sheet.h"
#include "shared/presentation/shared_setting_select_tile.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Turns a sheet's task into a plain Task<> for detachTask; the sheet's result is awaited and
// thrown away.
QCoro::Task<> sheetTestDropResult(QCoro::Task<std::optional<QVariant>> task) { co_await std::move(task); }

// The real main window running the application on a fresh data folder; sheets open over
// whatever page it shows.
class MainWindowSheetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<MainLoomWindow>();
        window->show();
        window->engine()->run();
        // Waits for the phase to leave loading rather than to become ready, so a start that ends
        // in another phase fails at the assertion below instead of using up the timeout.
        ASSERT_TRUE(test::waitUntil([&] {
            return window->engine()->rootView() && window->engine()->rootView()->phase() != AppLoom::Phase::loading;
        }));
        ASSERT_EQ(window->engine()->rootView()->phase(), AppLoom::Phase::ready);
        window->activateWindow();
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // focus checks depend on this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override {
        // A test that failed halfway may leave its sheet open. The sheet goes first, then the
        // engine shuts down while the window that holds it still exists, and the window is
        // destroyed last.
        if (AppSheetFrame *frame = AppSheetFrame::topmostIn(window.get())) frame->reject();
        inkvale::blockingWait(window->engine()->shutdown());
        window.reset();
        // The theme service outlives the window, so a preset chosen by one test would otherwise
        // carry over to the next.
        ThemeService::instance()->apply(AppAppearanceState::defaults());
    }

    // Through the settings, as the settings page does.
    void useLook(const QString &presetId, const QString &locale) {
        AppSettingsNotifier *notifier = settings();
        // The new appearance is a copy of the notifier's current value with one field changed, so
        // that value has to be seeded before it is read.
        ASSERT_TRUE(test::waitUntil([&] { return notifier->isSeeded(); }));
        inkvale::blockingWait(notifier->updateAppearance(notifier->value().appearance.copyWith({.presetId = presetId})));
        // Any locale other than "en" selects zh, and the wait below then needs the runtime to
        // report exactly the string passed in.
        inkvale::blockingWait(notifier->updateLocaleSetting(locale == QLatin1String("en") ? AppLocaleSetting::en
                                                                                          : AppLocaleSetting::zh));
        ASSERT_TRUE(test::waitUntil([&] {
            return LocalizationRuntime::current()->currentLocale() == locale &&
                   ThemeService::instance()->theme().presetId == presetId;
        }));
    }

    // Polls until the topmost sheet is visible and has a surface. Gives null when no sheet turned
    // up, so callers assert on the result before using it.
    AppSheetFrame *waitForSheet() {
        AppSheetFrame *frame = nullptr;
        test::waitUntil([&] {
            frame = AppSheetFrame::topmostIn(window.get());
            return frame && frame->isVisible() && frame->surface();
        });
        // The condition never holds, which makes this a fixed 50 ms pause for the sheet to settle
        // before it is grabbed or measured.
        test::waitUntil([] { return false; }, 50);
        return frame;
    }

    // The image is returned in every case; a PNG is written as well only when
    // INKVALE_SCREENSHOT_DIR is set.
    QImage grabWindow(const QString &name) {
        const QImage image = window->grab().toImage();
        const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
        return image;
    }

    // Compares channel by channel with an inclusive tolerance and ignores alpha: with 3, a red of
    // 100 matches 103 but not 104.
    static bool near(const QColor &a, const QColor &b, int tolerance = 3) {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    }

    // Blends top over a bottom that is taken as opaque. Black at alpha 0.5 over a channel of 200
    // gives 0 * 0.5 + 200 * 0.5 = 100.
    static QColor over(const QColor &top, const QColor &bottom) {
        const double a = top.alphaF();
        return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
                                top.blueF() * a + bottom.blueF() * (1 - a));
    }

    // Follows rootView() and runtime() without null checks, so it is for use only after SetUp has
    // reached the ready phase.
    AppSettingsNotifier *settings() const {
        return window->engine()->rootView()->runtime()->services().get<AppSettingsNotifier>().get();
    }

    std::unique_ptr<MainLoomWindow> window;

private:
    // Constructed with the fixture, before SetUp runs, so the temporary data root exists by the
    // time the window is created.
    test::TempDataRoot _root;
};

// Every shared sheet opened the way pages open them draws inside the window: an opaque
// surface in the theme's surface colour over a scrim that darkens the page, in both themes.
TEST_F(MainWindowSheetsTest, SheetsAndPopoversAreOpaqueOverADimmedPage) {
    using Opener = std::function<void(QWidget *)>;
    // The openers return either Task<> or a task with an optional result. The branch is chosen at
    // compile time, since only the second kind fits sheetTestDropResult.
    const auto run = [](auto task) {
        if constexpr (std::is_same_v<decltype(task), QCoro::Task<>>) {
            detachTask(std::move(task), QStringLiteral("test"));
        } else {
            detachTask(sheetTestDropResult(std::move(task)), QStringLiteral("test"));
        }
    };
    const std::vector<std::pair<QString, Opener>> sheets = {
        {QStringLiteral("sheet"),
         [&](QWidget *context) {
             AppSheetConfig config;
             config.title = QStringLiteral("Review");
             run(AppSheet::show(context, config, [](AppSheetFrame &) { return new QLabel(QStringLiteral("Body")); }));
         }},
        {QStringLiteral("popover"),
         [&](QWidget *context) {
             run(AppPopover::show(context, {QStringLiteral("Choose"), 400},
                                  [](AppSheetFrame &) { return new QLabel(QStringLiteral("One\nTwo")); }));
         }},
        {QStringLiteral("appearance"),
         [&](QWidget *context) { run(showSettingsAppearanceSheet(context, settings(), nullptr)); }},
        {QStringLiteral("image-picker"),
         [&](QWidget *context) {
             SharedImagePickerConfig picker;
             picker.photoSearch = PhotoSearchConfig{};
             run(showSharedImagePickerSheet(context, QStringLiteral("Picture"), picker));
         }},
        {QStringLiteral("setting-picker"),
         [&](QWidget *context) {
             run(showSharedSettingPicker(context, QStringLiteral("Size"), {1, 2, 3}, QVariant(2),
                                         [](const QVariant &value) { return value.toString(); }));
         }},
    };
    const std::vector<std::pair<QString, QString>> looks = {
        {QStringLiteral("warm_paper"), QStringLiteral("en")}, {QStringLiteral("warm_paper"), QStringLiteral("zh")},
        {QStringLiteral("night_voyage"), QStringLiteral("en")}, {QStringLiteral("night_voyage"), QStringLiteral("zh")}};
    for (const auto &[presetId, locale] : looks) {
        ASSERT_NO_FATAL_FAILURE(useLook(presetId, locale));
        const AppTheme &theme = ThemeService::instance()->theme();
        // Gives the page time to repaint in the new look, because the grab below is the reference
        // for the dimmed pixels of every sheet in this look.
        test::waitUntil([] { return false; }, 50);
        const QImage page = window->grab().toImage();
        for (const auto &[name, open] : sheets) {
            SCOPED_TRACE((name + QLatin1Char(' ') + presetId).toStdString());
            open(window->centralWidget());
            AppSheetFrame *frame = waitForSheet();
            ASSERT_TRUE(frame);
            // The frame is a child of the window and not a window of its own; otherwise
            // window->grab() would not contain it.
            EXPECT_EQ(frame->parentWidget(), window.get());
            EXPECT_FALSE(frame->isWindow());
            const QImage shot = grabWindow(QStringLiteral("sheet-%1-%2-%3").arg(name, presetId, locale));
            // This geometry is used unchanged for pixel positions in the window's grab, which
            // relies on the frame starting at the window's origin and on one image pixel per
            // logical pixel.
            const QRect surface = frame->surface()->geometry();
            ASSERT_TRUE(frame->rect().contains(surface));
            // Inside the surface's padding, clear of its rounded corners.
            for (const QPoint &point : {QPoint(surface.left() + 8, surface.center().y()),
                                        QPoint(surface.center().x(), surface.bottom() - 6)}) {
                const QColor pixel = shot.pixelColor(point);
                EXPECT_EQ(pixel.alpha(), 255);
                EXPECT_TRUE(near(pixel, theme.scheme.surface)) << pixel.name().toStdString();
            }
            // Four pixels in from the bottom left corner, (4, 816) in a window 820 high, where the
            // page shows through the scrim and not the surface.
            const QPoint outside(4, window->height() - 4);
            const QColor dimmed = shot.pixelColor(outside);
            EXPECT_TRUE(near(dimmed, over(theme.tokens.scrim, page.pixelColor(outside)))) << dimmed.name().toStdString();
            // Needed besides the blend check: with a fully transparent scrim the blend equals the
            // page itself, and that check alone would pass.
            EXPECT_LT(dimmed.lightness(), page.pixelColor(outside).lightness());
            frame->reject();
            // The next sheet is found as the topmost one, so this one must be gone before another
            // opens.
            ASSERT_TRUE(test::waitUntil([&] { return AppSheetFrame::topmostIn(window.get()) == nullptr; }));
        }
    }
}

// Focus stays in the sheet while it is open, the page's shortcuts are blocked, Esc closes it
// and focus goes back to the field that had it; titles are larger than body text.
TEST_F(MainWindowSheetsTest, FocusStaysInsideAndReturnsToTheOpener) {
    auto *opener = new QLineEdit(window->centralWidget());
    opener->setObjectName(QStringLiteral("opener"));
    opener->show();
    opener->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), opener);
    int shortcutHits = 0;
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), window.get());
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcutHits; });
    QTest::keyClick(opener, Qt::Key_K, Qt::ControlModifier);
    // Shows that the shortcut works without a sheet; otherwise the unchanged count further down
    // would prove nothing.
    ASSERT_EQ(shortcutHits, 1);

    AppSheetConfig config;
    config.title = QStringLiteral("Rename");
    // Set by the builder when the sheet is built, so it is read only after waitForSheet has
    // returned a frame.
    QLabel *body = nullptr;
    detachTask(sheetTestDropResult(AppSheet::show(window->centralWidget(), config,
                              [&](AppSheetFrame &) {
                                  auto *content = new QWidget;
                                  auto *column = new QVBoxLayout(content);
                                  body = new QLabel(QStringLiteral("Name"));
                                  column->addWidget(body);
                                  column->addWidget(new QLineEdit);
                                  column->addWidget(new QPushButton(QStringLiteral("Save")));
                                  return content;
                              })),
               QStringLiteral("test"));
    AppSheetFrame *frame = waitForSheet();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(frame->isAncestorOf(QApplication::focusWidget()));
    // The content has two focusable widgets, a line edit and a button, so six Tabs run well past
    // its end. Each key goes to whichever widget has focus at that moment.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(frame->isAncestorOf(QApplication::focusWidget())) << i;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_TRUE(frame->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
    // Still the single hit from before the sheet opened.
    EXPECT_EQ(shortcutHits, 1);
    // Focus pulled onto the page behind comes back into the sheet.
    opener->setFocus();
    EXPECT_TRUE(test::waitUntil([&] { return frame->isAncestorOf(QApplication::focusWidget()); }));

    auto *title = frame->findChild<QLabel *>(QStringLiteral("appSheetTitle"));
    ASSERT_TRUE(title);
    // QFontInfo reports the size really in use, while QFont::pixelSize() is -1 for a font set in
    // points.
    EXPECT_GT(QFontInfo(title->font()).pixelSize(), QFontInfo(body->font()).pixelSize());

    // Closing may hide the frame or delete it; the guarded pointer turns null on deletion, so the
    // wait covers both.
    QPointer<AppSheetFrame> guarded(frame);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !guarded || !guarded->isVisible(); }));
    EXPECT_EQ(QApplication::focusWidget(), opener);
    QTest::keyClick(opener, Qt::Key_K, Qt::ControlModifier);
    // The second hit shows that the page's shortcut works again once the sheet has closed.
    EXPECT_EQ(shortcutHits, 2);
}

// On a tall screen the settings appearance sheet is sized by the window it opens in: the
// whole sheet shows at once, the title sits at the top of the surface, and the theme strip
// shows the selected card.
TEST_F(MainWindowSheetsTest, TheAppearanceSheetFitsTheDefaultWindowOnATallScreen) {
    // The screen has to be much taller than the 820 pixel window; only then would a sheet sized by
    // the screen overflow the window and fail below.
    ASSERT_GE(window->screen()->availableGeometry().height(), 1400) << "the tests of this folder run on a tall screen";
    ASSERT_EQ(window->size(), QSize(1280, 820));
    inkvale::blockingWait(settings()->updateAppearance(
        settings()->value().appearance.copyWith({.presetId = QStringLiteral("high_contrast")})));
    detachTask(showSettingsAppearanceSheet(window->centralWidget(), settings(), nullptr), QStringLiteral("test"));
    AppSheetFrame *frame = waitForSheet();
    ASSERT_TRUE(frame);
    const QRect surface = frame->surface()->geometry();
    for (const char *name : {"appearanceRestoreButton", "appearanceOpacitySlider", "appearance-theme-high_contrast"}) {
        auto *widget = frame->findChild<QWidget *>(QLatin1String(name));
        ASSERT_TRUE(widget) << name;
        // visibleRegion() leaves out what ancestors clip, so equal sizes mean that no part of the
        // widget is scrolled away or cut off.
        EXPECT_EQ(widget->visibleRegion().boundingRect().size(), widget->size()) << name;
        // The widget's corner is mapped into the frame's coordinates, the ones the surface
        // rectangle is in.
        EXPECT_TRUE(surface.contains(QRect(widget->mapTo(frame, QPoint()), widget->size()))) << name;
    }
    // The strips hold more cards than fit and show it.
    const QList<QScrollBar *> bars = frame->findChildren<QScrollBar *>(QStringLiteral("appearanceStripScrollBar"));
    ASSERT_EQ(bars.size(), 2);
    for (QScrollBar *bar : bars) {
        EXPECT_TRUE(bar->isVisible());
        // A maximum above zero means there is something to scroll to.
        EXPECT_GT(bar->maximum(), 0);
    }
    auto *title = frame->findChild<QWidget *>(QStringLiteral("appearanceSheetTitle"));
    ASSERT_TRUE(title);
    // The title may start at most 48 pixels below the surface's top edge: with the surface at 40,
    // a title at 88 still passes.
    EXPECT_LE(title->mapTo(frame, QPoint()).y() - surface.top(), 48);
    // This sheet brings a title of its own, so the shared header must not appear as well.
    EXPECT_EQ(frame->findChild<QWidget *>(QStringLiteral("appSheetHeader")), nullptr);
}

} // namespace
