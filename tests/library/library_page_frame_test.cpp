/*
 * Builds LibraryPageFrame widgets from small configurations inside a real, shown window and checks
 * the rail, the bar's actions, the place of the body and the preset lookup. The fixture makes a
 * configuration for a page kind, a test adjusts it, and the fixture then shows the frame so that
 * its accessors can be read and its buttons clicked. One window is held at a time, so a frame
 * pointer is good until the next frame is built. Expected texts are English, set by a locale scope
 * that lives as long as the test.
 */
#include "shared_kit_test_support.h"

#include "app/app_background.h"
#include "app/theme_service.h"
#include "features/library/presentation/library_page_frame.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

class LibraryPageFrameTest : public ::testing::Test {
protected:
    // A frame of that configuration filling a shown window of that width.
    LibraryPageFrame *frame(LibraryPageFrameConfig config, int width = 1000) {
        // Assigning the new window destroys the previous one together with its frame, so a frame
        // pointer from an earlier call must not be used after this.
        window = std::make_unique<QWidget>();
        window->resize(width, 700);
        auto *layout = new QVBoxLayout(window.get());
        // Without margins the frame gets the window's full width, so a test asking for 899 or 900
        // really tests those widths.
        layout->setContentsMargins(0, 0, 0, 0);
        // Tests that don't look at the body leave it null and get a label; a body set by the test
        // is kept.
        if (!config.body) config.body = new QLabel(QStringLiteral("body"));
        auto *built = new LibraryPageFrame(std::move(config));
        layout->addWidget(built);
        window->show();
        // Clicks, visibility and geometry mean little before the window is up. This is EXPECT
        // because gtest's ASSERT macros can't be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return built;
    }
    // Fills in the value that belongs to the kind: a genre page gets the e-book genre, which is
    // why the title table expects "E-book", and a work page gets an id. The other kinds need
    // nothing more.
    static LibraryPageFrameConfig of(LibraryPageKind kind) {
        LibraryPageFrameConfig config;
        config.pageKind = kind;
        if (kind == LibraryPageKind::genre) config.genre = PlumetGenre::ebook;
        if (kind == LibraryPageKind::work) config.workId = QStringLiteral("w1");
        return config;
    }
    // Names are listed in the order the frame reports its actions, so one comparison catches a
    // missing, an extra and a misplaced action.
    static QStringList actionNames(const LibraryPageFrame &frame) {
        QStringList names;
        for (QWidget *action : frame.actionWidgets()) names << action->objectName();
        return names;
    }

    // Declared before the window and so destroyed after it: the widgets are gone before the locale
    // scope ends.
    test::LocaleScope locale{QStringLiteral("en")};
    std::unique_ptr<QWidget> window;
};

TEST_F(LibraryPageFrameTest, TheRailShowsFrom900WideOnEveryKindButHomeWithItsKindSelectedAndTitled) {
    const struct {
        LibraryPageKind kind;
        const char *title;
        const char *selected; // none: no destination selected
    } kinds[] = {
        {LibraryPageKind::home, "", nullptr},
        {LibraryPageKind::genre, "E-book", "nav-home"},
        {LibraryPageKind::work, "Work", "nav-home"},
        {LibraryPageKind::archive, "Archive", "nav-archive"},
        {LibraryPageKind::trash, "Trash", "nav-trash"},
        {LibraryPageKind::mine, "Me", nullptr},
        {LibraryPageKind::modelEssays, "Sample works", "nav-home"},
    };
    for (const auto &row : kinds) {
        // The two sides of the limit: at 899 no kind has a rail, at 900 each one but home has it.
        for (const int width : {899, 900}) {
            LibraryPageFrame *built = frame(of(row.kind), width);
            const bool rail = width >= 900 && row.kind != LibraryPageKind::home;
            EXPECT_EQ(built->showsRail(), rail) << int(row.kind) << " at " << width;
            EXPECT_EQ(built->rail()->isVisible(), rail) << int(row.kind) << " at " << width;
            if (rail) {
                // Checked just for a shown rail, because a hidden widget takes no part in the
                // layout and its width proves nothing.
                EXPECT_EQ(built->rail()->width(), LibraryPageFrame::railWidth);
            }
            EXPECT_EQ(built->titleText(), QString::fromUtf8(row.title)) << int(row.kind);
            // The destinations exist and carry their checked state even while the rail is hidden,
            // so this runs at both widths and for home too.
            for (const char *key : {"nav-home", "nav-archive", "nav-trash"}) {
                auto *destination = built->rail()->findChild<QToolButton *>(QLatin1String(key));
                ASSERT_TRUE(destination) << key;
                // The null test comes first: a kind without a destination then expects all three
                // buttons unchecked.
                const bool selected = row.selected && QLatin1String(row.selected) == QLatin1String(key);
                EXPECT_EQ(destination->isChecked(), selected) << int(row.kind) << " " << key;
            }
        }
    }
    // The window decides, not the frame: a narrow frame in a wide window keeps the rail.
    LibraryPageFrame *built = frame(of(LibraryPageKind::trash), 1280);
    EXPECT_TRUE(built->showsRail());
    window->resize(899, 700);
    // Runs the event loop briefly so the frame can take in the new window size before it is asked
    // again.
    QTest::qWait(1);
    EXPECT_FALSE(built->showsRail());
    window->resize(900, 700);
    QTest::qWait(1);
    EXPECT_TRUE(built->showsRail());
}

