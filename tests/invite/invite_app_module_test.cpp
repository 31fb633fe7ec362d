/*
 * Boots the library, user and invite modules together and drives them by location, checking which
 * page appears, where guests are sent and how the invite session follows the account session. The
 * fixture keeps the runtime and a window that hosts the router's view. The account session starts
 * unresolved, so the tests start the background restore and wait for it before they judge guest
 * behaviour. The last test asks the invite module for its settings section directly, with no
 * runtime.
 */
#include "app/modular/app_registry.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_share_service.h"
#include "features/invite/application/invite_first_launch.h"
#include "features/invite/application/pending_personal_invite_binder.h"
#include "features/invite/data/invite_repository.h"
#include "features/invite/domain/invite_session.h"
#include "features/invite/invite_app_module.h"
#include "features/invite/presentation/invite_entry_page.h"
#include "features/invite/presentation/invite_share_page.h"
#include "features/library/library_app_module.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/user/user_app_module.h"
#include "l10n/app_localizations.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The library, user and invite modules as the application starts them, without a server.
class InviteModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppRegistry modules({std::make_shared<LibraryAppModule>(), std::make_shared<UserAppModule>(),
                             std::make_shared<InviteAppModule>()},
                            QStringLiteral("library"));
        // Set before bootstrap, which has to accept the registry in this state.
        modules.allowEmptyShellBranches = true;
        // The registry is local and ends with SetUp; the tests hold on to the runtime only.
        runtime = blockingWait(modules.bootstrap());
        window.resize(900, 700);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(runtime->router()->view());
        window.show();
    }
    // The window closes first, so the router's view is no longer shown while the runtime is
    // disposed of.
    void TearDown() override {
        window.close();
        blockingWait(runtime->dispose());
    }

    AppRouter &router() { return *runtime->router(); }
    // Navigates, lets pending events run and returns the page as the wanted type. The routed
    // widget may be that page itself or a wrapper around it, so its descendants are searched too.
    // The result is null when no page is shown or none matches, and callers must assert it before
    // use.
    template <typename Page>
    Page *open(const QString &location) {
        router().go(location);
        QCoreApplication::processEvents();
        QWidget *page = router().currentPage();
        if (!page) return nullptr;
        if (auto *typed = qobject_cast<Page *>(page)) return typed;
        return page->findChild<Page *>();
    }

    // Root and locale are declared before the runtime, so they exist before it and are destroyed
    // after it.
    test::TempDataRoot root;
    test::LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<AppRuntime> runtime;
    QWidget window;
};

TEST_F(InviteModuleTest, TheInviteSessionFollowsTheAccountSessionAndTheBinderListens) {
    AppServiceRegistry &services = runtime->services();
    ASSERT_TRUE(services.contains<InviteRepository>());
    ASSERT_TRUE(services.contains<PendingPersonalInviteBinder>());
    ASSERT_TRUE(services.contains<InviteFirstLaunchFactory>());
    const auto session = services.get<InviteSession>();
    const auto controller = services.get<UserSessionController>();

    // Until the restore is started, the session is neither signed in nor known to be a guest;
    // "restoring" tells the two apart.
    EXPECT_TRUE(session->isRestoring());
    EXPECT_FALSE(session->isAuthenticated());
    int heard = 0;
    QObject context;
    // Counts notifications. How many there are is left open, so the check below only asks for at
    // least one.
    session->addListener(&context, [&heard] { ++heard; });

    controller->startBackgroundRestore();
    // The restore is started on the account controller alone; seeing the end of it on the invite
    // session proves that the two are linked.
    ASSERT_TRUE(test::waitUntil([&] { return !session->isRestoring(); }));
    EXPECT_GT(heard, 0);
    EXPECT_FALSE(session->isAuthenticated());
    EXPECT_FALSE(services.get<PendingPersonalInviteBinder>()->isBinding());
}

