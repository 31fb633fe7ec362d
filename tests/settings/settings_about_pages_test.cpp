/*
 * Follows the about pages from routes and links to release notes, the update tile and its prompt,
 * checking both what is shown and what leaves the app. Most tests open a page through the shared
 * fixture, act on named widgets and wait on the router, the recorded launcher calls, the toasts or
 * the fake back end's requests. Replies can be held back or scripted, which makes running checks,
 * failures and leaving early repeatable. The calls recorded by the launcher pile up, so tests
 * clear them before counting. The last test goes through themes and languages and puts both back.
 */
#include "app/desktop/desktop_utility_panel.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_stand_in_page.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_device_info_service.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_package_info.h"
#include "app/shell/app_secure_store.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/settings/application/settings_app_update_notifier.h"
#include "features/settings/data/inkvale_settings_update_service.h"
#include "features/settings/data/settings_product_links.h"
#include "features/settings/presentation/app_settings_about_page.h"
#include "features/settings/presentation/app_update_dialog.h"
#include "features/settings/presentation/settings_about_blocks.h"
#include "features/settings/presentation/settings_about_update_tile.h"
#include "features/settings/presentation/settings_changelog_section.h"
#include "features/settings/settings_app_module.h"
#include "l10n/localization_runtime.h"
#include "accessible_controls.h"
#include "manual_clock.h"
#include "recording_toasts.h"
#include "settings_about_fixture.h"
#include "shared/domain/ledger_timestamp.h"
#include "shared/presentation/app_help_icon_button.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;
using namespace inkvale::test;

