/*
 * Checks small shared controls one at a time: help links, sideways scrolling, the back scope of
 * detail pages, chips, agreement text, tiles, themed buttons and accessible names. Each test
 * builds its control, feeds it clicks, wheel events, emitted signals or accessibility actions, and
 * then reads recorded calls, widget state or drawn pixels. Language and theme are shared by the
 * whole process, so the tests that change them set them back as their last step. A test added here
 * that touches either has to do the same.
 */
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_deep_link_resolver.h"
#include "app/shell/app_url_launcher.h"
#include "shared/presentation/app_help_icon_button.h"
#include "shared/presentation/safe_detail_pop_scope.h"
#include "shared/presentation/shared_action_bar.h"
#include "shared/presentation/shared_agreement_checkbox.h"
#include "shared/presentation/shared_choice_chip.h"
#include "app/app_appearance.h"
#include "app/app_background.h"
#include "app/app_theme_tokens.h"
#include "app/theme_service.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_horizontal_scroll.h"
#include "shared/presentation/app_bar_search_field.h"
#include "shared/presentation/shared_ink_box.h"
#include "shared/presentation/shared_pressable_accessible.h"
#include "test_support.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

TEST(SharedHelpTest, HelpCentreRootByLanguage) {
    const QString website = QStringLiteral("https://") + AppDeepLinkResolver::defaultWebsiteHost();
    // English is recognised whatever the case and with a region after either a hyphen or an
    // underscore. Other codes, the empty one included, get the root without a language part.
    for (const char *english : {"en", "EN", "en-GB", "en_US"}) {
        EXPECT_EQ(helpCenterUrlForLanguageCode(QString::fromLatin1(english)), website + QStringLiteral("/help/en/")) << english;
    }
    for (const char *other : {"zh", "ja", ""}) {
        EXPECT_EQ(helpCenterUrlForLanguageCode(QString::fromLatin1(other)), website + QStringLiteral("/help/")) << other;
    }
    EXPECT_EQ(urlForLanguageCode(AppHelpArticle::submission, QStringLiteral("en")),
              website + QStringLiteral("/help/en/publish/submission.html"));
    EXPECT_EQ(urlForLanguageCode(AppHelpArticle::aiAnalysis, QStringLiteral("zh")),
              website + QStringLiteral("/help/tools/ai-analysis.html"));
}

// Logs each attempt before deciding its outcome, so failed ones are counted as well. The in-app
// view always refuses, which forces the button on to its second choice.
class ScriptedLauncher : public AppUrlLauncher {
public:
    QCoro::Task<bool> launchExternal(QString url) override {
        calls << QStringLiteral("external ") + url;
        // Thrown inside a coroutine, this is kept in the task and raised where the task is
        // awaited, so the button has to guard the await.
        if (externalThrows) throw StateError(QStringLiteral("no browser"));
        co_return externalOpens;
    }
    QCoro::Task<bool> launchInAppBrowserView(QString url) override {
        calls << QStringLiteral("inApp ") + url;
        co_return false;
    }
    bool externalOpens = true;
    bool externalThrows = false;
    QStringList calls;
};

TEST(SharedHelpTest, ButtonFallsBackToTheBrowserThenToAMessage) {
    AppLanguage::setOverride(QLocale(QStringLiteral("en")));
    QWidget window;
    window.resize(400, 300);
    auto launcher = std::make_shared<ScriptedLauncher>();
    auto *button = new AppHelpIconButton(AppHelpArticle::submission, QStringLiteral("Help"), QStringLiteral("Cannot open"),
                                         launcher, &window);
    window.show();
    // Waits until the whole attempt is finished, so the log is complete. It holds two entries
    // because the in-app view returned false and the browser was tried next.
    blockingWait(button->openArticle());
    EXPECT_EQ(launcher->calls.size(), 2);
    EXPECT_TRUE(launcher->calls.at(1).endsWith(QStringLiteral("/help/en/publish/submission.html")));
    EXPECT_FALSE(window.findChild<QLabel *>(QStringLiteral("appSnackBar")));

    // An exception from the browser has to end in the message, not leave openArticle().
    launcher->externalThrows = true;
    blockingWait(button->openArticle());
    auto *snack = window.findChild<QLabel *>(QStringLiteral("appSnackBar"));
    ASSERT_TRUE(snack);
    EXPECT_EQ(snack->text(), QStringLiteral("Cannot open"));
    AppLanguage::setOverride(std::nullopt);
}

struct WheelCase {
    const char *name;
    QPoint pixelDelta; // as Qt reports it: turning the wheel towards the user is negative
    // In both offsets -1 stands for the scroll bar's maximum, which is known only once the widget
    // has been laid out.
    int startOffset;
    int expectedOffset;
    bool handled;
};

