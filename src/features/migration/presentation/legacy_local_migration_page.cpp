/*
 * Draws the local migration flow as one card per stage and turns clicks into coordinator calls.
 * The coordinator owns the progress; the page holds a copy of its state in `_flow` and the user's
 * tick in `_acknowledged`. A click starts prepare(), importConfirmed() or cancel(), the
 * coordinator emits a new state, _handleFlowState() stores it, and _render() rebuilds the cards
 * from it. The three actions leave the cards alone, so the screen follows what the coordinator
 * emits. An import needs a session id and a plan fingerprint from a prepared state, plus a tick
 * given after that state arrived.
 */
#include "features/migration/presentation/legacy_local_migration_page.h"

#include "app/app_theme_tokens.h"
#include "app/navigation/app_router.h"
#include "app/theme_service.h"
#include "features/migration/presentation/legacy_migration_page_parts.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Built on the first call and kept for the rest of the run, so the returned reference stays valid
// in detached tasks.
const QString &localMigrationSource() {
    static const QString source = QStringLiteral("migration.local");
    return source;
}

// An absent text and an empty one count the same. After a true result the optional may be
// dereferenced.
bool localFlowHas(const std::optional<QString> &text) { return text && !text->isEmpty(); }

// A boxed line with an icon; an error notice takes the theme's error colour.
QWidget *localMigrationNotice(const QString &text, const QString &icon, bool error, const QString &objectName) {
    auto *box = new QFrame;
    box->setObjectName(objectName);
    const SharedSchemeColors colors = SharedSchemeColors::current();
    // An error notice takes the theme's error colour when a ThemeService exists and otherwise
    // stays on the primary colour. The fixed colour below steps in for either kind of notice, but
    // only if the chosen one is invalid.
    QColor tone = colors.primary;
    if (error && ThemeService::instance()) tone = ThemeService::instance()->theme().scheme.error;
    if (!tone.isValid()) tone = QColor(0xB3, 0x26, 0x1E);
    // The rule selects the box by its object name because QLabel is itself a QFrame: a bare QFrame
    // rule would also draw a border round the icon and the text. An error gets a faint fill (0.10)
    // of its own tone with a strong border (0.55); other notices get a fuller container fill
    // (0.45) with a light border (0.25).
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; border: 1px solid %3; border-radius: 10px; }")
                           .arg(objectName, AppColors::css(AppColors::atAlpha(error ? tone : colors.primaryContainer, error ? 0.10 : 0.45)),
                                AppColors::css(AppColors::atAlpha(tone, error ? 0.55 : 0.25))));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto *glyph = new QLabel(box);
    glyph->setPixmap(sharedLineIcon(icon, tone, 20).pixmap(20, 20));
    glyph->setAlignment(Qt::AlignTop);
    row->addWidget(glyph, 0, Qt::AlignTop);
    QLabel *label = legacyMigrationLabel(text);
    if (error) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, tone);
        label->setPalette(palette);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(tone)));
    }
    row->addWidget(label, 1);
    return box;
}

// Plain digits without group separators, whatever the language: 12345 gives "12345".
QString localCount(qint64 value) { return QString::number(value); }

} // namespace

// Joins the relative path and the display name, leaving out a part that is absent or empty after
// trimming, so no stray slash appears. "backups/a" and "b.zip" give "backups/a/b.zip", a missing
// path gives "b.zip", and two missing parts give an empty string.
QString legacyLocalMigrationBackupPath(const LegacyMigrationFlowState &flow) {
    QStringList parts;
    for (const std::optional<QString> &part : {flow.backupRelativePath, flow.backupDisplayName}) {
        if (!part) continue;
        const QString trimmed = TextRules::trim(*part);
        if (!trimmed.isEmpty()) parts << trimmed;
    }
    return parts.join(QLatin1Char('/'));
}

