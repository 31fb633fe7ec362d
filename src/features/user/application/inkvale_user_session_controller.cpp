/*
 * Holds the author's session state and moves it between restoring, busy, signed in, guest and
 * failed. State changes go through _publish, which also keeps the stored identity snapshot in step
 * and may start the choice of a default avatar. Sign-in, sign-out, restore and token renewal raise
 * a shared generation number, wait for the repository and publish only while that number is
 * unchanged, so a newer operation wins over a slower older one. A failed sign-in or restore falls
 * back to an anonymous guest.
 */
#include "features/user/application/inkvale_user_session_controller.h"

#include "features/social_core/domain/server_error_codes.h"

#include "app/platform/app_tasks.h"
#include "features/social_core/domain/social_json_readers.h"
#include "features/user/domain/default_avatar_picker.h"
#include "features/user/data/desktop_social_sign_in.h"
#include "features/user/data/explicit_sign_out_marker.h"
#include "features/user/data/user_identity_snapshot_store.h"
#include "features/social_core/domain/user_auth_error.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <tuple>
#include <utility>

#include <qcoro/qcorosignal.h>

namespace inkvale {

namespace {
// An absent text reads as empty, so the signature and the avatar checks treat the two alike.
QString sessionOptionalText(const std::optional<QString> &value) { return value.value_or(QString()); }

// Joins the fields whose change makes the snapshot worth rewriting: id "7", name "Ana" and short
// id "x9" without the other two give "7|Ana||x9|". A guest or a missing identity has no signature,
// which makes _syncSnapshot clear the store. A change to another field alone, such as the bio,
// leaves the signature as it was.
std::optional<QString> sessionIdentitySignature(const UserSessionState &state) {
    if (!state.identity || state.identity->kind != UserIdentityKind::authenticated) return std::nullopt;
    const UserIdentity &identity = *state.identity;
    return identity.id + QLatin1Char('|') + identity.displayName + QLatin1Char('|') + sessionOptionalText(identity.avatarUrl) +
           QLatin1Char('|') + sessionOptionalText(identity.shortId) + QLatin1Char('|') +
           sessionOptionalText(identity.inkvaleNumericId);
}

// A session that had a token gives way to another account or another token. Work begun for
// it (a token refresh) must not act on the new one. A state without a token (restoring, a
// guest) has nothing such work could have started for, so leaving it replaces nothing: a
// restore that ran past its bound still stores the token it rotated.
bool sessionReplaced(const UserSessionState &before, const UserSessionState &after) {
    if (!before.jwt || before.jwt->isEmpty()) return false;
    // Status, message and profile texts are left out on purpose of the comparison: account "7"
    // going busy with token "a" replaces nothing, while the same account with token "b" does. The
    // leading flag keeps a missing identity apart from an anonymous one with an empty id.
    const auto key = [](const UserSessionState &state) {
        return std::make_tuple(state.identity.has_value(), state.identity ? state.identity->kind : UserIdentityKind::anonymous,
                               state.identity ? state.identity->id : QString(), state.jwt);
    };
    return key(before) != key(after);
}

// Rethrows the stored exception to learn its type. The pointer must not be null; _signIn gets here
// only after its catch block has filled it.
bool isCancelledSignIn(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const UserAuthError &authError) {
        return authError.code() == QStringLiteral("sign_in_cancelled");
    } catch (...) {
        return false;
    }
}

// Shared by bootstrap, its timer and the restore itself. It is held by shared pointer because the
// restore may finish long after bootstrap has stopped waiting.
struct SessionRestoreRace {
    detail::TaskRaceSignal settled;
    std::optional<UserSessionState> value;
    std::exception_ptr error;
    bool done = false;
    bool timedOut = false;
};

// Bootstrap starts this without awaiting it, so it takes shared ownership of what it touches and
// stores any exception in the race instead of letting it escape.
QCoro::Task<> runSessionRestore(std::shared_ptr<SessionRestoreRace> race, std::shared_ptr<UserAuthRepository> repository,
                                UserSessionAttempt attempt) {
    try {
        race->value = co_await repository->restoreSession(std::move(attempt));
    } catch (...) {
        race->error = std::current_exception();
    }
    // Set before the signal, because bootstrap resumes on the signal and tells a finished restore
    // from a timeout by this flag.
    race->done = true;
    emit race->settled.finished();
}
} // namespace

