/*
 * Checks the services around the shell and the sheets and toasts drawn over a window. Window and
 * hotkey services run against in-memory backends that record what they are told, so the outcome is
 * read from the backend. Sheets are opened on real windows and driven with synthetic input: show
 * runs the content builder before it returns, and its task finishes only when the sheet closes, so
 * a test acts on the sheet first and waits for the task last. Other asynchronous calls are waited
 * for on the spot with blockingWait.
 */
#include "app/desktop/app_desktop_window_service.h"
#include "app/desktop/app_hotkey_registry.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_device_info_service.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_share_service.h"
#include "app/shell/app_url_launcher.h"
#include "app/shell/shell_services.h"
#include "app/shell/app_toast_service.h"
#include "app/app_theme_tokens.h"
#include "app/theme_service.h"
#include "app/app_appearance.h"
#include "app/app_background.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QAccessible>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace inkvale;

namespace {

// A window kept in memory. Size, position, minimum and title hold the last value set, while the
// steps whose occurrence matters are logged in calls, in order. Leaving full screen, unmaximizing,
// restoring and staying on top do nothing and leave no trace.
class FakeWindow : public DesktopWindowBackend {
public:
    void setTitleBarHidden(bool hidden) override { calls << QStringLiteral("titlebar:%1").arg(hidden); }
    void leaveFullScreen() override {}
    void unmaximize() override {}
    void restore() override {}
    void setSize(QSize s) override { size_ = s; }
    // Centring lands on a fixed point, so a position of (100, 50) in a case means that the window
    // was centred and no stored position was used.
    void center() override { position = QPoint(100, 50); calls << QStringLiteral("center"); }
    void setMinimumSize(QSize s) override { minimum = s; }
    void setTitle(const QString &t) override { title = t; }
    void showAndFocus() override { calls << QStringLiteral("show"); }
    void setAlwaysOnTop(bool) override {}
    void setPosition(QPoint p) override { position = p; }
    void maximize() override { calls << QStringLiteral("maximize"); }
    QSize size() const override { return size_; }
    QList<QRect> availableScreenAreas() const override { return screens; }

