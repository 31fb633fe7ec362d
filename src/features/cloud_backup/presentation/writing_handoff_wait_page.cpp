/*
 * Takes over a work handed off by a ticket: checks the ticket against the cloud copy and this
 * device, asks before anything is replaced, restores, then opens the handed-off chapter. begin()
 * runs the checks and either stops at a question, which confirmCloud() answers, or goes straight
 * on to the restore both share. Each run takes a generation number and compares it after its
 * awaits, so a new token or another account silently ends an older run. The display is redrawn
 * from a few state members, so they are set before each redraw.
 */
#include "features/cloud_backup/presentation/writing_handoff_wait_page.h"

#include "app/app_background.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/navigation/app_location.h"
#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "features/cloud_backup/application/cloud_backup_coordinator.h"
#include "features/cloud_backup/data/cloud_backup_remote_repository.h"
#include "features/cloud_backup/data/cloud_backup_state_store.h"
#include "features/cloud_backup/presentation/writing_handoff_parts.h"
#include "features/cloud_backup/presentation/writing_handoff_texts.h"
#include "features/story/data/writing_session_store.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/app_exception.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace inkvale {

namespace {

constexpr QLatin1StringView waitPageSource{"cloud_backup"};

QLabel *waitLabel(const QString &text, QWidget *parent) {
    QLabel *label = writingHandoffLabel(text, parent);
    label->setProperty("appText", QStringLiteral("bodyLarge"));
    return label;
}

// `filled` marks the main action of a display; the button that keeps the phone's work is the one
// made without it.
QPushButton *waitButton(const QString &text, const QString &name, bool filled, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("appButton", filled ? QStringLiteral("filled") : QStringLiteral("text"));
    return button;
}

// The key is translated at the throw, and _fail keeps the finished text, not the key.
[[noreturn]] void throwState(const QString &key) { throw StateError(appText(key)); }

// This device holds the handed-off revision: its state names that revision for a copy that
// has not changed since (a device's fingerprint of a work covers its own file names, so a
// restored copy never hashes like the sender's), or the copy hashes like the handed-off one.
bool writingHandoffHoldsRevision(const QString &localHash, const std::optional<CloudBackupWorkState> &state,
                                 const WritingHandoffDestination &destination) {
    // The revision must match before any hash counts; a work with no recorded state is never taken
    // as held, even if its content is equal.
    if (!state || state->revisionToken != destination.revisionToken) return false;
    // Example: the ticket names revision r7 with hash A, and the state records r7 with hash B. A
    // local hash of B counts as held, as does A; a local hash of C means the copy was changed.
    return localHash == destination.contentHash || (state->contentHash && localHash == *state->contentHash);
}

} // namespace

// Builds the fixed frame, a title bar and an empty body, and leaves the body's content to _render.
WritingHandoffWaitPage::WritingHandoffWaitPage(WritingHandoffWaitPageInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("writing-handoff-wait-page"));
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 10, 20, 10);
    _title = new QLabel(bar);
    _title->setObjectName(QStringLiteral("handoff-wait-title"));
    _title->setProperty("appText", QStringLiteral("titleLarge"));
    row->addWidget(_title, 1);
    layout->addWidget(new AppGlassAppBar(bar, this));

    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    _body = new QWidget(this);
    _body->setObjectName(QStringLiteral("handoff-wait-body"));
    _body->setMaximumWidth(440);
    _body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _bodyLayout = new QVBoxLayout(_body);
    _bodyLayout->setContentsMargins(24, 24, 24, 24);
    _bodyLayout->setSpacing(14);
    centre->addWidget(_body, 4);
    centre->addStretch(1);
    // With stretches of 1 above and 2 below, the body sits above the middle: of 300 spare pixels,
    // 100 go above it and 200 below.
    layout->addStretch(1);
    layout->addLayout(centre);
    layout->addStretch(2);

    if (_inputs.session) {
        connect(_inputs.session.get(), &UserSessionController::stateChanged, this, [this] { _onSessionChanged(); });
    }
    connectRetranslate(this, [this] { _retranslate(); });
    // This also draws the first display, so it has to come after _body has its layout.
    _retranslate();
    // The start runs once the page has been shown a first time.
    QTimer::singleShot(0, this, [this] { detachTask(this, begin(), waitPageSource); });
}

WritingHandoffWaitPage::~WritingHandoffWaitPage() = default;