InkvaleUserSessionController::InkvaleUserSessionController(
    std::optional<UserIdentity> initialIdentity, std::shared_ptr<UserAuthFeatureConfig> config,
    std::shared_ptr<SharedPreferencesUserIdentitySnapshotStore> snapshotStore,
    std::shared_ptr<UserAuthRepository> repository, std::shared_ptr<ExplicitSignOutMarker> signOutMarker,
    InkvaleUserSessionControllerOptions options)
    : _state{UserSessionStatus::bootstrapping, std::move(initialIdentity), std::nullopt, std::nullopt},
      _config(std::move(config)),
      _snapshotStore(std::move(snapshotStore)),
      _repository(std::move(repository)),
      _signOutMarker(std::move(signOutMarker)),
      _options(std::move(options)) {
    // The default factory hands out a new generator on each call, seeded from the global one. A
    // caller can supply its own factory to make the avatar choice repeatable.
    if (!_options.random) {
        _options.random = [] { return std::make_unique<QRandomGenerator>(QRandomGenerator::global()->generate()); };
    }
}

InkvaleUserSessionController::~InkvaleUserSessionController() = default;

bool InkvaleUserSessionController::isAnonymousGuest() const {
    return _state.identity && _state.identity->kind == UserIdentityKind::anonymous;
}

// Publishing -------------------------------------------------------------------------------

void InkvaleUserSessionController::_publish(UserSessionState next) {
    // The old and new states are compared before the old one is overwritten. The state and the
    // snapshot are in place before the signal, so listeners read the new session. The avatar check
    // comes last because it works from the state just stored.
    if (sessionReplaced(_state, next)) ++_generation;
    _state = std::move(next);
    _syncSnapshot(_state);
    emit stateChanged();
    _considerDefaultAvatar();
}

void InkvaleUserSessionController::_syncSnapshot(const UserSessionState &next) {
    const std::optional<QString> signature = sessionIdentitySignature(next);
    // The first publication gets past this check whatever its signature. Otherwise a first guest
    // state could look unchanged, and the snapshot of an earlier account would stay in the store.
    if (_snapshotSynced && signature == _lastIdentitySignature) return;
    _snapshotSynced = true;
    _lastIdentitySignature = signature;
    if (signature) {
        _snapshotStore->write(*next.identity);
    } else {
        _snapshotStore->clear();
    }
}

// Makes running operations stale and returns the number the new one compares after its awaits. The
// browser wait is taken out of the field before it is cancelled, so a later call cannot cancel it
// a second time.
quint64 InkvaleUserSessionController::_beginSessionOperation() {
    // Raised first: the abandoned browser sign-in then finds itself stale and publishes nothing.
    const quint64 generation = ++_generation;
    if (const std::shared_ptr<DesktopSignInCancellation> waiting = std::exchange(_browserSignIn, nullptr)) waiting->cancel();
    return generation;
}

// Gives the repository a way to ask whether its work is still wanted. An attempt made at
// generation 4 answers no once a sign-out has raised it to 5, and also when the controller has
// been destroyed, which the guarded pointer detects.
UserSessionAttempt InkvaleUserSessionController::_attempt(quint64 generation) {
    return UserSessionAttempt([self = QPointer<InkvaleUserSessionController>(this), generation] {
        return self && self->_generation == generation;
    });
}

// Callers take their generation before this publication, so the copy has to carry identity and
// token over. If either changed, _publish would raise the generation and the operation would find
// itself stale.
void InkvaleUserSessionController::_setBusy() { _publish(_state.copyWith(UserSessionStatus::busy, std::nullopt, true)); }

UserSessionState InkvaleUserSessionController::_failureState(std::exception_ptr error) const {
    return UserSessionState{UserSessionStatus::failure, _state.identity, _state.jwt, normalizeErrorMessage(error)};
}

