/*
 * Walks the three account pages through every pairing of two languages and two presets, takes a
 * picture at each stop and checks that the controls have accessible names. In each round the
 * security page also opens its e-mail and delete sheets and cancels both, so the account stays as
 * it was for the next round. The account is prepared once, before the router exists. Language and
 * theme are process-wide, so the test sets them back at its end.
 */
#include "account_pages_fixture.h"
#include "app/app_appearance.h"
#include "app/app_background.h"
#include "app/theme_service.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/user/presentation/legacy_user_card_page.h"
#include "features/user/presentation/user_account_security_page.h"
#include "features/user/presentation/user_profile_page.h"
#include "l10n/localization_runtime.h"

#include <QAbstractButton>
#include <QDir>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The security, profile and card pages as the author sees them, in both themes and languages,
// with their dialogs. With INKVALE_SCREENSHOT_DIR set, the pictures are written there.
class AccountPagesLookTest : public AccountPagesFixture {
protected:
    // A grab of the window leaves out children that are windows of their own, so an open sheet is
    // grabbed separately and painted at its place over the page. The picture is returned whether
    // or not it is also saved.
    QImage look(const QString &name) {
        QImage image = window->grab().toImage();
        if (AppSheetFrame *frame = openFrame()) {
            QPainter painter(&image);
            painter.drawPixmap(frame->mapTo(window, QPoint()), frame->grab());
        }
        const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
        return image;
    }
    // Every control the author can reach has a name for screen readers.
    void expectAccessibleNames(const QString &where) {
        // With a sheet open only the sheet's controls are checked; the page behind it had its turn
        // when it was visited.
        QWidget *scope = openFrame() ? static_cast<QWidget *>(openFrame()) : window;
        for (QWidget *widget : scope->findChildren<QWidget *>()) {
            if (!widget->isVisibleTo(window) || widget->focusPolicy() == Qt::NoFocus) continue;
            if (!qobject_cast<QAbstractButton *>(widget) && !qobject_cast<QLineEdit *>(widget) &&
                !qobject_cast<QPlainTextEdit *>(widget)) {
                continue;
            }
            // A non-fatal check, so one run reports all the controls that lack a name.
            EXPECT_FALSE(widget->accessibleName().isEmpty())
                << where.toStdString() << ": " << widget->objectName().toStdString();
        }
    }

    // Kept by the fixture, so whichever profile page the builder makes works on the same settings
    // object.
    std::shared_ptr<AppSettingsNotifier> settings = std::make_shared<AppSettingsNotifier>();
};

TEST_F(AccountPagesLookTest, ThePagesAndDialogsInEveryThemeAndLanguage) {
    // A reference into the fake back end: writes through it change the account the server answers
    // with. The legacy id and card are in place before the sign-in, the unverified e-mail only
    // after it.
    FakeUser &writer = backEnd.accounts().users[0];
    writer.legacyUserId = 42;
    writer.legacyCard = {{"age", "31"}, {"occupation", "Teacher"}, {"location", "Hangzhou"}, {"genreLabel", "Mystery"}};
    signInWriter();
    // Awaiting verification: the card offers the resend button too.
    writer.emailVerified = false;
    // None of the three names is among the fixture's plain routes, so they are added beside those.
    // Starting at the plain home page means that no page under test is built before a language and
    // preset are chosen.
    router(QStringLiteral("/home"),
           {{QStringLiteral("user-security"), QStringLiteral("/user/security"),
             [this](const AppRouterState &) { return new UserAccountSecurityPage(notifier, {}, true); }},
            {QStringLiteral("user-profile"), QStringLiteral("/user/profile"),
             [this](const AppRouterState &) {
                 UserProfilePage::Services services;
                 services.session = notifier;
                 services.settings = settings;
                 services.desktopSurface = true;
                 return new UserProfilePage(services);
             }},
            {QStringLiteral("user-legacy-card"), QStringLiteral("/user/legacy-card"), [this](const AppRouterState &) {
                 LegacyUserCardPage::Services services;
                 services.session = notifier;
                 services.auth = forwarding;
                 services.desktopSurface = true;
                 return new LegacyUserCardPage(services);
             }}});
    window->resize(560, 860);
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
        // The scope ends with each pass of the loop, but the override set next stays until it is
        // replaced, which is why the end of the test sets it again.
        LocaleScope scope(language);
        AppLanguage::setOverride(QLocale(language == QLatin1String("zh") ? QLocale::Chinese : QLocale::English));
        for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
            ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
                {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
            const QString suffix = language + QLatin1Char('-') + preset;
            for (const char *page : {"security", "profile", "legacy-card"}) {
                _router->go(QStringLiteral("/user/") + QLatin1String(page));
                // The condition never holds, so this is a fixed pause of 300 ms for the page
                // change and the back end's answers.
                waitUntil([] { return false; }, 300);
                EXPECT_FALSE(look(QStringLiteral("account-%1-%2").arg(QLatin1String(page), suffix)).isNull());
                expectAccessibleNames(QLatin1String(page));
            }
            _router->go(QStringLiteral("/user/security"));
            // The clicks below fail at once on a button that is absent or disabled, so the page
            // has to be ready first.
            ASSERT_TRUE(waitUntil([&] { return find<QPushButton>(QStringLiteral("user-security-unbind-phone")) != nullptr; }));
            click(QStringLiteral("user-security-bind-email"));
            ASSERT_TRUE(waitUntil([&] { return openFrame() != nullptr; }));
            // Submitting a malformed address must leave the sheet open, because the picture and
            // the cancel click that follow need it.
            type(QStringLiteral("user-security-email-field"), QStringLiteral("not-an-address"));
            click(QStringLiteral("user-security-dialog-submit"));
            look(QStringLiteral("account-security-bind-email-") + suffix);
            expectAccessibleNames(QStringLiteral("bind e-mail"));
            click(QStringLiteral("user-security-dialog-cancel"));
            // Without this wait openFrame() could still return the old sheet after the next click,
            // and the delete step would look at the wrong one.
            ASSERT_TRUE(waitUntil([&] { return openFrame() == nullptr; }));
            click(QStringLiteral("user-security-delete"));
            ASSERT_TRUE(waitUntil([&] { return openFrame() != nullptr; }));
            look(QStringLiteral("account-security-delete-") + suffix);
            expectAccessibleNames(QStringLiteral("delete"));
            click(QStringLiteral("user-confirm-cancel"));
            ASSERT_TRUE(waitUntil([&] { return openFrame() == nullptr; }));
        }
    }
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    AppLanguage::setOverride(QLocale(QLocale::English));
}

} // namespace