// Points the page at another ticket. The same token changes nothing, so a run under way for it
// goes on.
void WritingHandoffWaitPage::setToken(const QString &token) {
    if (token == _inputs.token) return;
    _inputs.token = token;
    // The older run may be waiting in an await; once its number is out of date it returns at its
    // next check without touching the page.
    _generation.invalidate();
    // A step under way stops where it is; the new token starts afresh.
    _busy = false;
    // With no destination confirmCloud does nothing, so a press on a question still on screen
    // cannot restore the former ticket's work.
    _destination.reset();
    QTimer::singleShot(0, this, [this] { detachTask(this, begin(), waitPageSource); });
}

// A missing session, a missing identity and an empty id all give nullopt, so callers have a single
// case for "nobody".
std::optional<QString> WritingHandoffWaitPage::_accountId() const {
    if (!_inputs.session) return std::nullopt;
    const UserSessionState state = _inputs.session->state();
    if (!state.identity || state.identity->id.isEmpty()) return std::nullopt;
    return state.identity->id;
}

// Handles two cases: the account changes during a run, or someone signs in while the page is
// asking for it. Other changes leave the page alone.
void WritingHandoffWaitPage::_onSessionChanged() {
    const bool authenticated = _inputs.session && _inputs.session->state().isAuthenticated();
    if (_busy && _stepAccount && _accountId() != _stepAccount) {
        // The account changed under a running step: it stops without a word, and the page
        // starts again for whoever is signed in now.
        _generation.invalidate();
        // begin() returns at once while _busy is set, so the flag has to be cleared before the
        // restart.
        _busy = false;
        detachTask(this, begin(), waitPageSource);
        return;
    }
    if (authenticated && _needsSignIn && !_busy) detachTask(this, begin(), waitPageSource);
}

// Runs the checks from the start; also used for retry and after sign-in. A call during a run is
// ignored. It ends in the sign-in display, a question, an error or the restore.
UiTask<> WritingHandoffWaitPage::begin() {
    if (_busy) co_return;
    const quint64 generation = _generation.next();
    // The run works on its own copy, so setToken cannot change the token between two awaits, and
    // the shared services stay alive until the run ends.
    const WritingHandoffWaitPageInputs inputs = _inputs;
    if (!inputs.session || !inputs.session->state().isAuthenticated()) {
        _needsSignIn = true;
        _busy = false;
        _confirmation = Confirmation::none;
        _error.reset();
        _render();
        co_return;
    }
    _busy = true;
    _needsSignIn = false;
    _confirmation = Confirmation::none;
    _error.reset();
    const QString accountId = _accountId().value_or(QString());
    // Recorded before the first await, because _onSessionChanged compares against it to tell
    // whether the account changed during this run.
    _stepAccount = accountId;
    _render();
    try {
        const WritingHandoffDestination destination = co_await inputs.handoff->inspect(inputs.token);
        // Other events run during an await, so the page may have moved on by now; the check comes
        // before the result is stored.
        if (!_isCurrent(generation) || _accountId() != accountId) co_return;
        _destination = destination;

        const std::optional<CloudBackupRemoteWork> cloud = co_await inputs.remote->getWork(destination.workId);
        if (!_isCurrent(generation)) co_return;
        // The ticket describes one exact upload. If it names r7 and the cloud has moved on to r8,
        // the run stops here rather than bring in a different text.
        if (!cloud || cloud->revisionToken != destination.revisionToken || cloud->contentHash != destination.contentHash) {
            throwState(MessageKeys::handoffCloudCopyChanged);
        }
        const std::optional<PlumetWork> local = co_await inputs.workspace->getWork(destination.workId);
        const std::optional<CloudBackupWorkState> state = co_await inputs.states->read(accountId, destination.workId);
        if (!_isCurrent(generation)) co_return;
        // This stays the answer when the work is not on this device, and when the local copy is
        // merely older and unedited.
        Confirmation ask = Confirmation::restoreFromAccount;
        if (local) {
            const QString hash = co_await inputs.coordinator->currentWorkContentHash(destination.workId);
            if (!_isCurrent(generation)) co_return;
            const bool holdsRevision = writingHandoffHoldsRevision(hash, state, destination);
            // An edit means the local hash matches neither the ticket nor the last recorded
            // backup. With ticket r7/B and state r5/A, a local A is just an old copy and asks the
            // milder question, while a local C warns of unsynced edits. Without a recorded hash,
            // any content other than the ticket's counts as edited.
            const bool editedSinceBackup = hash != destination.contentHash &&
                                           (!state || !state->contentHash || hash != *state->contentHash);
            if (holdsRevision) {
                ask = Confirmation::none;
            } else if (editedSinceBackup) {
                ask = Confirmation::unsyncedEdits;
            }
        }
        // Whatever would download or replace the work waits for the author's yes.
        if (ask != Confirmation::none) {
            // The run ends here instead of waiting for the answer. _busy must be cleared, or
            // confirmCloud would refuse the press and _render would go on showing the ring.
            _busy = false;
            _confirmation = ask;
            _render();
            co_return;
        }
        co_await _restoreAndOpen(destination, generation, accountId);
    } catch (...) {
        // An outdated run fails silently; its error must not overwrite the display of the run that
        // followed it.
        if (!_isCurrent(generation)) co_return;
        _fail(std::current_exception());
    }
}