namespace {

using Reply = LoopbackHttpServer::Reply;

// Adds nothing to the host; it gives these tests a suite name of their own.
class SettingsAboutPagesTest : public SettingsAboutHost {};

TEST(SettingsAboutBlocksTest, FileSizesAndLinksOfEachLanguage) {
    // Steps are 1024: 1536 gives 1.5 KB, and 102400 gives 100 KB without a decimal. 1048575 is one
    // byte short of a megabyte and reads 1024 KB. Megabytes are the largest unit, so three times 2
    // to the 30th reads 3072 MB; a negative size counts as zero.
    const std::vector<std::pair<qint64, const char *>> sizes = {
        {-5, "0 B"},          {0, "0 B"},          {1, "1 B"},        {1023, "1023 B"}, {1536, "1.5 KB"},
        {102400, "100 KB"},   {1048575, "1024 KB"}, {5347738, "5.1 MB"}, {3LL << 30, "3072 MB"}};
    for (const auto &[bytes, text] : sizes) EXPECT_EQ(_formatFileSize(bytes), QString::fromLatin1(text)) << bytes;

    // The home address ends in a slash. It is cut off here because the paths below bring their
    // own.
    const QString site = SettingsProductLinks::websiteHome().chopped(1);
    struct Case {
        const char *locale;
        QString help;
        QString terms;
        QString script;
    };
    // A region or script suffix does not change the result: en-GB follows en, zh-Hant follows zh.
    // English puts its "en" after /help but in front of the legal pages, while the Chinese paths
    // have no language part.
    const std::vector<Case> cases = {
        {"en", site + "/help/en/start/first-chapter.html", site + "/en/terms.html", SettingsProductLinks::scriptToolPageEn},
        {"en-GB", site + "/help/en/start/first-chapter.html", site + "/en/terms.html", SettingsProductLinks::scriptToolPageEn},
        {"zh", site + "/help/start/first-chapter.html", site + "/terms.html", SettingsProductLinks::scriptToolPageZh},
        {"zh-Hant", site + "/help/start/first-chapter.html", site + "/terms.html", SettingsProductLinks::scriptToolPageZh},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        // The address functions are given the bare language code, so the locale is reduced first.
        const QString code = AppLanguage::languageCodeOf(QString::fromLatin1(c.locale));
        EXPECT_EQ(AppSettingsAboutPage::_localizedHelpUrl(code, QStringLiteral("start/first-chapter.html")), c.help);
        EXPECT_EQ(AppSettingsAboutPage::_localizedLegalUrl(code, SettingsProductLinks::websitePage(QStringLiteral("/terms.html"))),
                  c.terms);
        EXPECT_EQ(AppSettingsAboutPage::_creativeToolScriptUrl(code), c.script);
    }
}

TEST_F(SettingsAboutPagesTest, EveryAboutRouteShowsItsTitleAndLeadsBack) {
    withUpdateService();
    open(QStringLiteral("/settings/about/help"));
    // The order matters for the steps back at the end: changelog, about-us, feedback and
    // feedback-reward are pushed last, in that order.
    const std::vector<std::pair<const char *, const char *>> titled = {
        {"/settings/about/share", "settingsShareWithFriends"},   {"/settings/about/creative-tools", "settingsCreativeTools"},
        {"/settings/about/contact", "settingsContactUs"},        {"/settings/about/terms", "settingsTerms"},
        {"/settings/about/changelog", "settingsWhatsNew"},       {"/settings/about/about-us", "settingsAboutUs"},
        {"/settings/about/feedback", "settingsReportIssue"},     {"/settings/about/feedback-reward", "settingsFeedbackReward"},
    };
    EXPECT_EQ(named<QLabel>(QStringLiteral("settings-about-title"))->text(), appText(QStringLiteral("settingsHelpCenter")));
    // The first page has nothing to go back to.
    EXPECT_FALSE(named(QStringLiteral("settings-about-back"))->isVisible());
    for (const auto &[location, key] : titled) {
        SCOPED_TRACE(location);
        router->push(QString::fromLatin1(location));
        // The location alone is not enough, as the page may follow later; aboutPage is null until
        // a real about page is on top.
        ASSERT_TRUE(waitUntil([&] { return router->currentLocation() == QLatin1String(location) && aboutPage(); }));
        EXPECT_EQ(named<QLabel>(QStringLiteral("settings-about-title"))->text(), appText(QString::fromLatin1(key)));
        auto *back = named<QToolButton>(QStringLiteral("settings-about-back"));
        ASSERT_TRUE(back && back->isVisible());
        // A written-out word rather than a looked-up text; it holds because the fixture sets
        // English.
        EXPECT_EQ(back->accessibleName(), QStringLiteral("Back"));
    }
    // Only the feedback page has the floating add button.
    EXPECT_FALSE(aboutPage()->addFeedbackButton());
    // Back goes where the page came from.
    router->maybePop();
    // Two pops take off feedback-reward and feedback and leave about-us. The page's own button
    // then has to uncover changelog, the page pushed before it, and not the help page at the
    // bottom.
    router->maybePop();
    ASSERT_TRUE(waitUntil([&] { return router->currentLocation() == QLatin1String("/settings/about/about-us"); }));
    named<QToolButton>(QStringLiteral("settings-about-back"))->click();
    EXPECT_TRUE(waitUntil([&] { return router->currentLocation() == QLatin1String("/settings/about/changelog"); }));
}

TEST_F(SettingsAboutPagesTest, LinksOpenInTheSystemBrowserAndTheMailInTheMailProgram) {
    open(QStringLiteral("/settings/about/help"));
    // This address ends in a slash too, so the article paths below are joined without one.
    const QString help = helpCenterUrlForLanguageCode(QStringLiteral("en"));
    const std::vector<std::pair<const char *, QString>> tiles = {
        {"settingsHelpCenter", help},
        {"settingsHelpStart", help + "start/first-chapter.html"},
        {"settingsHelpLongform", help + "writing/rhythm-tree.html"},
        {"settingsHelpPublish", help + "publish/submission.html"},
        {"settingsHelpTools", help + "tools/ai-analysis.html"},
    };
    for (const auto &[key, url] : tiles) {
        SCOPED_TRACE(key);
        // Cleared for each tile, so the two calls awaited below belong to this tile alone.
        launcher->calls.clear();
        auto *tile = named<AboutActionTile>(QStringLiteral("settings-about-link-") + QString::fromLatin1(key));
        tap(tile);
        // The in-app view is refused on this desktop; the system browser takes the page.
        ASSERT_TRUE(waitUntil([&] { return launcher->calls.size() == 2; }));
        // The order is part of the check: the external browser is asked only after the in-app view
        // has refused.
        EXPECT_EQ(launcher->calls, QStringList({"inApp " + url, "external " + url}));
        EXPECT_EQ(tile->accessibleName(), appText(QString::fromLatin1(key)));
    }
    EXPECT_TRUE(toasts->shown.isEmpty());

    // A screen reader presses a tile; the keyboard does with Enter and Space.
    auto *start = named<AboutActionTile>(QStringLiteral("settings-about-link-settingsHelpStart"));
    launcher->calls.clear();
    // Asks Qt's accessibility layer, so the role, the name and the press are the ones a screen
    // reader gets.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(start);
    ASSERT_TRUE(accessible && accessible->actionInterface());
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), appText(QStringLiteral("settingsHelpStart")));
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press above needs no focus; the two keys go to the tile as its focused self.
    start->setFocus();
    QTest::keyClick(start, Qt::Key_Return);
    QTest::keyClick(start, Qt::Key_Space);
    // One press by the screen reader, one Return and one Space, two launcher calls each: 6.
    EXPECT_TRUE(waitUntil([&] { return launcher->calls.size() == 6; }));
    EXPECT_EQ(start->focusPolicy(), Qt::StrongFocus);

    // Both refused: the toast.
    launcher->externalOpens = false;
    // The recorded calls cannot tell whether an opening worked, so the toast is what is awaited.
    // It has to be the only one so far, the list having been empty before.
    tap(named(QStringLiteral("settings-about-link-settingsHelpTools")));
    EXPECT_TRUE(waitUntil([&] { return toasts->shown == QStringList{appText(QStringLiteral("settingsSupportLinkUnavailableTitle"))}; }));

    // The mail link goes straight to the mail program; the response time is no button.
    launcher->externalOpens = true;
    router->push(QStringLiteral("/settings/about/contact"));
    ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("settings-about-link-settingsContactEmail")) != nullptr; }));
    auto *mail = named<AboutActionTile>(QStringLiteral("settings-about-link-settingsContactEmail"));
    EXPECT_EQ(mail->subtitleLabel()->text(), SettingsProductLinks::supportEmail);
    // Cleared so that a single call can be told from the pair a web link makes.
    launcher->calls.clear();
    tap(mail);
    ASSERT_TRUE(waitUntil([&] { return launcher->calls.size() == 1; }));
    // A single external call, with no attempt at an in-app view. The space in the subject has to
    // travel as %20.
    EXPECT_EQ(launcher->calls.first(), QStringLiteral("external mailto:") + SettingsProductLinks::supportEmail +
                                           QStringLiteral("?subject=Inkvale%20Support"));
    auto *response = named<AboutActionTile>(QStringLiteral("settings-about-response-time"));
    // Not tappable has to hold in three places: no press, no stop for the Tab key, and plain text
    // rather than a button for a screen reader.
    EXPECT_FALSE(response->isTappable());
    EXPECT_EQ(response->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(response)->role(), QAccessible::StaticText);

    // Terms: the English paths under "/en".
    router->push(QStringLiteral("/settings/about/terms"));
    ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("settings-about-link-settingsTermsPrivacyPolicy")) != nullptr; }));
    launcher->calls.clear();
    tap(named(QStringLiteral("settings-about-link-settingsTermsPrivacyPolicy")));
    ASSERT_TRUE(waitUntil([&] { return launcher->calls.size() == 2; }));
    // The expected address joins the home, with its slash, and "en/": the language part comes
    // before the page name here.
    EXPECT_EQ(launcher->calls.last(), QStringLiteral("external ") + SettingsProductLinks::websiteHome() + QStringLiteral("en/privacy.html"));

    // The share page's one button leads where the settings' share tile goes.
    router->push(QStringLiteral("/settings/about/share"));
    ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("settings-about-share-action")) != nullptr; }));
    auto *share = named<QPushButton>(QStringLiteral("settings-about-share-action"));
    EXPECT_EQ(share->text(), appText(QStringLiteral("settingsShareDesktopAction")));
    EXPECT_TRUE(named(QStringLiteral("settings-about-application")));
    share->click();
    EXPECT_TRUE(waitUntil([&] { return router->currentLocation() == QLatin1String("/invite/share"); }));
}