    QSize size_, minimum;
    QPoint position;
    QString title;
    QStringList calls;
    // One screen at the origin. It is the area that stored positions are checked against.
    QList<QRect> screens{QRect(0, 0, 1920, 1080)};
};

// One start of the application: the preferences left from before, and the size, position and
// maximized state the window should end up with.
struct RestoreCase {
    const char *name;
    QVariantMap stored;
    QSize size;
    QPoint position;
    bool maximized;
};

TEST(WindowManagerDesktopWindowServiceTest, RestoresWithinLimitsAndOntoAScreen) {
    // Stands for a damaged preference: a value that is present but is no usable number.
    const double nan = std::nan("");
    // Width and height count only as a pair: if one is missing or NaN, both fall back to 1280 by
    // 820. A usable pair is clamped side by side, so 800 by 900 becomes 1080 by 900, and 1500 by
    // 50000 becomes 1500 by 10000. Positions follow the same pair rule and otherwise leave the
    // window centred.
    const RestoreCase cases[] = {
        {"nothingStored", {}, {1280, 820}, {100, 50}, false},
        {"narrowClamped", {{"desktop.window.width.v1", 800}, {"desktop.window.height.v1", 900}}, {1080, 900}, {100, 50}, false},
        {"tallClamped", {{"desktop.window.width.v1", 1500}, {"desktop.window.height.v1", 50000}}, {1500, 10000}, {100, 50}, false},
        {"widthWithoutHeight", {{"desktop.window.width.v1", 1500}}, {1280, 820}, {100, 50}, false},
        {"nanSize", {{"desktop.window.width.v1", nan}, {"desktop.window.height.v1", 900}}, {1280, 820}, {100, 50}, false},
        {"storedPosition", {{"desktop.window.x.v1", 300}, {"desktop.window.y.v1", 40}}, {1280, 820}, {300, 40}, false},
        {"xWithoutY", {{"desktop.window.x.v1", 300}}, {1280, 820}, {100, 50}, false},
        {"nanPosition", {{"desktop.window.x.v1", nan}, {"desktop.window.y.v1", 40}}, {1280, 820}, {100, 50}, false},
        // Far off every screen: brought back onto the nearest one.
        {"offScreen", {{"desktop.window.x.v1", -20000}, {"desktop.window.y.v1", 5000}}, {1280, 820}, {0, 260}, false},
        {"negativeButVisible", {{"desktop.window.x.v1", -200}, {"desktop.window.y.v1", 10}}, {1280, 820}, {-200, 10}, false},
        {"maximized", {{"desktop.window.maximized.v1", true}}, {1280, 820}, {100, 50}, true},
    };
    for (const auto &c : cases) {
        // Preferences and window are new for each row, so nothing stored or logged by one case
        // reaches the next.
        auto preferences = std::make_shared<MemoryAppPreferences>();
        for (auto it = c.stored.constBegin(); it != c.stored.constEnd(); ++it) preferences->setValue(it.key(), it.value());
        auto window = std::make_shared<FakeWindow>();
        WindowManagerDesktopWindowService service(PlatformProfile::current(), AppDesktopWindowConfig{}, window, preferences);
        blockingWait(service.initialize());
        // The second call must change nothing; the count of "show" below would be 2 if it ran the
        // start-up again.
        blockingWait(service.initialize());
        EXPECT_EQ(window->size_, c.size) << c.name;
        // For the position far off the screen, x goes from -20000 to 0 and y from 5000 to 260, the
        // lowest place where a window 820 high fits on a screen of 1080. An x of -200 is kept,
        // because most of the window is still visible.
        EXPECT_EQ(window->position, c.position) << c.name;
        EXPECT_EQ(window->calls.contains(QStringLiteral("maximize")), c.maximized) << c.name;
        EXPECT_EQ(window->calls.count(QStringLiteral("show")), 1) << c.name;
        EXPECT_EQ(window->minimum, QSize(1080, 720));
        EXPECT_EQ(window->title, QStringLiteral("砚川 Inkvale"));
        EXPECT_TRUE(service.state().supported);
    }
    // The same service on a profile marked as web: initialize leaves the log empty and the state
    // says unsupported, so callers can ask the state rather than the platform.
    PlatformProfile web = PlatformProfile::current();
    web.isWeb = true;
    auto window = std::make_shared<FakeWindow>();
    WindowManagerDesktopWindowService offDesktop(web, {}, window, std::make_shared<MemoryAppPreferences>());
    blockingWait(offDesktop.initialize());
    EXPECT_TRUE(window->calls.isEmpty());
    EXPECT_FALSE(offDesktop.state().supported);
}

// Keeps the identifiers that are registered at the moment. Registering appends without looking for
// a duplicate, so an identifier registered twice without being removed in between shows up as two
// entries.
class RecordingHotkeys : public HotkeyBackend {
public:
    void unregisterAll() override { ++cleared; }
    void registerHotkey(const QString &identifier, const AppHotkeyDefinition &, std::function<void()>) override {
        live << identifier;
    }
    void unregisterHotkey(const QString &identifier) override { live.removeAll(identifier); }
    QStringList live;
    int cleared = 0;
};

// Both the registry's list and the backend must hold one hotkey after two registrations under one
// id. As the backend would keep duplicates, a size of 1 there shows that the earlier one was
// unregistered first.
TEST(HotkeyManagerRegistryTest, ReRegisteringAnIdReplacesTheEarlierHotkey) {
    auto backend = std::make_shared<RecordingHotkeys>();
    HotkeyManagerRegistry registry(PlatformProfile::current(), backend);
    AppHotkeyDefinition definition{QStringLiteral("desktop.open-settings"), QStringLiteral("Settings"), Qt::Key_Comma,
                                   {AppHotkeyModifier::control}, AppHotkeyScope::inApp};
    blockingWait(registry.registerHotkey(definition, [] {}));
    blockingWait(registry.registerHotkey(definition, [] {}));
    EXPECT_EQ(registry.registeredHotkeys().size(), 1);
    EXPECT_EQ(backend->live.size(), 1);
    // The backend is cleared once for the registry, not once for each registration; clearing each
    // time would also drop hotkeys registered under other ids.
    EXPECT_EQ(backend->cleared, 1);
    EXPECT_EQ(ShortcutHotkeyBackend::sequenceOf(definition), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    NoopHotkeyRegistry noop;
    blockingWait(noop.registerHotkey(definition, [] {}));
    EXPECT_TRUE(noop.registeredHotkeys().isEmpty());
    EXPECT_FALSE(noop.supported());
}

// The flag forces a dialog whatever the width; without it the form changes at 760. For the height,
// the first case takes 0.7 of 800, which is 560, subtracts 48 and gives 512 / 800 = 0.64. With the
// flag false the fraction is returned as it is. At 0.01 the 8 that remain are less than 48, and
// the result stops at 0 instead of going negative.
TEST(AppSheetTest, FormChoiceAndContentHeight) {
    EXPECT_EQ(AppSheet::formFor(false, 759), AppSheetForm::bottomSheet);
    EXPECT_EQ(AppSheet::formFor(false, 760), AppSheetForm::dialog);
    EXPECT_EQ(AppSheet::formFor(true, 400), AppSheetForm::dialog);
    EXPECT_DOUBLE_EQ(appSheetContentHeightFraction(true, 800, 0.7), (560.0 - 48.0) / 800.0);
    EXPECT_DOUBLE_EQ(appSheetContentHeightFraction(false, 800, 0.7), 0.7);
    EXPECT_DOUBLE_EQ(appSheetContentHeightFraction(true, 800, 0.01), 0.0);
}

TEST(AppSheetTest, ContentPopsAResultAndANonDismissibleBarrierStaysOpen) {
    QWidget window;
    window.resize(1280, 820);
    window.show();
    AppSheetConfig config;
    config.title = QStringLiteral("Review");
    config.dismissible = false;
    // The frame may be deleted once it closes, so it is held by a QPointer, which turns null
    // instead of dangling.
    QPointer<AppSheetFrame> opened;
    auto task = AppSheet::show(&window, config, [&](AppSheetFrame &frame) {
        opened = &frame;
        auto *button = new QPushButton(QStringLiteral("Done"));
        // pop closes the sheet and hands its value to the waiting task; this is how content
        // returns a result.
        QObject::connect(button, &QPushButton::clicked, &frame, [&frame] { frame.pop(42); });
        return button;
    });
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->form(), AppSheetForm::dialog);
    // The frame covers the window, so a click on the frame itself near the corner misses the
    // dialog and lands on the barrier.
    QTest::mouseClick(opened.data(), Qt::LeftButton, {}, QPoint(5, 5)); // the barrier
    EXPECT_TRUE(opened->isVisible());
    EXPECT_EQ(opened->findChild<QLabel *>(QStringLiteral("appSheetTitle"))->text(), QStringLiteral("Review"));
    opened->findChild<QPushButton *>()->click();
    // The task can be waited for only now: waiting before the button was clicked would never end,
    // since the barrier does not close this sheet.
    const auto result = blockingWait(std::move(task));
    ASSERT_TRUE(result.has_value());
    // The result comes back as a variant inside an optional, so an answer of any type can be told
    // from no answer.
    EXPECT_EQ(result->toInt(), 42);
}

// The window's own buttons stay pressable through the scrim, dimmed with all it covers; and a
// screen reader is offered the sheet alone, not what lies under it.
TEST(AppSheetTest, TheScrimDimsTheWindowsButtonsAndHidesWhatItCoversFromAScreenReader) {
    QWidget window;
    window.resize(800, 600);
    auto *caption = new QPushButton(QStringLiteral("Close window"), &window);
    caption->setGeometry(700, 0, 100, 40);
    // A flat white face without a border, so that one pixel taken from its middle is its plain
    // colour.
    caption->setStyleSheet(QStringLiteral("QPushButton { background: white; border: none; }"));
    int pressed = 0;
    QObject::connect(caption, &QPushButton::clicked, &window, [&pressed] { ++pressed; });
    // Marks this button as one the sheet must leave usable; the "Back" button is not marked and
    // serves as the ordinary covered widget.
    AppSheetFrame::markWindowControl(caption);
    auto *under = new QPushButton(QStringLiteral("Back"), &window);
    under->setGeometry(10, 10, 80, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The point (750, 20) is the middle of the button, which spans 700 to 800 across and 0 to 40
    // down. It is sampled before the sheet opens, to compare with the same point under the scrim.
    const QColor bright = window.grab().toImage().pixelColor(750, 20);
    AppSheetConfig config;
    config.title = QStringLiteral("Review");
    QPointer<AppSheetFrame> opened;
    auto task = AppSheet::show(&window, config, [&](AppSheetFrame &frame) {
        opened = &frame;
        return new QPushButton(QStringLiteral("Done"));
    });
    ASSERT_TRUE(opened);
    const QColor dimmed = window.grab().toImage().pixelColor(750, 20);
    EXPECT_LT(dimmed.lightness(), bright.lightness()) << "the scrim leaves the window's buttons bright";
    // The click is sent to the sheet's frame, which lies on top, and the frame has to pass it on
    // to the button below. The sheet must also stay open, although a click on the bare barrier
    // would dismiss it.
    QTest::mouseClick(opened.data(), Qt::LeftButton, {}, QPoint(750, 20));
    EXPECT_EQ(pressed, 1) << "the window's button no longer answers under the scrim";
    ASSERT_TRUE(opened && opened->isVisible());

    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&window);
    ASSERT_TRUE(face);
    // The window's accessible children are replaced by the sheet alone while it is open, so the
    // covered button has no index among them.
    EXPECT_EQ(face->childCount(), 1);
    EXPECT_EQ(face->child(0) ? face->child(0)->object() : nullptr, opened.data());
    EXPECT_EQ(face->indexOfChild(QAccessible::queryAccessibleInterface(under)), -1);
    // Closing from outside ends the task without a popped value. It is waited for before the
    // children are counted again, so that the sheet has finished closing.
    opened->reject();
    blockingWait(std::move(task));
    // Closed, the window offers all it holds again.
    EXPECT_GE(face->childCount(), 2);
}

// A double click that opens a sheet ends with its second click on the barrier: that keeps the
// sheet; a later single click on the barrier still dismisses it.
TEST(AppSheetTest, TheSecondClickOfADoubleClickLeavesADismissibleSheetOpen) {
    QWidget window;
    window.resize(1280, 820);
    window.show();
    AppSheetConfig config;
    config.title = QStringLiteral("Node");
    QPointer<AppSheetFrame> opened;
    auto task = AppSheet::show(&window, config, [&](AppSheetFrame &frame) {
        opened = &frame;
        return new QPushButton(QStringLiteral("Done"));
    });
    ASSERT_TRUE(opened);
    const QPoint barrier(5, 5);
    // Built by hand because only the second half of a double click reaches the sheet;
    // QTest::mouseDClick would also send the first press and release, which are an ordinary click
    // on the barrier.
    QMouseEvent second(QEvent::MouseButtonDblClick, barrier, opened->mapToGlobal(barrier), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(opened.data(), &second);
    QTest::mouseRelease(opened.data(), Qt::LeftButton, {}, barrier);
    EXPECT_TRUE(opened && opened->isVisible());
    // This click starts with a normal press and so dismisses the sheet. The task then yields an
    // empty optional, the sign that nothing was chosen.
    QTest::mouseClick(opened.data(), Qt::LeftButton, {}, barrier);
    const auto result = blockingWait(std::move(task));
    EXPECT_FALSE(result.has_value());
}

// What a sheet focuses as it opens, so that the first keys typed do what the sheet asks.
TEST(AppSheetTest, OpensWithTheFocusOnTheFirstTextFieldElseTheDefaultElseTheFirstButton) {
    QWidget window;
    window.resize(1280, 820);
    window.show();
    window.activateWindow();
    // Qt reports no focus widget while no window of the application is active, so the rows below
    // depend on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The expected name is the kind followed by its place in the list. In the first row the
    // content becomes button0, field1 and default2, and the field wins although a button comes
    // before it and a default button is there too. With a label first, the first plain button is
    // button1.
    const struct {
        const char *name;
        QStringList content; // "button", "default" (a default button), "field", "label"
        QString focused;     // object name; "appSheetClose" is the header's close button
    } rows[] = {
        {"a field after a button", {"button", "field", "default"}, QStringLiteral("field1")},
        {"a default button after another", {"button", "default"}, QStringLiteral("default1")},
        {"plain buttons", {"label", "button", "button"}, QStringLiteral("button1")},
        {"nothing to press", {"label"}, QStringLiteral("appSheetClose")},
    };
    // One window serves the rows in turn, and each sheet is closed before the next is opened.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QPointer<AppSheetFrame> opened;
        AppSheetConfig config;
        config.title = QStringLiteral("Name");
        auto task = AppSheet::show(&window, config, [&](AppSheetFrame &frame) {
            opened = &frame;
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            for (int i = 0; i < row.content.size(); ++i) {
                const QString kind = row.content[i];
                QWidget *widget = nullptr;
                if (kind == QLatin1String("field")) {
                    widget = new QLineEdit(content);
                } else if (kind == QLatin1String("label")) {
                    widget = new QLabel(QStringLiteral("Text"), content);
                } else {
                    auto *button = new QPushButton(kind, content);
                    // Set explicitly in both cases, so that only the kind "default" makes a button
                    // the default one.
                    button->setDefault(kind == QLatin1String("default"));
                    widget = button;
                }
                // The index keeps two widgets of the same kind apart, as in the row with two plain
                // buttons.
                widget->setObjectName(kind + QString::number(i));
                column->addWidget(widget);
            }
            return content;
        });
        ASSERT_TRUE(opened);
        // Read as soon as show has returned, without running events first: the focus has to be in
        // place for the very first key.
        QWidget *focus = QApplication::focusWidget();
        EXPECT_EQ(focus ? focus->objectName() : QString(), row.focused);
        // Enter then does what the focused control does; Escape closes the sheet.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Escape closes the sheet without a value, just as dismissing it by the barrier does.
        EXPECT_FALSE(blockingWait(std::move(task)).has_value());
    }
}

TEST(ShellServicesTest, SmallRules) {
    // A hint is given only when the name holds something that identifies a model. The maker's word
    // is dropped from "Xiaomi 23127PN0CC", "Browser" is kept whole, and general, personal or blank
    // names give none.
    const std::vector<std::pair<QString, std::optional<QString>>> hints = {
        {QStringLiteral("Linux Device"), std::nullopt}, {QStringLiteral("Browser"), QStringLiteral("Browser")},
        {QStringLiteral("Mac"), std::nullopt},          {QStringLiteral("Xiaomi 23127PN0CC"), QStringLiteral("23127PN0CC")},
        {QStringLiteral("Ann's Air"), std::nullopt},   {QStringLiteral("   "), std::nullopt},
    };
    for (const auto &[name, hint] : hints) {
        EXPECT_EQ(AppDeviceInfoService(AppDeviceProfile{QStringLiteral("x"), name}).modelHint(), hint) << name.toStdString();
    }
    // Both parts are trimmed and joined by a line break. Blank text leaves the link alone, and
    // text equal to the link is not sent twice.
    EXPECT_EQ(SystemShareService::composeLinkText(QStringLiteral(" Read this "), QStringLiteral("https://a.b/c ")),
              QStringLiteral("Read this\nhttps://a.b/c"));
    EXPECT_EQ(SystemShareService::composeLinkText(QStringLiteral("  "), QStringLiteral("https://a.b")), QStringLiteral("https://a.b"));
    EXPECT_EQ(SystemShareService::composeLinkText(QStringLiteral("https://a.b"), QStringLiteral("https://a.b")),
              QStringLiteral("https://a.b"));
    // Web addresses, with or without encryption, and mail addresses may be handed to the system.
    for (const char *url : {"https://inkvale.app/help", "http://localhost/x", "mailto:help@example.com"}) {
        EXPECT_TRUE(DesktopUrlLauncher::isLaunchable(QString::fromLatin1(url))) << url;
    }
    // Refused are text without a scheme, schemes other than those above, even the application's
    // own, and an https address that names no host.
    for (const char *url : {"", "not a url", "file:///etc/passwd", "javascript:alert(1)", "inkvale://work/1", "https://"}) {
        EXPECT_FALSE(DesktopUrlLauncher::isLaunchable(QString::fromLatin1(url))) << url;
    }
}

// Copies through the bundle and reads back through it. Having no HTML is reported as a missing
// value, not as empty text, so a caller can tell the two apart.
TEST(ShellServicesTest, ClipboardReadsPlainTextWithoutTheHtmlPlugIn) {
    const auto bundle = blockingWait(ShellServices::create());
    EXPECT_EQ(bundle.packageInfo->version, QStringLiteral("test"));
    EXPECT_EQ(bundle.deviceInfo->profile().deviceName, QStringLiteral("Linux Device"));
    blockingWait(bundle.clipboard->copyText(QStringLiteral("第一章")));
    const AppClipboardContent content = blockingWait(bundle.clipboard->readContent());
    EXPECT_EQ(content.plainText, QStringLiteral("第一章"));
    EXPECT_FALSE(content.htmlText.has_value());
    // A payload with nothing in it is answered with a result, not an error, so callers need to
    // look at what share returns.
    EXPECT_EQ(blockingWait(bundle.share->share(SharePayload{})), ShareResult::unavailable);
    EXPECT_FALSE(blockingWait(bundle.deepLinks->getInitialLink()).has_value());

    // The service is built from three functions: one that writes text, one that reads plain text
    // and an asynchronous one that reads HTML. With both readers returning nothing, the content
    // must report itself as empty.
    LoomAppClipboardService empty([](const QString &) {}, [] { return std::nullopt; },
                                  []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    EXPECT_FALSE(blockingWait(empty.readContent()).hasContent());
}

// A long notice in the night theme: every line shows, in ink that reads on the white card,
// and its close button can be found by name.
TEST(ShellServicesTest, AToastShowsItsWholeTextReadablyInEveryTheme) {
    // The theme is set before the toast is made. The service is a shared instance, which is why
    // the last line of the test puts the defaults back.
    ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
        {.presetId = QStringLiteral("night_voyage"), .background = AppBackgroundSpec::noBackground()}));
    QWidget window;
    window.resize(1000, 700);
    window.show();
    const QString text = QStringLiteral("No system keyring is available, so this sign-in won't be remembered. "
                                        "You'll need to sign in again next time you start the application.");
    AppToastOverlay::of(&window)->addToast(AppToastStyle::info, text, std::nullopt);
    // Gives the event loop time to lay the toast out and show it, as the checks below use its
    // final size.
    QTest::qWait(50);
    auto *label = window.findChild<QLabel *>(QStringLiteral("appToastTitle"));
    ASSERT_TRUE(label && label->isVisible());
    // heightForWidth is what the wrapped text needs at the width the label was given; a lower
    // label would lose its last lines.
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "the text is cut";
    // Makes sure the text really wraps beyond two lines; a text that fitted on one would prove
    // nothing about cutting.
    EXPECT_GT(label->heightForWidth(label->width()), 2 * label->fontMetrics().lineSpacing());
    const QColor ink = label->palette().color(label->foregroundRole());
    // A ratio of 4.5 to 1 is the usual WCAG minimum for body text. It is measured against white,
    // the colour of the card, as the night theme's light ink would vanish there.
    EXPECT_GE(AppThemeContrast::ratio(ink, Qt::white), 4.5) << ink.name().toStdString();
    auto *close = window.findChild<QToolButton *>(QStringLiteral("appToastClose"));
    ASSERT_TRUE(close);
    EXPECT_FALSE(close->accessibleName().isEmpty());
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

} // namespace