class HorizontalScrollTest : public ::testing::TestWithParam<WheelCase> {};

TEST_P(HorizontalScrollTest, WheelScrollsSideways) {
    const WheelCase c = GetParam();
    SharedHorizontalScroll scroll([](QWidget *) {
        auto *area = new QScrollArea;
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget;
        // The content is 1000 wide in a view of 300, which leaves enough range for the offsets in
        // the table to be reached without hitting the end.
        content->setFixedSize(1000, 50);
        area->setWidget(content);
        return area;
    });
    scroll.resize(300, 80);
    scroll.show();
    QScrollBar *bar = scroll.scrollView()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(c.startOffset == -1 ? bar->maximum() : c.startOffset);
    const int before = bar->value();
    // The angle delta is three times the pixel delta, so the two can't be confused: a pixel delta
    // of -40 must move the bar by 40, not by 120.
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), c.pixelDelta, c.pixelDelta * 3, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Called directly instead of sending the event, because the return value is part of what is
    // tested.
    EXPECT_EQ(scroll.handleWheel(&event), c.handled);
    EXPECT_EQ(bar->value(), c.expectedOffset == -1 ? bar->maximum() : c.expectedOffset) << before;
}

// The bar moves against the delta that is larger in size. From 100, {-30, -20} follows the
// horizontal -30 to 130, while the tie {-30, 30} follows the vertical 30 back to 70. At the end of
// the range the wheel still counts as handled, but a step of zero does not.
INSTANTIATE_TEST_SUITE_P(
    Wheels, HorizontalScrollTest,
    ::testing::Values(WheelCase{"PlainWheelScrollsSideways", {0, -40}, 0, 40, true},
                      WheelCase{"LargerHorizontalDeltaWins", {-30, -20}, 100, 130, true},
                      WheelCase{"EqualDeltasTakeTheVertical", {-30, 30}, 100, 70, true},
                      WheelCase{"StaysAtTheEnd", {0, -40}, -1, -1, true},
                      WheelCase{"ZeroStepIsIgnored", {0, 0}, 100, 100, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HorizontalScrollFitTest, ContentThatFitsLeavesTheWheelToOthers) {
    SharedHorizontalScroll scroll([](QWidget *) {
        auto *area = new QScrollArea;
        auto *content = new QWidget;
        // Narrower than the view of 300, so there is nothing to scroll and the wheel must be
        // reported as not handled, leaving it for a surrounding page.
        content->setFixedSize(100, 50);
        area->setWidget(content);
        return area;
    });
    scroll.resize(300, 80);
    scroll.show();
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(0, -40), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    EXPECT_FALSE(scroll.handleWheel(&event));
}

// A strip of chips wider than its view: a pointer's click presses the chip under it, a drag
// across the strip scrolls it without pressing anything.
TEST(HorizontalScrollFitTest, AClickPressesTheChipUnderThePointerAndADragScrolls) {
    QToolButton *chip = nullptr;
    SharedHorizontalScroll scroll([&chip](QWidget *) {
        auto *area = new QScrollArea;
        // Hiding the bars does not remove their range, so the horizontal bar's value can still
        // show whether the drag scrolled.
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget;
        content->setFixedSize(1000, 50);
        chip = new QToolButton(content);
        chip->setText(QStringLiteral("Font"));
        chip->setGeometry(20, 10, 80, 30);
        area->setWidget(content);
        return area;
    });
    scroll.resize(300, 60);
    scroll.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
    int presses = 0;
    QObject::connect(chip, &QToolButton::clicked, chip, [&presses] { ++presses; });
    QTest::mouseClick(chip, Qt::LeftButton, Qt::NoModifier, QPoint(40, 15));
    // Polled instead of read at once, so the strip is free to hold a click back before passing it
    // to the chip.
    EXPECT_TRUE(test::waitUntil([&] { return presses == 1; }, 2000)) << "the click never reached the chip";

    QWidget *viewport = scroll.scrollView()->viewport();
    QScrollBar *bar = scroll.scrollView()->horizontalScrollBar();
    // The drag starts on the chip itself, at (20 + 40, 10 + 15) = (60, 25) in the view. Starting
    // on empty space would not show that the chip's press is held back.
    const QPoint from = chip->mapTo(viewport, QPoint(40, 15));
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    // Ten moves of 15 pixels, with a pause after each, carry the pointer 150 pixels to the left as
    // a hand would, instead of in one jump.
    for (int step = 1; step <= 10; ++step) {
        QTest::mouseMove(viewport, from - QPoint(step * 15, 0));
        test::waitUntil([] { return false; }, 15);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from - QPoint(150, 0), 10);
    EXPECT_TRUE(test::waitUntil([&] { return bar->value() > 0; }, 2000)) << "the drag did not scroll";
    // A press set off by the release could come late, so the test waits before it counts. The one
    // press expected is the click made earlier.
    test::waitUntil([] { return false; }, 400);
    EXPECT_EQ(presses, 1) << "the drag pressed the chip";
}

TEST(SafeDetailTest, BackFromADetailOpenedByALinkGoesToTheFallback) {
    AppRouterConfig config;
    // The name also serves as the path, so "list" becomes "/list". A detail page is wrapped in the
    // scope that knows where to go when there is nothing beneath it.
    auto page = [](const QString &name, bool detail) {
        return AppRouterRoute{name, QLatin1Char('/') + name, false,
                              [name, detail](QWidget *, const AppRouterState &state) -> AppRoutePage * {
                                  auto *label = new QLabel(name);
                                  QWidget *content = detail ? new SafeDetailPopScope(QStringLiteral("/list"), label)
                                                            : static_cast<QWidget *>(label);
                                  return new AppRoutePage(state, content);
                              }};
    };
    config.rootRoutes = {page(QStringLiteral("list"), false), page(QStringLiteral("detail"), true)};
    // Starting on the detail page leaves it alone on the stack, as when a link opens it.
    config.initialLocation = QStringLiteral("/detail");
    AppRouter router(config);
    router.view();
    ASSERT_EQ(router.currentLocation(), QStringLiteral("/detail"));
    EXPECT_FALSE(router.canPop());
    // The system back: refused by the scope, which goes to the fallback instead.
    EXPECT_FALSE(router.maybePop());
    EXPECT_EQ(router.rootStack(), QStringList({"/list"}));

    router.push(QStringLiteral("/detail"));
    // With the list beneath it, the same page is popped in the ordinary way and the scope does not
    // step in.
    EXPECT_TRUE(router.maybePop());
    EXPECT_EQ(router.rootStack(), QStringList({"/list"}));

    router.push(QStringLiteral("/detail"));
    // The page's own way back must also pop when it can. Going to the fallback on top of the stack
    // would leave "/list" there twice.
    returnFromDetail(router.currentPage(), QStringLiteral("/list"));
    EXPECT_EQ(router.rootStack(), QStringList({"/list"}));
}

TEST(SharedControlsTest, AChoiceChipIsAPillAtTheDefaultTextSize) {
    // A radius over half the height makes Qt draw square corners: the chip's corner must show what is behind it.
    for (const bool chosen : {true, false}) {
        QWidget host;
        host.setStyleSheet(QStringLiteral("background: #0000ff;"));
        host.resize(240, 80);
        auto *chip = new QPushButton(QStringLiteral("Recommended"), &host);
        chip->setFlat(true);
        // A transparent fill would show the host's blue, and the centre check below could not tell
        // the chip from its background. Green in its place makes the fill visible.
        chip->setStyleSheet(sharedChoiceChipStyle(chosen).replace(QStringLiteral("transparent"), QStringLiteral("#00ff00")));
        chip->adjustSize();
        chip->move(10, 10);
        // The host is grabbed, not the chip, so the picture includes what lies behind the corner.
        // The chip stands at (10, 10), so pixel (11, 11) is just inside its corner and stays blue
        // only if that corner is rounded.
        const QImage image = host.grab().toImage();
        EXPECT_GE(chip->height(), 28) << chosen;
        EXPECT_EQ(image.pixelColor(11, 11), QColor(0, 0, 255)) << "a square corner, chosen " << chosen;
        EXPECT_NE(image.pixelColor(10 + chip->width() / 2, 10 + chip->height() / 2), QColor(0, 0, 255)) << chosen;
    }
}

TEST(SharedControlsTest, AgreementLinksLeaveTheBoxAlone) {
    QStringList calls;
    SharedAgreementCheckbox agreement(
        false, [&](bool value) { calls << QStringLiteral("changed %1").arg(value); },
        {QStringLiteral("I agree to "), QStringLiteral("the terms"), QStringLiteral(" and "), QStringLiteral("privacy")},
        [&] { calls << QStringLiteral("terms"); }, [&] { calls << QStringLiteral("privacy"); });
    // Emits what the label sends when a link is clicked. The link's text decides which callback
    // runs, and the box must not change with it.
    emit agreement.paragraph()->linkActivated(QStringLiteral("terms"));
    EXPECT_FALSE(agreement.isChecked());
    agreement.setCallbacks([&](bool value) { calls << QStringLiteral("now %1").arg(value); },
                           [&] { calls << QStringLiteral("new terms"); }, [&] { calls << QStringLiteral("new privacy"); });
    emit agreement.paragraph()->linkActivated(QStringLiteral("privacy"));
    agreement.checkBox()->click();
    // The first entry comes from the old callbacks and the other two from the new ones, so
    // replacing them takes effect at once. There is no "changed" entry, because a link does not
    // toggle the box.
    EXPECT_EQ(calls, QStringList({"terms", "new privacy", "now 1"}));
    EXPECT_TRUE(agreement.paragraph()->text().contains(QStringLiteral("I agree to ")));
}

TEST(SharedControlsTest, ActionTileHidesABlankSubtitleAndIsInertWithoutATap) {
    // The subtitle holds ordinary spaces and the wide ideographic space, and it has to count as
    // blank. The empty callback is what makes the tile not tappable.
    SharedFeatureActionTile blank(nullptr, QStringLiteral("Title"), QStringLiteral(" \u3000 "), nullptr, {});
    EXPECT_FALSE(blank.subtitleLabel());
    EXPECT_FALSE(blank.isTappable());
    int taps = 0;
    SharedFeatureActionTile tile(nullptr, QStringLiteral("Title"), QStringLiteral("More"), nullptr, [&] { ++taps; });
    tile.resize(200, 80);
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(taps, 1);
    ASSERT_TRUE(tile.subtitleLabel());
    EXPECT_EQ(tile.subtitleLabel()->text(), QStringLiteral("More"));
}

// A page's main action follows a theme chosen while it is shown, enabled or not.
TEST(SharedControlsTest, PrimaryActionFollowsTheTheme) {
    // Sets the background to none along with the preset, so the theme is the only thing that
    // differs between the pictures.
    const auto apply = [](const char *preset) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = QString::fromLatin1(preset), .background = AppBackgroundSpec::noBackground()}));
    };
    apply("warm_paper");
    AppPrimaryActionButton button(QStringLiteral("Sign in"), {});
    button.show();
    // Samples near the top edge at half the width, aiming at the button's fill above its text.
    const auto drawn = [&] {
        const QImage image = button.grab().toImage();
        return image.pixelColor(image.width() / 2, 4);
    };
    const QColor light = drawn();
    apply("night_voyage");
    const QColor night = drawn();
    // Made after the change, this button serves as the reference. Comparing with it catches a
    // colour that did change but not to the new theme's.
    AppPrimaryActionButton fresh(QStringLiteral("Sign in"), {});
    fresh.show();
    const QImage expected = fresh.grab().toImage();
    EXPECT_NE(light, night);
    EXPECT_EQ(night, expected.pixelColor(expected.width() / 2, 4)) << "drawn as a button made in this theme";
    apply("warm_paper");
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