// The author's yes to either question. It needs the destination begin() stored, and it takes a new
// generation because the asking run is over.
UiTask<> WritingHandoffWaitPage::confirmCloud() {
    if (_busy || !_destination) co_return;
    const quint64 generation = _generation.next();
    const std::optional<QString> accountId = _accountId();
    if (!accountId) {
        // Nobody is signed in any more, so begin() decides afresh what to show.
        co_await begin();
        co_return;
    }
    _busy = true;
    _confirmation = Confirmation::none;
    _error.reset();
    _stepAccount = accountId;
    _render();
    // Copied because setToken may reset _destination while the restore is waiting.
    const WritingHandoffDestination destination = *_destination;
    try {
        co_await _restoreAndOpen(destination, generation, *accountId);
    } catch (...) {
        if (!_isCurrent(generation)) co_return;
        _fail(std::current_exception());
    }
}

// The last leg for both callers: restore if needed, verify, save the position, use up the ticket,
// open the editor. Failures are thrown to the caller, which shows them. The arguments are taken by
// value since the coroutine outlives the call expression's temporaries.
UiTask<> WritingHandoffWaitPage::_restoreAndOpen(WritingHandoffDestination destination, quint64 generation,
                                                      QString accountId) {
    const WritingHandoffWaitPageInputs inputs = _inputs;
    const QString workId = destination.workId;
    // Local copy and state are read again here, because any amount of time may have passed while
    // the question was on screen.
    const std::optional<PlumetWork> local = co_await inputs.workspace->getWork(workId);
    const std::optional<CloudBackupWorkState> state = co_await inputs.states->read(accountId, workId);
    std::optional<QString> hash;
    if (local) hash = co_await inputs.coordinator->currentWorkContentHash(workId);
    if (!_isCurrent(generation)) co_return;
    const bool holdsRevision = local && hash && writingHandoffHoldsRevision(*hash, state, destination);
    // A device that already holds the revision skips the download and goes straight to the
    // verification.
    if (!holdsRevision) {
        co_await inputs.coordinator->inspectForRestore(workId);
        if (!_isCurrent(generation)) co_return;
        // useCloud is given just the work's id, not a revision, so the revision is compared first:
        // if the inspection now finds r8 where the ticket says r7, nothing is replaced.
        const std::optional<CloudBackupConflict> conflict = inputs.coordinator->conflictFor(workId);
        if (!conflict || !conflict->remote || conflict->remote->revisionToken != destination.revisionToken) {
            throwState(MessageKeys::handoffCloudCopyUpdated);
        }
        co_await inputs.coordinator->useCloud(workId);
    }
    // The account is compared once more, since the state below is read under accountId and would
    // say nothing about another account's copy.
    if (!_isCurrent(generation) || _accountId() != accountId) co_return;
    // The copy opened must be exactly the handed-off revision, as the state records it now.
    const std::optional<CloudBackupWorkState> restored = co_await inputs.states->read(accountId, workId);
    const QString restoredHash = co_await inputs.coordinator->currentWorkContentHash(workId);
    if (!_isCurrent(generation)) co_return;
    // Throwing here comes before the position is written and the ticket consumed, so an unverified
    // restore leaves both untouched.
    if (!writingHandoffHoldsRevision(restoredHash, restored, destination)) throwState(MessageKeys::handoffRestoreUnverified);
    // This too comes before the ticket is consumed: when the chapter is missing it throws, and the
    // ticket has not been used up.
    co_await _keepHandedOffPosition(inputs, destination);
    if (!_isCurrent(generation)) co_return;
    // The work is restored and verified by now: a ticket the service failed to mark as used
    // only expires on its own, so its failure must not hide the restore from the author.
    try {
        co_await inputs.handoff->consume(inputs.token);
    } catch (...) {
        AppDiagnostics::logFlow(QStringLiteral("handoff"),
                                QStringLiteral("consume failed ") + describeException(std::current_exception()));
    }
    if (!_isCurrent(generation)) co_return;
    // The page stays busy until the editor replaces it.
    _go(QStringLiteral("/library/work/") + AppLocation::encodePathSegment(workId) + QStringLiteral("/chapter/") +
              AppLocation::encodePathSegment(destination.chapterId));
}