// Skips withUpdateService, so the registry has no update service although the notifier holds one.
TEST_F(SettingsAboutPagesTest, WithoutAnUpdateServiceThereIsNoTileAndTheNotesFail) {
    open(QStringLiteral("/settings/about/about-us"));
    EXPECT_FALSE(named(QStringLiteral("settings-about-update-tile")));
    EXPECT_TRUE(named(QStringLiteral("settings-about-application")));
    tap(named(QStringLiteral("settings-about-page-settings-about-changelog")));
    ASSERT_TRUE(waitUntil([&] { return router->currentLocation() == QLatin1String("/settings/about/changelog"); }));
    // The retry button marks the end of loading; before that there is no error text to compare.
    ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("settings-changelog-retry")) != nullptr; }));
    EXPECT_EQ(named<QLabel>(QStringLiteral("settings-changelog-error"))->text(), appText(QStringLiteral("settingsWhatsNewLoadFailed")));
    // No request was sent, so the failure comes from the absent service and not from a bad answer.
    EXPECT_TRUE(backEnd.requests().isEmpty());
}

TEST_F(SettingsAboutPagesTest, TheUpdateTileChecksMarksSeenAndShowsThePrompt) {
    withUpdateService();
    backEnd.releases().version = QStringLiteral("9.9.9");
    // Puts the notifier in the found state before the page opens. The back end offers the same
    // version, so the check made further down agrees with it.
    notifier->applyManualResult(SettingsUpdateInfo{QStringLiteral("9.9.9"), {}, {}, {}});
    // The dot has to be on at first, or its going out below would prove nothing.
    ASSERT_TRUE(notifier->showsDot());
    open(QStringLiteral("/settings/about/about-us"));
    auto *tile = named<AboutUpdateTile>(QStringLiteral("settings-about-update-tile"));
    ASSERT_TRUE(tile);
    // Once shown, the version found counts as seen; the tile still names it.
    ASSERT_TRUE(waitUntil([&] { return !notifier->showsDot(); }));
    // The seen version is also kept in the secure store and not just in the notifier's state.
    EXPECT_EQ(blockingWait(secureStore->read(SettingsAppUpdateNotifier::dismissedVersionKey)), QStringLiteral("9.9.9"));
    EXPECT_EQ(tile->subtitleLabel()->text(), QStringLiteral("Update available · v9.9.9"));

    // A check the server holds: the tile says so, and taps meanwhile send nothing more.
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/version"), true);
    // The tile must change at once: the next two lines look at it without waiting.
    tap(tile);
    EXPECT_TRUE(tile->isChecking());
    EXPECT_EQ(tile->subtitleLabel()->text(), appText(QStringLiteral("settingsCheckingUpdate")));
    // The first request has reached the server before the second tap, so the count below cannot be
    // 1 merely because none had arrived yet.
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    tap(tile);
    // There is no event to wait for when nothing should happen; the pause gives an unwanted second
    // request time to arrive.
    QTest::qWait(50);
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/version")).size(), 1);
    // The hold is lifted before the release, so the waiting request is answered and later checks
    // run straight through.
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/version"), false);
    backEnd.server().releaseAll();

    // The prompt: the version in the title, the plain release text, then the download.
    AppSheetFrame *prompt = nullptr;
    // The assignment inside the condition keeps the sheet that ended the wait, so it need not be
    // looked up again.
    ASSERT_TRUE(waitUntil([&] { return (prompt = AppSheetFrame::topmostIn(&host)) != nullptr; }));
    EXPECT_FALSE(tile->isChecking());
    auto *changelog = prompt->findChild<QLabel *>(QStringLiteral("settings-update-dialog-changelog"));
    ASSERT_TRUE(changelog);
    // As plain text, markup in a release text is shown as written and not interpreted.
    EXPECT_EQ(changelog->textFormat(), Qt::PlainText);
    EXPECT_TRUE(changelog->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The prompt is a sheet within the host window, not a window of its own.
    EXPECT_TRUE(prompt->findChild<QLabel *>()->window() == &host);
    auto *download = prompt->findChild<QPushButton *>(QStringLiteral("settings-update-download"));
    ASSERT_TRUE(download);
    EXPECT_EQ(download->accessibleName(), appText(QStringLiteral("settingsUpdateOpenDownload")));
    launcher->calls.clear();
    download->click();
    ASSERT_TRUE(waitUntil([&] { return launcher->calls.size() == 1; }));
    // One external call and no in-app attempt, because the link is a file to download and not a
    // page to read.
    EXPECT_EQ(launcher->calls.first(), QStringLiteral("external https://downloads.example.org/inkvale/Inkvale-9.9.9-x86_64.AppImage"));
    EXPECT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(&host) == nullptr; }));
    // A manual check marks nothing seen by itself.
    EXPECT_FALSE(notifier->showsDot());

    // Nothing newer: the up-to-date toast; a failure: its own toast, the state kept.
    backEnd.releases().version = QStringLiteral("1.0.0");
    // The offered version now equals the installed 1.0.0, which is not newer. No prompt opens; the
    // answer is a toast.
    tap(tile);
    ASSERT_TRUE(waitUntil([&] { return !toasts->shown.isEmpty(); }));
    EXPECT_EQ(toasts->shown, QStringList{appText(QStringLiteral("settingsUpToDateTitle"))});
    // The version found earlier is given up as well, and the tile returns to its ordinary
    // description.
    EXPECT_EQ(notifier->state().phase, AppUpdatePhase::none);
    EXPECT_EQ(tile->subtitleLabel()->text(), appText(QStringLiteral("settingsCheckUpdateDescription")));
    // One scripted answer takes the place of the normal one, so this check fails on the server's
    // side.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/version"), {Reply::text(503, "busy")});
    tap(tile);
    ASSERT_TRUE(waitUntil([&] { return toasts->shown.size() == 2; }));
    // The toast list was not cleared, so the failure is the second entry.
    EXPECT_EQ(toasts->shown.last(), appText(QStringLiteral("settingsUpdateFailedTitle")));
    EXPECT_EQ(notifier->state().phase, AppUpdatePhase::none);
    // A failed check has to end too, otherwise the tile would ignore later taps.
    EXPECT_FALSE(tile->isChecking());
}

