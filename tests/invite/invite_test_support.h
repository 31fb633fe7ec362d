#pragma once

#include "app/app_appearance.h"
#include "app/app_background.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_clipboard_service.h"
#include "app/theme_service.h"
#include "fake_back_end.h"
#include "features/invite/data/inkvale_invite_repository.h"
#include "features/invite/domain/invite_api_exception.h"
#include "features/invite/domain/invite_session.h"
#include "manual_clock.h"
#include "test_support.h"

#include <QLabel>
#include <QList>
#include <QObject>
#include <QSize>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace inkvale::test {

class FixedInviteConfig final : public InviteAuthConfig {
public:
    explicit FixedInviteConfig(std::optional<QString> base) : base(std::move(base)) {}
    std::optional<QString> apiBaseUrl() const override { return base; }
    std::optional<QString> base;
};

// The signed-in state the invite code sees, driven by the test; tokens are real ones of the
// fake back end.
class ScriptedInviteSession final : public QObject, public InviteSession {
    Q_OBJECT
public:
    bool isAuthenticated() const override { return token.has_value() && !token->isEmpty() && !restoring; }
    bool isRestoring() const override { return restoring; }
    std::optional<QString> displayName() const override { return std::nullopt; }
    std::optional<QString> posterAvatarUrl() const override { return std::nullopt; }
    std::optional<QString> accessToken() const override { return token; }
    QMetaObject::Connection addListener(QObject *context, std::function<void()> listener) override {
        return connect(this, &ScriptedInviteSession::changed, context, std::move(listener));
    }
    void removeListener(const QMetaObject::Connection &connection) override { disconnect(connection); }

    void signIn(const QString &jwt) {
        restoring = false;
        token = jwt;
        emit changed();
    }
    void signOut() {
        restoring = false;
        token.reset();
        emit changed();
    }
    void setRestoring(bool value) {
        restoring = value;
        emit changed();
    }

    std::optional<QString> token;
    bool restoring = false;

signals:
    void changed();
};

// A clipboard whose text the test sets, counting reads.
class ScriptedClipboard final : public AppClipboardService {
public:
    QCoro::Task<> copyText(QString value) override {
        text = value;
        co_return;
    }
    QCoro::Task<AppClipboardContent> readContent() override {
        ++reads;
        co_return AppClipboardContent{text, std::nullopt};
    }
    std::optional<QString> text;
    int reads = 0;
};

// A task started now and watched by the test.
template <typename T>
std::shared_ptr<detail::TaskRaceState<T>> startTask(QCoro::Task<T> task) {
    auto state = std::make_shared<detail::TaskRaceState<T>>();
    detail::runRace<T>(state, std::move(task));
    return state;
}

// The failure a task raised, as an InviteApiException; fails the test when it raised none.
template <typename T>
std::optional<InviteApiException> inviteFailureOf(QCoro::Task<T> task) {
    try {
        blockingWait(std::move(task));
    } catch (const InviteApiException &error) {
        return error;
    } catch (const std::exception &error) {
        ADD_FAILURE() << "unexpected failure " << describeException(error).toStdString();
        return std::nullopt;
    }
    ADD_FAILURE() << "the call did not fail";
    return std::nullopt;
}

// The fake back end with two accounts (the author and a friend with a code), an INI file as
// the preferences store, and a repository over the real client.
class InviteFixture : public ::testing::Test {
protected:
    void SetUp() override {
        previousPreferences = AppPreferences::shared();
        preferences = std::make_shared<FileAppPreferences>(root.file(QStringLiteral("prefs.ini")));
        AppPreferences::setShared(preferences);
        FakeUser me;
        me.id = QStringLiteral("u-me");
        me.email = QStringLiteral("me@example.org");
        me.nickname = QStringLiteral("Lin");
        backEnd.accounts().addUser(me);
        FakeUser friendUser;
        friendUser.id = QStringLiteral("u-friend-0042");
        friendUser.email = QStringLiteral("friend@example.org");
        friendUser.nickname = QStringLiteral("Mo Yu");
        friendUser.shortId = QStringLiteral("moyu");
        backEnd.accounts().addUser(friendUser);
        backEnd.invites().codes.insert(QStringLiteral("u-me"), QStringLiteral("MEME22"));
        backEnd.invites().codes.insert(QStringLiteral("u-friend-0042"), QStringLiteral("FRND42"));
    }
    void TearDown() override { AppPreferences::setShared(previousPreferences); }

    QString tokenFor(const QString &userId) { return backEnd.accounts().issueTokens(userId).jwt; }
    std::shared_ptr<InkvaleInviteRepository> repository(qint64 timeoutMs = InkvaleInviteRepository::defaultTimeoutMs) {
        return std::make_shared<InkvaleInviteRepository>(std::make_shared<FixedInviteConfig>(backEnd.baseUrl()), clock,
                                                         timeoutMs);
    }
    std::optional<QString> pendingCode() const {
        return preferences->getString(QStringLiteral("invite.personal.pending.v1"));
    }

    TempDataRoot root;
    FakeBackEnd backEnd;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<AppPreferences> preferences;
    std::shared_ptr<AppPreferences> previousPreferences;
};

// The invitation pages in a real router shown in the root background; the theme goes back to
// its defaults after each test.
class InviteRouterFixture : public InviteFixture {
protected:
    void TearDown() override {
        _host.reset();
        _router.reset();
        ThemeService::instance()->apply(AppAppearanceState::defaults());
        InviteFixture::TearDown();
    }

    // Replaces the router with one of `config`'s routes plus a page showing its own address
    // for each (name, path) in `plain`, in a root background of `size`.
    AppRouter &hostRouter(AppRouterConfig config, const QList<std::pair<QString, QString>> &plain, QSize size) {
        for (const auto &[name, path] : plain) {
            config.rootRoutes << AppRouterRoute{name, path, false, [](QWidget *, const AppRouterState &state) {
                                                    return new AppRoutePage(state, new QLabel(state.uri));
                                                }};
        }
        _host.reset();
        _router = std::make_unique<AppRouter>(std::move(config));
        _host = std::make_unique<AppRootBackground>(_router->view());
        _host->resize(size);
        _host->show();
        return *_router;
    }

    std::unique_ptr<AppRouter> _router;
    std::unique_ptr<AppRootBackground> _host;
};

} // namespace inkvale::test