TEST_F(LibraryPageFrameTest, TheBarsActionsFollowTrailingFlagsMenuButtonAndOnMenu) {
    // The flags are inputs and `actions` is the resulting bar from left to right by object name.
    // An own menu button beats the onMenu callback, and a menu flag with neither of them gives an
    // empty bar. With both flags off a spacer appears, even though a button and a callback are
    // given.
    const struct {
        const char *name;
        bool trailing;
        bool home;
        bool menu;
        bool menuButton;
        bool onMenu;
        QStringList actions;
    } rows[] = {
        {"trailing replaces home and menu", true, true, true, true, true, {"page-trailing"}},
        {"both flags with onMenu", false, true, true, false, true, {"library-app-bar-home", "library-app-bar-menu"}},
        {"menuButton wins over onMenu", false, false, true, true, true, {"page-menu"}},
        {"menu flag without button or onMenu", false, false, true, false, false, {}},
        {"home flag only", false, true, false, false, true, {"library-app-bar-home"}},
        {"neither flag", false, false, false, true, true, {"library-app-bar-spacer"}},
    };
    for (const auto &row : rows) {
        LibraryPageFrameConfig config = of(LibraryPageKind::archive);
        // Counters are new for each row, so a single click must read exactly 1.
        int menus = 0;
        int homes = 0;
        if (row.trailing) {
            config.trailing = new QWidget;
            config.trailing->setObjectName(QStringLiteral("page-trailing"));
        }
        if (row.menuButton) {
            config.menuButton = new QToolButton;
            config.menuButton->setObjectName(QStringLiteral("page-menu"));
        }
        if (row.onMenu) config.onMenu = [&menus] { ++menus; };
        config.onHome = [&homes] { ++homes; };
        config.showHomeAction = row.home;
        config.showMenuAction = row.menu;
        LibraryPageFrame *built = frame(std::move(config));
        EXPECT_EQ(actionNames(*built), row.actions) << row.name;
        if (auto *spacer = built->actionSpacer()) {
            EXPECT_EQ(spacer->width(), 56) << row.name;
        }
        // Few rows have this button, so its absence is no failure here; the comparison of action
        // names above already decides whether it should exist.
        if (auto *menu = built->findChild<QToolButton *>(QStringLiteral("library-app-bar-menu"))) {
            QTest::mouseClick(menu, Qt::LeftButton);
            EXPECT_EQ(menus, 1) << row.name;
            EXPECT_EQ(menu->accessibleName(), QStringLiteral("More actions"));
        }
        if (auto *homeButton = built->findChild<QToolButton *>(QStringLiteral("library-app-bar-home"))) {
            QTest::mouseClick(homeButton, Qt::LeftButton);
            EXPECT_EQ(homes, 1) << row.name;
        }
    }

    // Home: search leads, the create button runs onMenu and the trailing widget follows it.
    LibraryPageFrameConfig config = of(LibraryPageKind::home);
    int created = 0;
    int searched = 0;
    config.onMenu = [&created] { ++created; };
    config.onSearch = [&searched] { ++searched; };
    config.trailing = new QWidget;
    config.trailing->setObjectName(QStringLiteral("page-trailing"));
    LibraryPageFrame *home = frame(std::move(config));
    // On home the trailing widget stands beside the create button, whereas in the first table row
    // it replaced the other actions.
    EXPECT_EQ(actionNames(*home), QStringList({"library-create", "page-trailing"}));
    EXPECT_EQ(home->leadingButton()->accessibleName(), QStringLiteral("Search works"));
    QTest::mouseClick(home->leadingButton(), Qt::LeftButton);
    QTest::mouseClick(home->findChild<QToolButton *>(QStringLiteral("library-create")), Qt::LeftButton);
    EXPECT_EQ(searched, 1);
    EXPECT_EQ(created, 1);
}