// From the keyboard: the prompt a check opens gives the keyboard back to the update tile,
// closed by Escape or by its close button, and the next key checks again from there.
TEST_F(SettingsAboutPagesTest, ThePromptGivesTheKeyboardBackToTheUpdateTile) {
    withUpdateService();
    backEnd.releases().version = QStringLiteral("9.9.9");
    open(QStringLiteral("/settings/about/about-us"));
    host.activateWindow();
    // Qt reports a focus widget only for the active window, so the test needs the host to be
    // active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    auto *tile = named<AboutUpdateTile>(QStringLiteral("settings-about-update-tile"));
    ASSERT_TRUE(tile);
    tile->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tile->hasFocus());
    // Keys go to whatever holds the focus and not to the tile directly; that is how a lost focus
    // is noticed. The check in it leaves only this lambda when it fails.
    const auto press = [](Qt::Key key) {
        QWidget *target = QApplication::focusWidget();
        ASSERT_TRUE(target) << "nothing has the keyboard";
        QTest::keyClick(target, key);
    };
    // Two ways to close, one by key and one by mouse. The mouse click could move the focus itself,
    // so that way is tested separately.
    const std::pair<const char *, std::function<void(AppSheetFrame *)>> closes[] = {
        {"Escape", [&](AppSheetFrame *) { press(Qt::Key_Escape); }},
        {"its close button",
         [](AppSheetFrame *prompt) {
             auto *close = prompt->findChild<QPushButton *>(QStringLiteral("settings-update-close"));
             ASSERT_TRUE(close);
             QTest::mouseClick(close, Qt::LeftButton);
         }},
    };
    for (const auto &[name, close] : closes) {
        SCOPED_TRACE(name);
        // In the second round this key reaches the tile only if the first prompt gave the focus
        // back.
        press(Qt::Key_Space);
        AppSheetFrame *prompt = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (prompt = AppSheetFrame::topmostIn(&host)) != nullptr; })) << "the key did not check";
        // The focus must have moved into the prompt before the closing key is sent, or Escape
        // would go to the tile.
        ASSERT_TRUE(waitUntil([&] { return prompt->isAncestorOf(QApplication::focusWidget()); }));
        close(prompt);
        // Both conditions are needed: the sheet may be gone while the check is still ending, and
        // the tile starts no new check until then.
        ASSERT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(&host) == nullptr && !tile->isChecking(); }));
        EXPECT_EQ(QApplication::focusWidget(), tile);
    }
}