QString InkvaleUserSessionController::normalizeErrorMessage(std::exception_ptr error) {
    // Without a server the author reads only that, not the exception's name and code.
    try {
        // The rethrow needs a non-null pointer, so a null error skips it. Other exceptions, and
        // other codes, pass through the catch blocks to the general text below.
        if (error) std::rethrow_exception(error);
    } catch (const AppException &failure) {
        if (failure.code() == ServerErrorCodes::backendNotConfigured) return ServerErrorCodes::backendNotConfiguredMessage();
    } catch (...) {
    }
    QString text = describeException(error);
    // "Bad state: no account" is shown as "no account"; the prefix is removed only at the start of
    // the text.
    static const QString prefix = QStringLiteral("Bad state: ");
    if (text.startsWith(prefix)) text = text.mid(prefix.size());
    return text;
}

QCoro::Task<> InkvaleUserSessionController::_fallBackToGuest(QString message) {
    // Read here rather than passed in, so callers must raise the generation before calling. A
    // sign-in begun while the guest is being fetched then keeps its own state.
    const quint64 generation = _generation;
    const UserSessionState guest = co_await _repository->signInAnonymously();
    if (generation != _generation) co_return;
    _publish(guest.copyWith(guest.status, message));
}

// Used when the restore ran out of time: the author gets no message. If the guest sign-in fails as
// well, the session ends as a failure without identity, token or text.
QCoro::Task<> InkvaleUserSessionController::_fallBackToGuestSilently() {
    const quint64 generation = _generation;
    std::optional<UserSessionState> guest;
    try {
        guest = co_await _repository->signInAnonymously();
    } catch (...) {
    }
    if (generation != _generation) co_return;
    _publish(guest ? *guest : UserSessionState{UserSessionStatus::failure, std::nullopt, std::nullopt, std::nullopt});
}

// Default avatar ---------------------------------------------------------------------------

void InkvaleUserSessionController::_considerDefaultAvatar() {
    if (_defaultAvatarAttempted || !_state.isAuthenticated()) return;
    // The profile update needs a token and sends the name along with the picture, so an account
    // lacking either waits for a later publication.
    if (TextRules::isBlank(sessionOptionalText(_state.jwt)) || TextRules::isBlank(_state.identity->displayName)) return;
    if (!TextRules::trim(sessionOptionalText(_state.identity->avatarUrl)).isEmpty()) return;
    // Set before the task starts, because its result goes through _publish and comes back here. An
    // account still without a picture would otherwise start another round.
    _defaultAvatarAttempted = true;
    detachTask(_assignDefaultAvatar(_state, _generation), QStringLiteral("default avatar"));
}

QCoro::Task<> InkvaleUserSessionController::_assignDefaultAvatar(UserSessionState trigger, quint64 generation) {
    // The task runs detached and may outlive the controller. The guarded pointer notices that
    // after each wait, and the local repository pointer lets the loaders work without the
    // controller.
    QPointer<InkvaleUserSessionController> self(this);
    const std::shared_ptr<UserAuthRepository> repository = _repository;
    const std::unique_ptr<QRandomGenerator> random = _options.random();
    try {
        const AvatarCategoryLoader categories = [repository] { return repository->listAvatarCategories(); };
        // A coroutine lambda reads its captures from the lambda object, which must therefore live
        // until the picker has finished; as a local of this coroutine it does.
        const AvatarItemLoader items = [repository](qint64 categoryId) -> QCoro::Task<QList<OnlineAvatarItem>> {
            const OnlineAvatarPage page = co_await repository->listAvatarsByCategory(categoryId, 0, 50);
            co_return page.items;
        };
        const std::optional<QString> url = co_await pickDefaultAvatarUrlPaged(categories, items, random.get());
        if (!url || !self) co_return;
        UserProfileChanges changes;
        changes.avatarUrl = *url;
        changes.displayName = TextRules::trim(trigger.identity->displayName);
        const UserSessionState updated = co_await repository->updateProfile(trigger, changes);
        // A sign-out or another account since the request began owns the session now.
        if (!self || generation != _generation) co_return;
        _publish(updated);
    } catch (...) {
        // Best effort: the account simply keeps no avatar.
    }
}

// Restore ----------------------------------------------------------------------------------

bool InkvaleUserSessionController::startBackgroundRestore() {
    // Only the first call starts a restore and returns true; later ones return false and leave the
    // running or finished one alone.
    if (_restoreStarted) return false;
    _restoreStarted = true;
    detachTask(bootstrap(), QStringLiteral("session restore"));
    return true;
}