// The coordinator may be null: the page then shows the default flow state and its actions return
// at once.
LegacyMigrationPage::LegacyMigrationPage(std::shared_ptr<LegacyMigrationCoordinator> coordinator, QWidget *parent)
    : QWidget(parent), _coordinator(std::move(coordinator)) {
    setObjectName(QStringLiteral("legacy-migration-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scaffold = new SharedFeatureScaffold(720, this);
    layout->addWidget(_scaffold);
    // Takes over the state the coordinator is already in, since the listener connected next hears
    // only later changes.
    if (_coordinator) _flow = _coordinator->state();
    _listen();
    // Title and cards are both set in this callback, so a language change redraws them from the
    // current `_flow`. It uses `_scaffold`, which must therefore exist before this point.
    connectRetranslate(this, [this] {
        _scaffold->setTitle(appText(MessageKeys::migrationLegacyTitle));
        _render();
    });
}

// Setting the same coordinator again returns early, so the user's tick is kept and no signal goes
// out. Null is accepted and puts the page back to the default flow state.
void LegacyMigrationPage::setCoordinator(std::shared_ptr<LegacyMigrationCoordinator> coordinator) {
    if (coordinator == _coordinator) return;
    // The old listener has to go first, or states from the previous coordinator would go on
    // overwriting `_flow`. Disconnecting a connection that was never made or has already ended
    // does no harm.
    disconnect(_flowListener);
    _coordinator = std::move(coordinator);
    _flow = _coordinator ? _coordinator->state() : LegacyMigrationFlowState();
    // The tick was given for the previous coordinator's plan and must not carry over to this one.
    _acknowledged = false;
    _listen();
    _render();
    emit flowChanged();
}

// Call this once per coordinator, after the previous listener is disconnected; a second connection
// would handle every state twice.
void LegacyMigrationPage::_listen() {
    if (!_coordinator) return;
    // Delivered inside the emission; the connection ends with the page.
    _flowListener = connect(_coordinator.get(), &LegacyMigrationCoordinator::states, this,
                            [this](const LegacyMigrationFlowState &state) { _handleFlowState(state); });
}

// Any new state clears the tick, so a confirmation never outlives the state it was given for. The
// copy is stored before _render(), which reads it, and flowChanged() comes last so that its
// listeners find the page already redrawn.
void LegacyMigrationPage::_handleFlowState(const LegacyMigrationFlowState &state) {
    _flow = state;
    _acknowledged = false;
    _render();
    emit flowChanged();
}

UiTask<> LegacyMigrationPage::prepare() {
    if (!_coordinator) co_return;
    // This copy keeps the coordinator alive while the coroutine is suspended, even if
    // setCoordinator() replaces the member meanwhile. Nothing after the co_await reads the page's
    // members.
    const std::shared_ptr<LegacyMigrationCoordinator> coordinator = _coordinator;
    try {
        auto preparing = coordinator->prepare();
        co_await std::move(preparing);
    } catch (const std::exception &) {
        // Shown as the failed state the coordinator emitted; a refusal while busy emits nothing.
    }
}

// The guard repeats the tick and id conditions of the import button, so a direct call without a
// tick or a prepared plan does nothing. It also makes the two dereferences below valid.
UiTask<> LegacyMigrationPage::importConfirmed() {
    if (!_coordinator || !_acknowledged || !localFlowHas(_flow.sessionId) || !localFlowHas(_flow.planFingerprint)) co_return;
    const std::shared_ptr<LegacyMigrationCoordinator> coordinator = _coordinator;
    try {
        // Passes on the ids of the state on screen, together with the same flag that makes the
        // confirmation card warn about replacing.
        auto importing = coordinator->importAfterExplicitConfirmation(*_flow.planFingerprint, *_flow.sessionId,
                                                                      _flow.hasCompletedLocalMigration);
        co_await std::move(importing);
    } catch (const std::exception &) {
        // Shown as the failed state the coordinator emitted.
    }
}

// Without a session there is nothing to cancel. On success the page changes nothing itself; the
// cancelled card appears once the coordinator emits that state.
void LegacyMigrationPage::cancel() {
    if (!_coordinator || !localFlowHas(_flow.sessionId)) return;
    try {
        _coordinator->cancelPreparedMigration(*_flow.sessionId);
    } catch (const std::exception &) {
        // Busy or no longer prepared: the flow shown stays as the coordinator has it.
    }
}

// Builds a new widget tree on every call, so nothing kept only in a widget survives. That is why
// the tick lives in `_acknowledged`: a redraw after a language change can restore it.
void LegacyMigrationPage::_render() {
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(legacyMigrationCard(appText(MessageKeys::migrationLegacyProtectionTitle),
                                          {legacyMigrationLabel(appText(MessageKeys::migrationLegacyProtectionDescription))},
                                          QStringLiteral("legacy-migration-protection")));
    layout->addWidget(_stageCard());
    legacyMigrationShow(_scaffold, column);
}

QWidget *LegacyMigrationPage::_stageCard() {
    // Makes a button and connects its action with the page as context, so the action cannot run
    // once the page is gone.
    const auto button = [this](const QString &key, const char *name, const char *style, const QString &icon, auto action) {
        QPushButton *control = legacyMigrationButton(appText(key), QString::fromLatin1(name), style, icon);
        connect(control, &QPushButton::clicked, this, action);
        return control;
    };
    // A click handler cannot wait for a coroutine, so the task is detached and its outcome arrives
    // as a new flow state. The idle and cancelled cards share this action.
    const auto prepareAction = [this] { detachTask(this, prepare(), localMigrationSource()); };
    const QString cardName = QStringLiteral("legacy-migration-stage");
    switch (_flow.stage) {
    case LegacyMigrationFlowStage::idle:
        return legacyMigrationCard(appText(MessageKeys::migrationLegacyIntroTitle),
                                   {legacyMigrationLabel(appText(MessageKeys::migrationLegacyIntroDescription)),
                                    button(MessageKeys::migrationLegacyStart, "legacy-migration-prepare", "filled",
                                           QStringLiteral("download"), prepareAction)},
                                   cardName);
    case LegacyMigrationFlowStage::exportingBackup:
        return legacyMigrationCard(appText(MessageKeys::migrationLegacyPreparing),
                                   {legacyMigrationProgress(QStringLiteral("legacy-migration-progress"))}, cardName);
    case LegacyMigrationFlowStage::awaitingConfirmation:
        return legacyMigrationCard(appText(MessageKeys::migrationLegacyPlanTitle), {_confirmationBody()}, cardName);
    case LegacyMigrationFlowStage::importing:
        return legacyMigrationCard(appText(MessageKeys::migrationLegacyImporting),
                                   {legacyMigrationProgress(QStringLiteral("legacy-migration-progress"))}, cardName);
    case LegacyMigrationFlowStage::completed: {
        auto *check = new QLabel;
        check->setAlignment(Qt::AlignHCenter);
        check->setPixmap(sharedLineIcon(QStringLiteral("checkCircle"), SharedSchemeColors::current().primary, 56).pixmap(56, 56));
        // Decides only the wording; both texts are given the same two counts.
        const bool already = _flow.materializationStatus == LegacyImportMaterializationStatus::alreadyCompleted;
        QLabel *text = legacyMigrationLabel(appText(already ? MessageKeys::migrationLegacyAlreadyCompletedDescription
                                                            : MessageKeys::migrationLegacyCompletedDescription,
                                                    {{QStringLiteral("works"), localCount(_flow.readyWorkCount)},
                                                     {QStringLiteral("chapters"), localCount(_flow.plannedChapterCount)}}));
        text->setObjectName(QStringLiteral("legacy-migration-completed-text"));
        text->setAlignment(Qt::AlignHCenter);
        // The router is looked up at the click, not when the card is built. With no router, or
        // nothing to go back to, the button does nothing.
        QPushButton *done = button(MessageKeys::done, "legacy-migration-done", "filled", QString(), [this] {
            if (AppRouter *router = AppRouter::of(this); router && router->canPop()) router->pop();
        });
        return legacyMigrationCard(appText(MessageKeys::migrationLegacyCompletedTitle), {check, text, done}, cardName);
    }
    case LegacyMigrationFlowStage::cancelled: {
        QList<QWidget *> children{legacyMigrationLabel(appText(MessageKeys::migrationLegacyCancelledDescription))};
        // The notice depends on the display name alone: a relative path without a name shows
        // nothing.
        if (localFlowHas(_flow.backupDisplayName)) {
            children << localMigrationNotice(appText(MessageKeys::migrationLegacyBackupDescription,
                                       {{QStringLiteral("path"), legacyLocalMigrationBackupPath(_flow)}}),
                               QStringLiteral("shield"), false, QStringLiteral("legacy-migration-backup-notice"));
        }
        // Starts a new preparation; the cancelled session is not resumed.
        children << button(MessageKeys::migrationLegacyRetryPrepare, "legacy-migration-restart", "outlined", QString(), prepareAction);
        return legacyMigrationCard(appText(MessageKeys::migrationLegacyCancelledTitle), children, cardName);
    }
    case LegacyMigrationFlowStage::failed:
        return legacyMigrationCard(appText(MessageKeys::migrationLegacyFailedTitle), {_failureBody()}, cardName);
    }
    // Reached for a stage without a case above; an empty widget keeps the result non-null for the
    // layout in _render().
    return new QWidget;
}

// Shows where the backup is and what the plan holds, then either lets the user confirm or says why
// not. With 0 blocked works the tick and the import button appear; with 2, an error notice with
// the count "2" takes their place. Cancelling is offered in both cases.
QWidget *LegacyMigrationPage::_confirmationBody() {
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(localMigrationNotice(appText(MessageKeys::migrationLegacyBackupDescription,
                                     {{QStringLiteral("path"), legacyLocalMigrationBackupPath(_flow)}}),
                             QStringLiteral("shield"), false, QStringLiteral("legacy-migration-backup-notice")));
    column->addWidget(localMigrationNotice(appText(MessageKeys::migrationLegacyPlanDescription,
                                     {{QStringLiteral("works"), localCount(_flow.readyWorkCount)},
                                      {QStringLiteral("chapters"), localCount(_flow.plannedChapterCount)}}),
                             QStringLiteral("book"), false, QStringLiteral("legacy-migration-plan-notice")));
    // A completed earlier migration adds the warning and changes the tick and button texts; their
    // object names stay the same.
    const bool replace = _flow.hasCompletedLocalMigration;
    if (replace) {
        column->addWidget(localMigrationNotice(appText(MessageKeys::migrationLegacyReplaceWarning), QStringLiteral("warning"), true,
                                 QStringLiteral("legacy-migration-replace-warning")));
    }
    if (_flow.blockedWorkCount == 0) {
        QCheckBox *tick = legacyMigrationCheckBox(
            appText(replace ? MessageKeys::migrationLegacyReplaceAcknowledge : MessageKeys::migrationLegacyAcknowledge),
            QStringLiteral("legacy-migration-acknowledgement"));
        // Restores the tick before toggled is connected, so the slot does not run here; the
        // enable() call below sets the button's first state instead.
        tick->setChecked(_acknowledged);
        QPushButton *import = legacyMigrationButton(
            appText(replace ? MessageKeys::migrationLegacyReplaceAction : MessageKeys::migrationLegacyImportAction),
            QStringLiteral("legacy-migration-import"), "filled", QStringLiteral("inventory"));
        const auto enable = [this, import] {
            import->setEnabled(_acknowledged && _flow.stage == LegacyMigrationFlowStage::awaitingConfirmation &&
                               localFlowHas(_flow.sessionId) && localFlowHas(_flow.planFingerprint) && _flow.blockedWorkCount == 0);
        };
        enable();
        // Writes the same member that importConfirmed() checks, so button and guard agree. The
        // slot holds its own copy of `enable`, as the local one ends with this method.
        connect(tick, &QCheckBox::toggled, this, [this, enable](bool on) {
            _acknowledged = on;
            enable();
        });
        connect(import, &QPushButton::clicked, this, [this] { detachTask(this, importConfirmed(), localMigrationSource()); });
        column->addWidget(tick);
        column->addWidget(import);
    } else {
        column->addWidget(localMigrationNotice(appText(MessageKeys::migrationLegacyBlockedDescription, {{QStringLiteral("count"), localCount(_flow.blockedWorkCount)}}),
                                 QStringLiteral("error"), true, QStringLiteral("legacy-migration-blocked-notice")));
    }
    QPushButton *cancelButton = legacyMigrationButton(appText(MessageKeys::migrationLegacyCancelAction),
                                                      QStringLiteral("legacy-migration-cancel"), "text");
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    column->addWidget(cancelButton);
    return body;
}

// Offers one of two ways on. If both ids are still there, the import can be repeated for the same
// plan after a fresh tick, or cancelled. Otherwise the preparation starts over, with no cancel
// button.
QWidget *LegacyMigrationPage::_failureBody() {
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The coordinator keeps the session after a failed import, never after a failed preparation.
    const bool importFailure = localFlowHas(_flow.sessionId) && localFlowHas(_flow.planFingerprint);
    column->addWidget(localMigrationNotice(appText(importFailure ? MessageKeys::migrationLegacyImportFailedDescription
                                                   : MessageKeys::migrationLegacyPrepareFailedDescription),
                             QStringLiteral("error"), true, QStringLiteral("legacy-migration-failure-notice")));
    // The support code gets a line only when there is one, which also guards the dereference.
    if (localFlowHas(_flow.lastErrorCode)) {
        QLabel *code = legacyMigrationLabel(appText(MessageKeys::migrationLegacyErrorCode, {{QStringLiteral("code"), *_flow.lastErrorCode}}),
                                            "bodySmall");
        code->setObjectName(QStringLiteral("legacy-migration-error-code"));
        column->addWidget(code);
    }
    if (importFailure) {
        QCheckBox *tick = legacyMigrationCheckBox(appText(MessageKeys::migrationLegacyAcknowledge),
                                                  QStringLiteral("legacy-migration-retry-acknowledgement"));
        tick->setChecked(_acknowledged);
        QPushButton *retry = legacyMigrationButton(appText(MessageKeys::migrationLegacyRetryImport),
                                                   QStringLiteral("legacy-migration-retry"), "filled");
        // Set by hand because restoring the tick above happens before its slot is connected. After
        // a failure the button starts disabled, as the new state cleared the tick.
        retry->setEnabled(_acknowledged);
        connect(tick, &QCheckBox::toggled, this, [this, retry](bool on) {
            _acknowledged = on;
            retry->setEnabled(on);
        });
        connect(retry, &QPushButton::clicked, this, [this] { detachTask(this, importConfirmed(), localMigrationSource()); });
        column->addWidget(tick);
        column->addWidget(retry);
        QPushButton *cancelButton = legacyMigrationButton(appText(MessageKeys::migrationLegacyCancelAction),
                                                          QStringLiteral("legacy-migration-cancel"), "text");
        connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
        column->addWidget(cancelButton);
    } else {
        // Shares its object name with the import retry above, but prepares again and needs no
        // tick; the two never appear on the same card.
        QPushButton *retry = legacyMigrationButton(appText(MessageKeys::migrationLegacyRetryPrepare),
                                                   QStringLiteral("legacy-migration-retry"), "filled");
        connect(retry, &QPushButton::clicked, this, [this] { detachTask(this, prepare(), localMigrationSource()); });
        column->addWidget(retry);
    }
    return body;
}

} // namespace inkvale