TEST_F(SettingsAboutPagesTest, LeavingDuringACheckShowsNothingAndKeepsTheState) {
    withUpdateService();
    // Opens terms first and pushes about-us over it, so that there is a page to return to in the
    // middle of the check.
    open(QStringLiteral("/settings/about/terms"));
    router->push(QStringLiteral("/settings/about/about-us"));
    ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("settings-about-update-tile")) != nullptr; }));
    backEnd.releases().version = QStringLiteral("9.9.9");
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/version"), true);
    tap(named(QStringLiteral("settings-about-update-tile")));
    // Leaving earlier could overtake the request; here it is certain to be under way.
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    // Taken while the check is running, and compared after its late answer.
    const AppUpdateState before = notifier->state();
    router->maybePop();
    ASSERT_TRUE(waitUntil([&] { return router->currentLocation() == QLatin1String("/settings/about/terms"); }));
    // Runs the pending deleteLater calls now, so a page due for deletion is gone before the answer
    // arrives.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/version"), false);
    backEnd.server().releaseAll();
    // The answer offers 9.9.9, which would normally open a prompt. Nothing should happen, so a
    // fixed pause gives it time to go wrong.
    QTest::qWait(200);
    EXPECT_TRUE(toasts->shown.isEmpty());
    EXPECT_EQ(AppSheetFrame::topmostIn(&host), nullptr);
    EXPECT_EQ(notifier->state(), before);
}