QCoro::Task<> InkvaleUserSessionController::bootstrap() {
    QPointer<InkvaleUserSessionController> self(this);
    std::optional<UserIdentity> kept;
    // A known account stays visible while the restore runs, but without a token. A guest identity
    // is not carried over.
    if (_state.identity && _state.identity->kind == UserIdentityKind::authenticated) kept = _state.identity;
    _explicitlySignedOut = _signOutMarker->isMarked();
    _beginSessionOperation();
    _publish(UserSessionState{UserSessionStatus::bootstrapping, kept, std::nullopt, std::nullopt});
    // After the publication, which raises the generation itself when it drops a token.
    const quint64 generation = _generation;

    const auto race = std::make_shared<SessionRestoreRace>();
    // The task begins at once and is not awaited, so that the wait below can be bounded by the
    // timer.
    runSessionRestore(race, _repository, _attempt(generation));
    // A restore that completed without suspending has already sent its signal. Waiting for it now
    // would last until the timer fired, so the wait is skipped.
    if (!race->done) {
        // The restore is abandoned, not stopped: a refresh token it rotates stays stored.
        const std::unique_ptr<AppTimerHandle> bound = _options.clock->schedule(_options.restoreTimeoutMs, [race] {
            race->timedOut = true;
            emit race->settled.finished();
        });
        co_await qCoro(&race->settled, &detail::TaskRaceSignal::finished);
    }
    if (!self || generation != _generation) co_return;
    // There are three outcomes. A value is published as the session. Without a value, an unset
    // done flag means the time ran out and leads to a silent guest, while a set flag means the
    // restore threw and the guest carries its message.
    if (race->value) {
        _publish(*race->value);
    } else if (!race->done) {
        co_await _fallBackToGuestSilently();
    } else {
        co_await _fallBackToGuest(normalizeErrorMessage(race->error));
    }
}

// Sign-in ----------------------------------------------------------------------------------

QCoro::Task<bool> InkvaleUserSessionController::_signIn(const SessionStateCall &call) {
    const quint64 generation = _beginSessionOperation();
    // Copied before the busy state replaces it, so that a cancelled sign-in can put it back.
    const UserSessionState before = _state;
    _setBusy();
    std::optional<UserSessionState> next;
    std::exception_ptr failure;
    try {
        next = co_await call(_attempt(generation));
    } catch (...) {
        failure = std::current_exception();
    }
    // A newer sign-in or a sign-out started meanwhile and owns the session.
    if (generation != _generation) co_return false;
    if (next) {
        _publish(*next);
        co_return true;
    }
    if (isCancelledSignIn(failure)) {
        // The author changed their mind: nothing failed, the session stays what it was.
        _publish(before.copyWith(before.status, std::nullopt, true));
        co_return false;
    }
    // Any other error gives up the earlier session too and leaves a guest with the message.
    co_await _fallBackToGuest(normalizeErrorMessage(failure));
    co_return false;
}

QCoro::Task<bool> InkvaleUserSessionController::signInWithPassword(QString email, QString password) {
    // The texts are captured by value, because the call runs inside _signIn and the repository's
    // work may last across several waits.
    const SessionStateCall call = [=, this](UserSessionAttempt attempt) {
        return _repository->signInWithPassword(email, password, std::move(attempt));
    };
    co_return co_await _signIn(call);
}

QCoro::Task<bool> InkvaleUserSessionController::signInWithPhone(QString phone, QString code) {
    const SessionStateCall call = [=, this](UserSessionAttempt attempt) {
        return _repository->signInWithPhone(phone, code, std::move(attempt));
    };
    co_return co_await _signIn(call);
}

QCoro::Task<bool> InkvaleUserSessionController::signInWithQQ() {
    // This repository call takes no attempt, so staleness is noticed only afterwards, when _signIn
    // compares generations and discards the result. The Huawei and Apple sign-ins work the same
    // way.
    const SessionStateCall call = [this](UserSessionAttempt) { return _repository->signInWithQQ(); };
    co_return co_await _signIn(call);
}