// A card that answers a click is a button a screen reader presses; a card whose class says
// what it is keeps that; untapped, the press goes.
TEST(SharedInkBoxAccessibilityTest, ATappableCardIsAButtonAScreenReaderPresses) {
    SharedInkBox card;
    card.setAccessibleName(QStringLiteral("Lantern Harbour"));
    card.setTappable(true);
    int taps = 0;
    QObject::connect(&card, &SharedInkBox::tapped, [&] { ++taps; });
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&card);
    ASSERT_TRUE(face && face->actionInterface());
    EXPECT_EQ(face->role(), QAccessible::Button);
    ASSERT_TRUE(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Goes through the accessibility interface instead of the mouse and must still arrive at the
    // same tapped signal.
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(taps, 1);
    card.setTappable(false);
    // Asked for again after the change. Either having no actions at all or having actions without
    // a press is accepted.
    face = QAccessible::queryAccessibleInterface(&card);
    EXPECT_FALSE(face->actionInterface() && face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

    SharedInkBox radio;
    SharedAccessibleLook look;
    look.role = QAccessible::RadioButton;
    // The role is given before the card becomes tappable, which shows that becoming tappable does
    // not turn the radio button into a plain button.
    sharedExposeAs(&radio, [] {}, look);
    radio.setTappable(true);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&radio)->role(), QAccessible::RadioButton);
}

// The search icon of an app bar's field is read out with the field's hint, a later one too.
TEST(AppBarSearchFieldTest, TheSearchIconIsNamedAfterTheHint) {
    AppBarSearchField field(QString(), {}, {}, false);
    // The field is built without a hint, so the icon's name has to be updated when one is set
    // later.
    field.setHint(QStringLiteral("Search academies"));
    const QList<QToolButton *> icons = field.findChildren<QToolButton *>();
    // There must be exactly one tool button, or the first one found need not be the search icon.
    ASSERT_EQ(icons.size(), 1);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(icons.first())->text(QAccessible::Name), QStringLiteral("Search academies"));
    EXPECT_EQ(field.accessibleName(), QStringLiteral("Search academies"));
    EXPECT_EQ(field.placeholderText(), QStringLiteral("Search academies"));
}

} // namespace