TEST_F(SettingsAboutPagesTest, TheReleaseNotesShowTheInstalledVersionAndFoldTheRest) {
    withUpdateService();
    const QString path = QStringLiteral("/changelog");
    // The installed 1.0.0 stands between a newer and an older note, so taking the first record as
    // the current one would fail. Only the installed one has a release time, and the older one
    // holds a list.
    backEnd.script(QStringLiteral("GET"), path,
                   {Reply::json(200, {{"records", Json::array({{{"version", "2.1.0"}, {"changelog", "Newer"}},
                                                               {{"version", "1.0.0"}, {"changelog", "Installed\nsecond line"},
                                                                {"releasedAt", "2026-03-14T09:05:07.123Z"}},
                                                               {{"version", "0.9.0"}, {"changelog", "- a\n- b\nmore"}}})}})});
    open(QStringLiteral("/settings/about/changelog"));
    ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("settings-changelog-current-card")) != nullptr; }));
    auto *section = named<SettingsChangelogSection>(QStringLiteral("settings-changelog-section"));
    // Chosen by the package version, not by position.
    EXPECT_EQ(section->_currentNote()->version, QStringLiteral("1.0.0"));
    auto *current = named(QStringLiteral("settings-changelog-current-card"));
    EXPECT_EQ(current->findChild<QLabel *>(QStringLiteral("settings-changelog-meta"))->text(),
              QStringLiteral("v1.0.0 · ") + formatLedgerTimestamp(QStringLiteral("2026-03-14T09:05:07.123Z")));
    // The 7 in brackets is the build number the fixture registered, not something the server sent.
    EXPECT_EQ(named<SharedFeatureActionTile>(QStringLiteral("settings-changelog-current"))->subtitleLabel()->text(),
              QStringLiteral("v1.0.0 (7)"));
    // Without a list line the single line break stays a break.
    auto *body = current->findChild<ReleaseNotesBody *>(QStringLiteral("settings-changelog-markdown"));
    // A break inside a paragraph may come out as the line separator character, so it is turned
    // into a newline before comparing.
    EXPECT_EQ(body->document()->toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n')),
              QStringLiteral("Installed\nsecond line"));
    // While folded, the history notes do not exist as widgets; they are not merely hidden.
    EXPECT_FALSE(named(QStringLiteral("settings-changelog-history-2.1.0")));

    auto *toggle = named<QPushButton>(QStringLiteral("settings-changelog-history-toggle"));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->accessibleName(), appText(QStringLiteral("settingsWhatsNewHistoryLink")));
    toggle->click();
    // Checked without a wait: unfolding uses the notes already loaded.
    ASSERT_TRUE(named(QStringLiteral("settings-changelog-history-2.1.0")));
    auto *older = named(QStringLiteral("settings-changelog-history-0.9.0"));
    ASSERT_TRUE(older);
    // A history note has no meta line without a release time; with a list line, lines join.
    EXPECT_FALSE(older->findChild<QLabel *>(QStringLiteral("settings-changelog-meta")));
    auto *listBody = older->findChild<ReleaseNotesBody *>(QStringLiteral("settings-changelog-markdown"));
    // The text "- a", "- b", "more" is a Markdown list whose last line continues the second item,
    // so it reads "b more". In the note without a list the line break was kept.
    EXPECT_TRUE(listBody->document()->toPlainText().contains(QStringLiteral("b more"))) << listBody->document()->toPlainText().toStdString();
    // The first block belongs to a list, so the dashes were understood and not printed as text.
    EXPECT_TRUE(listBody->document()->begin().textList());
    // Fetched again by name, so the check holds whether or not the section has replaced its
    // button.
    EXPECT_EQ(named<QPushButton>(QStringLiteral("settings-changelog-history-toggle"))->accessibleName(),
              appText(QStringLiteral("settingsWhatsNewHistoryCollapse")));

    // A change of language redraws without asking again.
    blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("zh")));
    QCoreApplication::processEvents();
    // The pointer taken before the change of language is used again: the section itself stays and
    // keeps its unfolded state.
    EXPECT_TRUE(section->isHistoryExpanded());
    EXPECT_TRUE(named(QStringLiteral("settings-changelog-history-0.9.0")));
    // Still the one request from opening the page, and it asked for English. The notes are
    // therefore redrawn, not fetched in the new language.
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), path).size(), 1);
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), path).queryValues(QStringLiteral("lang")), QStringList{QStringLiteral("en")});
    blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("en")));
}

TEST_F(SettingsAboutPagesTest, EmptyFailedAndSingleNotesAndNoResourceIsEverRead) {
    withUpdateService();
    const QString path = QStringLiteral("/changelog");
    // The counter is static and may already have moved in earlier tests, so only the difference
    // counts.
    const int before = ReleaseNoteDocument::resourceRequests();
    // One answer for each load, in order: a record with no text, a server error, and a note with
    // an image, an HTML tag and a link. Each retry below takes the next one.
    backEnd.script(QStringLiteral("GET"), path,
                   {Reply::json(200, {{"records", Json::array({{{"version", "1"}, {"changelog", ""}}})}}),
                    Reply::text(500, "down"),
                    Reply::json(200, {{"records", Json::array({{{"version", "0.5"},
                                                                {"changelog", "![x](file:///x.png) <img src=\"https://evil.example/a.png\"> [site](https://inkvale.app)"}}})}})});
    open(QStringLiteral("/settings/about/changelog"));
    ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("settings-changelog-retry")) != nullptr; }));
    // A record without text counts as no notes at all. It has its own message, distinct from the
    // load failure, and still offers a retry.
    EXPECT_EQ(named<QLabel>(QStringLiteral("settings-changelog-error"))->text(), appText(QStringLiteral("settingsWhatsNewEmpty")));
    named<QPushButton>(QStringLiteral("settings-changelog-retry"))->click();
    // The label is looked up in each turn and may be missing while loading. The retry button alone
    // would not do as a sign, as it was there before the click.
    ASSERT_TRUE(waitUntil([&] {
        auto *error = named<QLabel>(QStringLiteral("settings-changelog-error"));
        return error && error->text() == appText(QStringLiteral("settingsWhatsNewLoadFailed"));
    }));
    EXPECT_EQ(named<QPushButton>(QStringLiteral("settings-changelog-retry"))->accessibleName(),
              appText(QStringLiteral("settingsWhatsNewRetry")));
    named<QPushButton>(QStringLiteral("settings-changelog-retry"))->click();
    ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("settings-changelog-current-card")) != nullptr; }));
    // The first note stands for a version not among them; one note has no history.
    EXPECT_FALSE(named(QStringLiteral("settings-changelog-history-toggle")));
    auto *body = named<ReleaseNotesBody>(QStringLiteral("settings-changelog-markdown"));
    ASSERT_TRUE(body);
    // A text document asks for its images when it is laid out and painted, so painting is forced
    // before the counter is compared.
    host.repaint();
    body->grab();
    const QString shown = body->document()->toPlainText();
    // The HTML tag has to appear as literal text, which shows it was not read as markup.
    EXPECT_TRUE(shown.contains(QStringLiteral("<img src=\"https://evil.example/a.png\">"))) << shown.toStdString();
    EXPECT_EQ(ReleaseNoteDocument::resourceRequests(), before);
    bool imageLeft = false;
    // Walks each fragment of each block. The counter above tells that nothing was fetched; this
    // tells that no image place was left either.
    for (QTextBlock block = body->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) imageLeft |= it.fragment().charFormat().isImageFormat();
    }
    EXPECT_FALSE(imageLeft);
    // Without text interaction the link in the note cannot be clicked or reached by keyboard.
    EXPECT_EQ(body->textInteractionFlags(), Qt::NoTextInteraction);
    // The opening and two retries, one request each; nothing is asked again by itself.
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), path).size(), 3);
}