// The field and the repository share one cancellation object. That lets cancelDesktopSocialSignIn,
// or the next session operation, end the wait for the browser from outside.
QCoro::Task<bool> InkvaleUserSessionController::signInWithDesktopSocial(QString provider) {
    const SessionStateCall call = [=, this](UserSessionAttempt attempt) {
        // Made after _signIn ended any earlier browser wait, so this one is not cancelled with it.
        _browserSignIn = std::make_shared<DesktopSignInCancellation>();
        return _repository->signInWithDesktopSocial(provider, _browserSignIn, std::move(attempt));
    };
    const bool signedIn = co_await _signIn(call);
    co_return signedIn;
}

// Leaves the generation alone, unlike _beginSessionOperation. The waiting _signIn therefore stays
// current, and when the repository answers with "sign_in_cancelled" it restores the session from
// before.
void InkvaleUserSessionController::cancelDesktopSocialSignIn() {
    if (const std::shared_ptr<DesktopSignInCancellation> waiting = std::exchange(_browserSignIn, nullptr)) waiting->cancel();
}

QCoro::Task<bool> InkvaleUserSessionController::signInWithHuawei() {
    const SessionStateCall call = [this](UserSessionAttempt) { return _repository->signInWithHuawei(); };
    co_return co_await _signIn(call);
}

QCoro::Task<bool> InkvaleUserSessionController::signInWithApple() {
    const SessionStateCall call = [this](UserSessionAttempt) { return _repository->signInWithApple(); };
    co_return co_await _signIn(call);
}

QCoro::Task<bool> InkvaleUserSessionController::signInWithGoogle(UserAuthPageOpener opener) {
    const SessionStateCall call = [=, this](UserSessionAttempt attempt) {
        return _repository->signInWithGoogle(opener, std::move(attempt));
    };
    co_return co_await _signIn(call);
}

QCoro::Task<bool> InkvaleUserSessionController::signInWithWechat(UserAuthPageOpener opener) {
    const SessionStateCall call = [=, this](UserSessionAttempt attempt) {
        return _repository->signInWithWechat(opener, std::move(attempt));
    };
    co_return co_await _signIn(call);
}

QCoro::Task<bool> InkvaleUserSessionController::signInWithLegacyDavOdure(QString email, QString password) {
    const SessionStateCall call = [=, this](UserSessionAttempt attempt) {
        return _repository->upgradeFromLegacyDavOdure(email, password, std::move(attempt));
    };
    co_return co_await _signIn(call);
}

QCoro::Task<bool> InkvaleUserSessionController::signInWithLegacyDavOdureQQ() {
    const std::shared_ptr<UserAuthRepository> repository = _repository;
    // This lambda is itself a coroutine and reads its captured repository across two awaits. That
    // holds because the lambda object stays in this frame until _signIn has finished. The first
    // step only obtains the proof; the attempt goes to the second, which yields the session.
    const SessionStateCall call = [repository](UserSessionAttempt attempt) -> QCoro::Task<UserSessionState> {
        const LegacyDavOdureSocialProof proof = co_await repository->authorizeLegacyDavOdureQQ();
        co_return co_await repository->upgradeFromLegacyDavOdureSocial(proof.accessToken, QStringLiteral("qq"),
                                                                       proof.openid, std::move(attempt));
    };
    co_return co_await _signIn(call);
}

QCoro::Task<bool> InkvaleUserSessionController::signInWithLegacyDavOdureWechat() {
    const std::shared_ptr<UserAuthRepository> repository = _repository;
    // As with QQ, authorisation comes first, but here it yields a single code in place of a token
    // and an open id.
    const SessionStateCall call = [repository](UserSessionAttempt attempt) -> QCoro::Task<UserSessionState> {
        const QString code = co_await repository->authorizeLegacyDavOdureWechat();
        co_return co_await repository->upgradeFromLegacyDavOdureWechatCode(code, std::move(attempt));
    };
    co_return co_await _signIn(call);
}

// Token refresh and sign-out ---------------------------------------------------------------