TEST_F(InviteModuleTest, EachAddressBuildsItsPageOrSendsAGuestToSignIn) {
    const auto controller = runtime->services().get<UserSessionController>();
    controller->startBackgroundRestore();
    // Redirects depend on the sign-in state, so no location is opened before that state is
    // settled.
    ASSERT_TRUE(test::waitUntil([&] { return controller->state().status != UserSessionStatus::bootstrapping; }));

    // Guests are sent to sign-in with the whole address as one component.
    router().go(QStringLiteral("/invite"));
    EXPECT_EQ(router().currentLocation(), QStringLiteral("/login?from=%2Finvite"));
    router().go(QStringLiteral("/invite/relations?page=2"));
    // The question mark and equals sign are encoded as %3F and %3D. Left raw, they would make the
    // page number hard to tell from the parameters of the sign-in address itself.
    EXPECT_EQ(router().currentLocation(), QStringLiteral("/login?from=%2Finvite%2Frelations%3Fpage%3D2"));

    InviteSharePage *share =
        open<InviteSharePage>(QStringLiteral("/invite/share?communityId=c%2F7&communityInviteCode=CMTY88&communityName=%E5%86%99"));
    ASSERT_TRUE(share);
    EXPECT_EQ(router().currentState().name, QStringLiteral("invite-share"));
    EXPECT_TRUE(share->_isCommunityMode());
    // The id arrives as "c%2F7", is decoded to "c/7" and has to be encoded again, or the slash
    // would add a segment to the path.
    EXPECT_EQ(share->_targetPath(), QStringLiteral("/community/c%2F7"));
    EXPECT_TRUE(share->findChild<QWidget *>(QStringLiteral("invite-share-guest-card")));

    EntitySharePage *entity = open<EntitySharePage>(QStringLiteral("/share/entity"));
    ASSERT_TRUE(entity);
    EXPECT_EQ(router().currentState().name, QStringLiteral("entity-share"));
    // The name is built from the path and the community id with a dash before each; both are empty
    // here, which leaves the two dashes at the end.
    EXPECT_EQ(entity->page()->objectName(), QStringLiteral("unified-share--"));
    EXPECT_FALSE(entity->page()->isUnsupported()) << "no path shares the application";
    // A hand-made location with a path the page cannot link to shows so, and nothing throws.
    entity = open<EntitySharePage>(QStringLiteral("/share/entity?path=%2F%2Fevil.example%2Fcommunity%2F7&communityId=c9"));
    ASSERT_TRUE(entity);
    // The decoded path starts with two slashes. In a URL reference that introduces a host name, so
    // it is not a path inside the application.
    EXPECT_TRUE(entity->page()->isUnsupported());
    EXPECT_EQ(entity->page()->objectName(), QStringLiteral("unified-share-//evil.example/community/7-c9"));
    EXPECT_TRUE(entity->findChild<QWidget *>(QStringLiteral("invite-share-unsupported")));

    // Unlike "/invite", the entry page opens for a guest, with or without a code.
    for (const QString &location : {QStringLiteral("/invite/entry?invite=ABCDEF"), QStringLiteral("/invite/entry")}) {
        SCOPED_TRACE(location.toStdString());
        EXPECT_TRUE(open<InviteEntryPage>(location));
        EXPECT_EQ(router().currentState().name, QStringLiteral("invite-entry"));
    }
}

TEST(InviteAppModuleTest, TheInviteSectionPointsAtTheInviteCenter) {
    // The locale is set before the localizations are looked up, so the expected texts and the
    // built ones use the same language.
    test::LocaleScope locale{QStringLiteral("zh")};
    AppServiceRegistry registry;
    const QList<AppSettingsContribution> sections = InviteAppModule().buildSettingsContributions(registry);
    ASSERT_EQ(sections.size(), 1);
    const AppSettingsContribution &section = sections.first();
    EXPECT_EQ(section.id, QStringLiteral("invite.section"));
    EXPECT_EQ(section.group, AppSettingsGroup::modules);
    EXPECT_EQ(section.order, 90);
    const AppLocalizations l10n = *AppLocalizations::of();
    // Titles are builders rather than fixed strings, so the text can follow the language in use
    // when it is shown.
    EXPECT_EQ(section.titleBuilder(l10n), l10n.inviteSettingsSection());
    ASSERT_EQ(section.items.size(), 1);
    EXPECT_EQ(section.items.first().id, QStringLiteral("invite.center"));
    // The item refers to the route by name, not by path, so the two names have to stay in step.
    EXPECT_EQ(section.items.first().routeName, QStringLiteral("invite-center"));
    EXPECT_EQ(section.items.first().subtitleBuilder(l10n), l10n.inviteSettingsDescription());
}

} // namespace