// Saves the sender's place as this device's writing session for the work. The chapter is looked up
// first, so no session is written for one the restored work does not contain.
QCoro::Task<> WritingHandoffWaitPage::_keepHandedOffPosition(WritingHandoffWaitPageInputs inputs,
                                                             WritingHandoffDestination destination) {
    const QList<PlumetChapter> chapters = co_await inputs.workspace->listChapters(destination.workId);
    const bool chapterFound =
        std::any_of(chapters.begin(), chapters.end(), [&](const PlumetChapter &c) { return c.id == destination.chapterId; });
    if (!chapterFound) throwState(MessageKeys::handoffChapterMissing);

    const Position position = _positionFrom(destination.anchor);
    WritingSession session;
    session.workId = destination.workId;
    session.chapterId = destination.chapterId;
    session.nodePath = position.nodePath;
    session.cursorOffset = position.cursorOffset;
    session.paragraphAnchor = position.paragraphAnchor;
    // The anchor is read for the cursor and the paragraph, not for scrolling, so the view position
    // starts at the top.
    session.firstVisibleBlock = 0;
    session.firstVisibleAlignment = 0.0;
    session.updatedAt = QDateTime::currentMSecsSinceEpoch();
    co_await WritingSessionStore::write(session);
}

// Reads the anchor leniently: each field stands alone, and a missing or malformed one keeps its
// default while the others are still used. An anchor that is not an object gives the default
// position.
WritingHandoffWaitPage::Position WritingHandoffWaitPage::_positionFrom(const Json &anchor) {
    Position position;
    if (!anchor.is_object()) return position;
    const auto path = anchor.find("nodePath");
    // The path is taken whole or not at all, with at most 32 indexes: [0, 3] is used, while [0,
    // -1] is dropped entirely, as a shortened path would point to another node.
    if (path != anchor.end() && path->is_array() && path->size() <= 32) {
        QList<qint64> indexes;
        bool valid = true;
        for (const Json &index : *path) {
            // is_number_integer is also true for unsigned numbers, so the sign is read only from
            // signed ones.
            if (!index.is_number_integer() || (index.is_number_integer() && !index.is_number_unsigned() && index.get<qint64>() < 0)) {
                valid = false;
                break;
            }
            // Unsigned values may exceed what qint64 holds: 9223372036854775808 is one too many
            // and would turn negative if converted.
            if (index.is_number_unsigned() && index.get<quint64>() > quint64(std::numeric_limits<qint64>::max())) {
                valid = false;
                break;
            }
            indexes << index.get<qint64>();
        }
        if (valid) position.nodePath = indexes;
    }
    const auto offset = anchor.find("cursorOffset");
    // The same limits as for an index: an offset that is negative, fractional or too large for
    // qint64 is ignored.
    if (offset != anchor.end() && offset->is_number_integer()) {
        if (offset->is_number_unsigned()) {
            if (offset->get<quint64>() <= quint64(std::numeric_limits<qint64>::max())) position.cursorOffset = offset->get<qint64>();
        } else if (offset->get<qint64>() >= 0) {
            position.cursorOffset = offset->get<qint64>();
        }
    }
    const auto paragraph = anchor.find("paragraphAnchor");
    if (paragraph != anchor.end() && paragraph->is_string()) position.paragraphAnchor = json::toQString(paragraph->get<std::string>());
    return position;
}

// Ends a run with an error. _busy is cleared before the redraw because _render tests it first and
// would show the ring instead of the message.
void WritingHandoffWaitPage::_fail(std::exception_ptr error) {
    _busy = false;
    _error = writingHandoffFailureText(error);
    _render();
}

// `push` is used for signing in, after which _onSessionChanged starts the run again; the other
// destinations go without it. Without a router nothing happens.
void WritingHandoffWaitPage::_go(const QString &location, bool push) {
    AppRouter *router = AppRouter::of(this);
    if (!router) return;
    if (push) {
        router->push(location);
    } else {
        router->go(location);
    }
}