UserIdentity InkvaleUserSessionController::identityFromRefreshUser(const Json &user, const QString &fallbackDisplayName) {
    using socialjson::readText;
    UserIdentity identity;
    identity.kind = UserIdentityKind::authenticated;
    identity.id = readText(user, "id").value_or(QString());
    identity.email = readText(user, "email");
    identity.phone = readText(user, "phone");
    identity.avatarUrl = readText(user, "avatarUrl");
    identity.shortId = readText(user, "shortId");
    identity.inkvaleNumericId = readText(user, "inkvaleNumericId");
    identity.bio = readText(user, "bio");
    const auto cash = user.find("cashWalletEligible");
    // Only a JSON true counts; a missing field, a number or the text "true" gives false.
    identity.cashWalletEligible = cash != user.end() && cash->is_boolean() && cash->get<bool>();
    // The name comes from the nickname, else from the email up to its first "@", so "ana@host"
    // gives "ana", else from the configured fallback.
    if (const auto nickname = readText(user, "nickname")) {
        identity.displayName = *nickname;
    } else if (identity.email && identity.email->contains(QLatin1Char('@'))) {
        identity.displayName = identity.email->left(identity.email->indexOf(QLatin1Char('@')));
    } else {
        identity.displayName = fallbackDisplayName;
    }
    return identity;
}

void InkvaleUserSessionController::applyTokenRefresh(const QString &jwt, const Json &user) {
    // Raised here because _publish does so only when the old state had a token. When a token is
    // replaced the number goes up twice, which does no harm: it is only ever compared for
    // equality.
    ++_generation;
    _publish(UserSessionState{UserSessionStatus::authenticated,
                              identityFromRefreshUser(user, _config->signedInDisplayNameFallback), jwt, std::nullopt});
}

QCoro::Task<> InkvaleUserSessionController::expireSession() {
    // Comes before the fallback, which reads the generation for itself; work begun for the expired
    // session is stale from here on.
    ++_generation;
    co_await _fallBackToGuest(appText(QString(MessageKeys::authSessionExpired)));
}

QCoro::Task<std::optional<QString>> InkvaleUserSessionController::renewRefusedToken(QString refusedToken) {
    // A refusal of a token this session no longer holds (renewed or signed out meanwhile)
    // changes nothing; the current token, if any, is the answer.
    if (!_state.isAuthenticated() || _state.jwt != refusedToken) {
        const std::optional<QString> current = _state.isAuthenticated() ? _state.jwt : std::nullopt;
        co_return current;
    }
    QPointer<InkvaleUserSessionController> self(this);
    // The renewal supersedes other running operations, and its attempt lets the repository see
    // when it is superseded in turn.
    const quint64 generation = ++_generation;
    std::optional<UserSessionState> renewed;
    try {
        renewed = co_await _repository->restoreSession(_attempt(generation));
    } catch (...) {
    }
    if (!self || generation != _generation) co_return std::nullopt;
    // Getting the refused token back counts as a failed renewal, since the server has already
    // turned it down. With "a" refused, a renewed "b" is published and returned, while another
    // "a", a guest or an exception expires the session.
    if (renewed && renewed->isAuthenticated() && renewed->jwt != refusedToken) {
        _publish(*renewed);
        const std::optional<QString> token = _state.jwt;
        co_return token;
    }
    co_await expireSession();
    co_return std::nullopt;
}

QCoro::Task<> InkvaleUserSessionController::signOut() {
    _explicitlySignedOut = true;
    // Marked before the first wait, so a bootstrap after an interrupted sign-out still finds the
    // mark.
    _signOutMarker->mark();
    const quint64 generation = _beginSessionOperation();
    _setBusy();
    std::exception_ptr logoutFailure;
    try {
        co_await _repository->signOut();
    } catch (...) {
        // Kept for the end, so that a failed logout does not stop the change to a guest.
        logoutFailure = std::current_exception();
    }
    std::optional<UserSessionState> guest;
    QString guestFailure;
    try {
        guest = co_await _repository->signInAnonymously();
    } catch (...) {
        guestFailure = describeException(std::current_exception());
    }
    // A sign-in begun during the waits owns the session by now, and the guest is then dropped.
    if (generation == _generation) {
        _publish(guest ? *guest : UserSessionState{UserSessionStatus::failure, std::nullopt, std::nullopt, guestFailure});
    }
    // Thrown only after the guest or failure state is published, so the caller learns of the
    // failed logout while the session here has already moved on.
    if (logoutFailure) std::rethrow_exception(logoutFailure);
}

} // namespace inkvale