// Calls the dialog directly over the bare host, with no router, so just the release data decides
// what is shown.
TEST_F(SettingsAboutPagesTest, ThePromptShowsOnlyWhatTheReleaseHas) {
    host.resize(800, 600);
    host.show();
    struct Case {
        const char *name;
        SettingsUpdateInfo info;
        bool notes;
        bool download;
    };
    // The values are version, notes, download link and digest. Notes and a link made of spaces
    // count as absent, so the bare case shows neither a text nor a download button.
    const std::vector<Case> cases = {
        {"bare", {QStringLiteral("2.0"), QStringLiteral("  "), QStringLiteral(" "), {}}, false, false},
        {"notes only", {QStringLiteral("2.0"), QStringLiteral("<img src=\"x.png\"> **bold**"), {}, {}}, true, false},
        {"link only", {QStringLiteral("2.0"), {}, QStringLiteral("https://h/a.AppImage"), QStringLiteral("abc")}, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The task ends only when the prompt is closed, so it runs detached; waiting on it here
        // would block for good.
        auto done = startDetached(showAppUpdateDialog(&host, c.info, launcher));
        AppSheetFrame *prompt = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (prompt = AppSheetFrame::topmostIn(&host)) != nullptr; }));
        auto *notes = prompt->findChild<QLabel *>(QStringLiteral("settings-update-dialog-changelog"));
        EXPECT_EQ(notes != nullptr, c.notes);
        if (notes) {
            // The markup comes through unchanged, compared with the very text that was passed in.
            EXPECT_EQ(notes->text(), c.info.changelog);
        }
        EXPECT_EQ(prompt->findChild<QPushButton *>(QStringLiteral("settings-update-download")) != nullptr, c.download);
        // The digest is carried, never shown.
        for (QLabel *label : prompt->findChildren<QLabel *>()) EXPECT_FALSE(label->text().contains(QStringLiteral("abc")));
        // The title label has no name to ask for, so all labels are searched for its text.
        bool titled = false;
        for (QLabel *label : prompt->findChildren<QLabel *>()) titled |= label->text() == QStringLiteral("Update available · v2.0");
        EXPECT_TRUE(titled);
        prompt->findChild<QPushButton *>(QStringLiteral("settings-update-close"))->click();
        // The prompt has to be finished before the next case, or the search for the topmost sheet
        // could find the old one.
        ASSERT_TRUE(waitUntil([&] { return *done; }));
    }
    // Showing and closing a prompt opens no link; that takes the download button.
    EXPECT_TRUE(launcher->calls.isEmpty());
}

// Checks the rule for links without any widget: the result says whether something was opened, the
// recorded calls say how.
TEST_F(SettingsAboutPagesTest, DownloadLinksOpenOnlyAsTheyMay) {
    struct Case {
        const char *platform;
        const char *link;
        bool opened;
        QStringList calls;
    };
    // On Linux an https link to an AppImage goes straight out, while an https page tries the
    // in-app view first. Plain http, file, a custom scheme and an empty link are refused. On
    // Android a market link is taken as well, and an .apk goes straight out like the AppImage.
    const std::vector<Case> cases = {
        {"linux", "https://h/a.AppImage", true, {"external https://h/a.AppImage"}},
        {"linux", "https://h/notes.html", true, {"inApp https://h/notes.html", "external https://h/notes.html"}},
        {"linux", "http://h/a.AppImage", false, {}},
        {"linux", "file:///tmp/a.AppImage", false, {}},
        {"macos", "myapp://open", false, {}},
        {"linux", "", false, {}},
        {"android", "market://details?id=x", true, {"external market://details?id=x"}},
        {"android", "https://h/page", true, {"inApp https://h/page", "external https://h/page"}},
        {"android", "https://h/a.apk", true, {"external https://h/a.apk"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + c.link);
        launcher->calls.clear();
        EXPECT_EQ(blockingWait(openReleaseDownloadLink(QString::fromLatin1(c.link), launcher, settingsPlatform(QString::fromLatin1(c.platform)))),
                  c.opened);
        // For a refused link the list must be empty: the launcher is not even asked.
        EXPECT_EQ(launcher->calls, c.calls);
    }
}

} // namespace