TEST_F(LibraryPageFrameTest, TheBodyScrollsUnderTheBarOrSitsBelowItAndEveryControlIsNamed) {
    LibraryPageFrameConfig config = of(LibraryPageKind::trash);
    int backs = 0;
    int users = 0;
    int settings = 0;
    config.onBack = [&backs] { ++backs; };
    config.onOpenUser = [&users] { ++users; };
    config.onOpenSettings = [&settings] { ++settings; };
    config.scrollable = true;
    config.showHomeAction = true;
    config.showMenuAction = true;
    // An empty callback is enough to bring up the menu button, so the check of button names
    // further down covers it as well.
    config.onMenu = [] {};
    // At 1280 wide the rail shows, which the clicks on its user and settings buttons need.
    LibraryPageFrame *scrolled = frame(std::move(config), 1280);
    ASSERT_TRUE(scrolled->scrollArea());
    // The content starts at the top of the page, under the glass bar, padded clear of it.
    const int top = int(glassTopBarOffset(scrolled)) + 12;
    EXPECT_EQ(scrolled->scrollArea()->widget()->layout()->contentsMargins(), QMargins(24, top, 24, 24));
    EXPECT_EQ(scrolled->scrollArea()->geometry().top(), 0);
    // Mapping into frame coordinates checks the scroll area's position and the top margin
    // together: 0 plus `top`.
    EXPECT_EQ(scrolled->body()->mapTo(scrolled, QPoint()).y(), top);

    QTest::mouseClick(scrolled->leadingButton(), Qt::LeftButton);
    QTest::mouseClick(scrolled->findChild<QToolButton *>(QStringLiteral("open-user-rail")), Qt::LeftButton);
    QTest::mouseClick(scrolled->findChild<QToolButton *>(QStringLiteral("open-settings-rail")), Qt::LeftButton);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(users, 1);
    EXPECT_EQ(settings, 1);

    // Every button of the frame has a name: its text or its tooltip.
    QStringList unnamed;
    // The search goes through all descendants, so buttons in the rail and in the bar are both
    // covered.
    for (QAbstractButton *button : scrolled->findChildren<QAbstractButton *>()) {
        if (button->accessibleName().isEmpty()) unnamed << button->objectName();
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(scrolled->findChild<QToolButton *>(QStringLiteral("nav-trash"))->accessibleName(), QStringLiteral("Trash"));
    EXPECT_EQ(scrolled->findChild<QToolButton *>(QStringLiteral("open-user-rail"))->toolTip(), QStringLiteral("My account"));

    LibraryPageFrameConfig plain = of(LibraryPageKind::archive);
    plain.scrollable = false;
    LibraryPageFrame *fixed = frame(std::move(plain), 1280);
    EXPECT_FALSE(fixed->scrollArea());
    // Without scrolling the body begins at the bar's lower edge, with no part of it underneath.
    EXPECT_EQ(fixed->body()->mapTo(fixed, QPoint()).y(), fixed->appBar()->height());
}

TEST_F(LibraryPageFrameTest, TheRailTakesTheChromeSurfaceOfTheRecognisedPreset) {
    const AppThemePreset &night = AppThemePresets::byId(QStringLiteral("night_voyage"));
    EXPECT_EQ(LibraryPageFrame::_resolvePresetId(night.tokens), QStringLiteral("night_voyage"));
    AppThemeTokens unknown = night.tokens;
    // One changed token is enough to lose the match, and the lookup then falls back to
    // "warm_paper".
    unknown.pageBackground = QColor(1, 2, 3);
    EXPECT_EQ(LibraryPageFrame::_resolvePresetId(unknown), QStringLiteral("warm_paper"));

    // The expected colour is computed from the theme in force rather than written down, so the
    // check doesn't depend on which preset is active.
    const AppTheme &theme = ThemeService::instance()->theme();
    EXPECT_EQ(LibraryPageFrame::_chromeSurface(),
              AppTheme::resolveChromeSurface(theme.tokens, theme.scheme.dark,
                                             AppThemePresets::recognise(theme.tokens).id));
}

} // namespace