void WritingHandoffWaitPage::_retranslate() {
    _title->setText(appText(MessageKeys::handoffWaitTitle));
    _render();
}

// Draws exactly one display, picked in the order busy, sign-in, question, message with retry. An
// earlier state hides a later one, so whoever sets a later one must clear those before it.
void WritingHandoffWaitPage::_render() {
    // The keyboard stays on the page when the display under it is replaced.
    const bool focusInside = _body->isAncestorOf(QApplication::focusWidget());
    QVBoxLayout *column = nullptr;
    // The button whose click led here may belong to the old display, so that one is taken out now
    // and deleted later.
    QWidget *display = writingHandoffReplaceDisplay(_body, column);
    if (_busy) {
        display->setObjectName(QStringLiteral("handoff-wait-busy"));
        auto *ring = new SharedProgressRing(36, QColor(), display);
        column->addWidget(ring, 0, Qt::AlignHCenter);
        column->addWidget(waitLabel(appText(MessageKeys::handoffWaitBusy), display));
    } else if (_needsSignIn) {
        display->setObjectName(QStringLiteral("handoff-wait-sign-in"));
        column->addWidget(writingHandoffIcon(QStringLiteral("lock"), display));
        column->addWidget(waitLabel(appText(MessageKeys::handoffWaitSignIn), display));
        auto *signIn = waitButton(appText(MessageKeys::handoffWaitSignInButton), QStringLiteral("handoff-wait-sign-in-button"),
                                  true, display);
        connect(signIn, &QPushButton::clicked, this, [this] { _go(QStringLiteral("/user/login"), true); });
        column->addWidget(signIn, 0, Qt::AlignHCenter);
    } else if (_confirmation != Confirmation::none) {
        display->setObjectName(QStringLiteral("handoff-wait-confirm"));
        column->addWidget(writingHandoffIcon(QStringLiteral("warning"), display));
        QString text;
        if (_confirmation == Confirmation::unsyncedEdits) {
            text = appText(MessageKeys::handoffWaitUnsyncedEdits);
        } else {
            const UserSessionState state = _inputs.session ? _inputs.session->state() : UserSessionState{};
            const QString account = state.identity ? state.identity->displayName : QString();
            text = appText(MessageKeys::handoffWaitRestoreFromAccount, {{QStringLiteral("account"), account}});
        }
        auto *message = waitLabel(text, display);
        message->setObjectName(QStringLiteral("handoff-wait-confirm-text"));
        column->addWidget(message);
        auto *useCloud = waitButton(appText(MessageKeys::handoffWaitUseCloud), QStringLiteral("handoff-confirm-cloud"), true,
                                    display);
        connect(useCloud, &QPushButton::clicked, this, [this] { detachTask(this, confirmCloud(), waitPageSource); });
        column->addWidget(useCloud, 0, Qt::AlignHCenter);
        auto *keep = waitButton(appText(MessageKeys::handoffWaitKeepPhone), QStringLiteral("handoff-keep-phone"), false,
                                display);
        // The phone's work and the ticket stay as they are.
        connect(keep, &QPushButton::clicked, this, [this] { _go(QStringLiteral("/home")); });
        column->addWidget(keep, 0, Qt::AlignHCenter);
    } else {
        display->setObjectName(QStringLiteral("handoff-wait-retry-display"));
        column->addWidget(writingHandoffIcon(QStringLiteral("cloudOff"), display));
        // Without an error this display shows the idle text, still with the retry button.
        auto *message = waitLabel(_error.value_or(appText(MessageKeys::handoffWaitIdle)), display);
        message->setObjectName(QStringLiteral("handoff-wait-message"));
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(message);
        auto *retry = waitButton(appText(MessageKeys::handoffWaitRetry), QStringLiteral("handoff-wait-retry"), true, display);
        connect(retry, &QPushButton::clicked, this, [this] { detachTask(this, begin(), waitPageSource); });
        column->addWidget(retry, 0, Qt::AlignHCenter);
    }
    if (focusInside) {
        // The first button is the main action, as "use cloud" is added before "keep". The busy
        // display has no button, so the page takes the focus itself, which its StrongFocus policy
        // allows.
        if (QPushButton *first = display->findChild<QPushButton *>()) {
            first->setFocus(Qt::OtherFocusReason);
        } else {
            setFocus(Qt::OtherFocusReason);
        }
    }
}

} // namespace inkvale