namespace {

// The about pages as an author sees them in the dialog, light and night, English and Chinese
// (saved as pictures when INKVALE_SCREENSHOT_DIR is set).
TEST_F(SettingsAboutPagesTest, ThePagesFollowTheThemeAndTheLanguageAndNameTheirControls) {
    withUpdateService();
    backEnd.releases().version = QStringLiteral("9.9.9");
    // The same found version as the back end offers, so the update tile is pictured with news to
    // tell.
    notifier->applyManualResult(SettingsUpdateInfo{QStringLiteral("9.9.9"), {}, {}, {}});
    open(QStringLiteral("/settings/about/about-us"));
    // One pixel colour for each theme and language, used at the end to tell the themes apart.
    QHash<QString, QRgb> cards;
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
        // The router and its host stay the same through all rounds; only the language and the
        // theme change around them.
        blockingWait(LocalizationRuntime::current()->setLocale(language));
        for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
            ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith({.presetId = preset}));
            const QString suffix = preset + QLatin1Char('-') + language;
            for (const char *location : {"/settings/about/about-us", "/settings/about/changelog", "/settings/about/help",
                                         "/settings/about/contact"}) {
                router->go(QString::fromLatin1(location));
                ASSERT_TRUE(waitUntil([&] { return router->currentLocation() == QLatin1String(location) && aboutPage(); }));
                if (QLatin1String(location) == QLatin1String("/settings/about/changelog")) {
                    // The notes come from the back end, so the card is awaited before the history
                    // is unfolded for the picture.
                    ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("settings-changelog-current-card")) != nullptr; }));
                    named<QPushButton>(QStringLiteral("settings-changelog-history-toggle"))->click();
                }
                // Lets the layout settle after the change of page or the unfolding, before the
                // picture is taken.
                QCoreApplication::processEvents();
                // Both sides follow the language in force, so a title left over from the round
                // before would fail.
                EXPECT_EQ(named<QLabel>(QStringLiteral("settings-about-title"))->text(), aboutPage()->_title());
                // "/settings/about/" has 16 characters, so what is left for the file name is the
                // last part, for example about-us.
                const QImage shot = screenshot(host, QStringLiteral("about-") + QString::fromLatin1(location).mid(16) + QLatin1Char('-') + suffix);
                if (QLatin1String(location) == QLatin1String("/settings/about/about-us")) cards.insert(suffix, shot.pixel(40, 200));
                // An empty list means no control on the page was reported; otherwise the failure
                // prints the ones that were.
                EXPECT_EQ(unreachableControls(aboutPage()), QStringList()) << location;
            }
            // Nothing English is left on a Chinese page but the names the Parts keep.
            if (language == QLatin1String("zh")) {
                for (QLabel *label : aboutPage()->findChildren<QLabel *>()) {
                    EXPECT_FALSE(label->text().contains(QStringLiteral("Contact"))) << label->text().toStdString();
                }
            }
            // Started detached, because it ends only with the reject below. Each theme and
            // language gets a prompt of its own.
            auto done = startDetached(showAppUpdateDialog(&host, SettingsUpdateInfo{QStringLiteral("9.9.9"), QStringLiteral("Faster start-up.\nChapters open where you left them."),
                                                                                    QStringLiteral("https://h/a.AppImage"), {}},
                                                          launcher));
            ASSERT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(&host) != nullptr; }));
            windowWithSheets(host, QStringLiteral("about-update-prompt-") + suffix);
            EXPECT_EQ(unreachableControls(AppSheetFrame::topmostIn(&host)), QStringList()) << suffix.toStdString();
            AppSheetFrame::topmostIn(&host)->reject();
            // Waits for the task and not just for the sheet to vanish, so nothing from this round
            // runs on into the next.
            ASSERT_TRUE(waitUntil([&] { return *done; }));
        }
    }
    // The same spot in the same language must differ between the light and the night theme. A
    // picture with unchanged colours would fail here, and so would two missing entries, which both
    // read as 0.
    EXPECT_NE(cards.value(QStringLiteral("warm_paper-en")), cards.value(QStringLiteral("night_voyage-en")));
    // Language and theme are shared by the whole process, so both go back to what other tests
    // expect.
    blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("en")));
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

} // namespace
