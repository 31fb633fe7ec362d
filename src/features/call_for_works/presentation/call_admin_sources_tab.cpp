/*
 * Shows the sources as cards and runs the actions started from them. _load fetches the page, and
 * _render rebuilds the whole view from _loading, _errorText and _page, binding each card's
 * callbacks to the tab's coroutines. Creating, editing, toggling, running and deleting take the
 * busy flag with _begin, await the repository, clear the flag, reload, and finish with _end; a
 * failed request goes to _fail and leaves the list as it was. Records are not patched locally:
 * after a change the cards come from a new listing.
 */
#include "features/call_for_works/presentation/call_admin_sources_tab.h"

#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/call_for_works/data/call_admin_repository.h"
#include "features/call_for_works/presentation/call_admin_console_page.h"
#include "features/call_for_works/presentation/call_admin_run_log_sheet.h"
#include "features/call_for_works/presentation/call_admin_source_form.h"
#include "features/call_for_works/presentation/call_cards.h"
#include "features/call_for_works/presentation/call_page_chrome.h"
#include "features/community/presentation/community_state_panel.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_app_button.h"
#include "shared/presentation/shared_confirm_sheet.h"
#include "shared/presentation/shared_panel_switch.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Looks the scheme up on each call, so the colour lambdas below return the new colours when they
// run again after a theme change.
const AppColorScheme &sourceScheme() { return ThemeService::instance()->theme().scheme; }

// Built once and handed to detachTask for every task this tab starts.
const QString &sourcesSource() {
    static const QString source = QStringLiteral("call.admin.sources");
    return source;
}

QString labelled(QLatin1StringView key, const QString &value) { return callLabelledText(appText(key), value); }

} // namespace

// Pads each part with zeros and ignores the locale: 5 March 2025, 9:07 gives "2025-03-05 09:07".
// The date is printed in the time zone it already carries, so any conversion has to happen before
// the call.
QString callAdminDateTimeText(const QDateTime &date) {
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(date.date().year(), 4, 10, QLatin1Char('0'))
        .arg(date.date().month(), 2, 10, QLatin1Char('0'))
        .arg(date.date().day(), 2, 10, QLatin1Char('0'))
        .arg(date.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(date.time().minute(), 2, 10, QLatin1Char('0'));
}

// Takes a function rather than a colour, so that text and fill can both follow a theme change. The
// size policy is fixed to keep the badge at the size of its text when the row is wider.
CallAdminBadge::CallAdminBadge(const QString &text, std::function<QColor()> color, QWidget *parent)
    : SharedRoundedBox(parent), _text(text) {
    setObjectName(QStringLiteral("call-admin-badge"));
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    row->addWidget(callText(text, SharedTextRole::labelSmall, 1, color, this, 700));
    const auto restyle = [this, color] {
        // Works on a copy: only the fill is thinned to 14 % opacity, while the text keeps the full
        // colour.
        QColor fill = color();
        fill.setAlphaF(0.14);
        setLook(fill, Qt::transparent, 12);
    };
    restyle();
    connect(ThemeService::instance(), &ThemeService::changed, this, restyle);
}

// Builds the card from one record and keeps a copy of it. Afterwards only the busy state, the
// details section and the colours change; new data means a new card from _render. The id in the
// object name is what CallAdminSourcesTab::card searches for.
CallAdminSourceCard::CallAdminSourceCard(const CallSourceAdmin &source, bool busy, CallAdminSourceCardActions actions,
                                         QWidget *parent)
    : SharedRoundedBox(parent), _source(source) {
    setObjectName(QStringLiteral("call-admin-source-card-") + source.id);
    setAccessibleName(source.name);
    const auto restyle = [this] { setLook(sourceScheme().surface, sourceScheme().outlineVariant, 18); };
    restyle();
    connect(ThemeService::instance(), &ThemeService::changed, this, restyle);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);

    auto *head = new QHBoxLayout;
    head->addWidget(callText(source.name, SharedTextRole::titleSmall, 2, [] { return sourceScheme().onSurface; }, this, 700), 1);
    _switch = new SharedPanelSwitch(this);
    _switch->setObjectName(QStringLiteral("call-admin-source-switch"));
    _switch->setAccessibleName(source.name);
    _switch->setChecked(source.enabled);
    _switch->setEnabled(!busy);
    // The switch shows what is stored: it moves only once the toggle has been saved and the
    // list read again.
    connect(_switch, &QAbstractButton::clicked, this, [this, toggle = actions.toggle](bool value) {
        // The button has already flipped itself when clicked arrives, so it is put back first.
        // With a stored "off", a click gives value = true, the switch returns to off, and
        // toggle(true) asks for the change. setChecked does not emit clicked, so this handler is
        // not entered again.
        _switch->setChecked(_source.enabled);
        if (toggle) toggle(value);
    });
    head->addWidget(_switch, 0, Qt::AlignTop);
    column->addLayout(head);

    auto *badges = new QHBoxLayout;
    badges->setSpacing(8);
    // Any level other than "trusted", including one the form does not offer, is shown as needing
    // review.
    const bool trusted = source.trustLevel == QLatin1String("trusted");
    _trust = appText(trusted ? MessageKeys::callAdminSourceTrustTrusted : MessageKeys::callAdminSourceTrustNeedsReview);
    badges->addWidget(new CallAdminBadge(_trust, [trusted] {
        const AppColorScheme &scheme = sourceScheme();
        if (trusted) return scheme.primary;
        // A theme without a valid tertiary colour falls back to the secondary one.
        return scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
    }, this));
    const bool enabled = source.enabled;
    badges->addWidget(new CallAdminBadge(
        appText(enabled ? MessageKeys::callAdminSourceEnabledLabel : MessageKeys::callAdminSourceDisabledLabel),
        [enabled] { return enabled ? sourceScheme().primary : sourceScheme().outline; }, this));
    badges->addStretch(1);
    column->addLayout(badges);

    // _statusLines keeps the same texts the labels show, for statusLines(). A source that never
    // ran, with no failures and no error, has one line; one with 3 failures and an error message
    // has three.
    _statusLines << labelled(MessageKeys::callAdminSourceLastRunLabel,
                             source.lastRunAt ? _formatDateTime(*source.lastRunAt) : appText(MessageKeys::callAdminSourceNeverRun));
    column->addWidget(callText(_statusLines.last(), SharedTextRole::bodySmall, 2, [] { return sourceScheme().onSurfaceVariant; }, this));
    if (source.consecutiveFailureCount > 0) {
        _statusLines << labelled(MessageKeys::callAdminSourceFailureCountLabel, QString::number(source.consecutiveFailureCount));
        column->addWidget(callText(_statusLines.last(), SharedTextRole::bodySmall, 2, [] { return sourceScheme().error; }, this));
    }
    // A message made only of whitespace counts as none, so no label appears without content behind
    // it.
    if (source.lastErrorMessage && !TextRules::isBlank(*source.lastErrorMessage)) {
        _statusLines << labelled(MessageKeys::callAdminSourceLastErrorLabel, *source.lastErrorMessage);
        column->addWidget(callText(_statusLines.last(), SharedTextRole::bodySmall, 10000, [] { return sourceScheme().error; }, this));
    }

    _detailsBox = new QWidget(this);
    _detailsBox->setObjectName(QStringLiteral("call-admin-source-details"));
    auto *details = new QVBoxLayout(_detailsBox);
    details->setContentsMargins(0, 4, 0, 0);
    details->setSpacing(4);
    details->addWidget(callText(source.instructionPrompt, SharedTextRole::bodySmall, 10000, [] { return sourceScheme().onSurface; },
                                _detailsBox));
    details->addWidget(callText(labelled(MessageKeys::callAdminSourcePollIntervalLabel, QString::number(source.pollIntervalMinutes)),
                                SharedTextRole::bodySmall, 1, [] { return sourceScheme().onSurfaceVariant; }, _detailsBox));
    _detailsBox->hide();
    column->addWidget(_detailsBox);

    // Created without text, because _showDetails sets the caption. That is why the constructor
    // calls it at the end, when both the box and this button exist.
    _detailsButton = sharedAppButton(QString(), QStringLiteral("call-admin-source-details-toggle"), QStringLiteral("text"), this);
    connect(_detailsButton, &QPushButton::clicked, this, [this] { _showDetails(!_details); });
    column->addWidget(_detailsButton, 0, Qt::AlignLeft);

    // The four actions wrap on a narrow panel rather than widen the card.
    auto *buttonRow = new QWidget(this);
    auto *buttons = new SharedWrapLayout(8, 8, buttonRow);
    // Makes one action button, records it in _actions so that setBusy reaches it, and returns it
    // for further styling. An empty callback leaves the button visible but without effect. The
    // lambda captures by reference and may be used only inside this constructor.
    const auto add = [&](const char *name, QLatin1StringView label, std::function<void()> run) {
        QPushButton *button = sharedAppButton(appText(label), QStringLiteral("call-admin-source-%1").arg(QLatin1String(name)),
                                              QStringLiteral("outlined"), buttonRow);
        // The source's name is added because every card has the same four captions, which a screen
        // reader could not tell apart.
        button->setAccessibleName(appText(label) + QStringLiteral(": ") + source.name);
        button->setEnabled(!busy);
        if (run) connect(button, &QPushButton::clicked, this, std::move(run));
        buttons->addWidget(button);
        _actions << button;
        return button;
    };
    add("edit", MessageKeys::callAdminSourceEdit, actions.edit);
    add("run", MessageKeys::callAdminSourceRunNow, actions.runNow);
    add("runs", MessageKeys::callAdminSourceViewRuns, actions.viewRuns);
    QPushButton *remove = add("delete", MessageKeys::callAdminSourceDelete, actions.remove);
    remove->setStyleSheet(QStringLiteral("color: %1;").arg(sourceScheme().error.name()));
    column->addWidget(buttonRow);
    _showDetails(false);
}

QStringList CallAdminSourceCard::statusLines() const { return _statusLines; }

// Changes the existing buttons in place, so opened details stay open. The details button is not in
// _actions and keeps working while a request runs.
void CallAdminSourceCard::setBusy(bool busy) {
    _switch->setEnabled(!busy);
    for (QPushButton *button : std::as_const(_actions)) button->setEnabled(!busy);
}

QString CallAdminSourceCard::trustText() const { return _trust; }

void CallAdminSourceCard::_showDetails(bool shown) {
    _details = shown;
    _detailsBox->setVisible(shown);
    // The caption names what the next click does, not the present state. It has to be set before
    // the accessible name, which is made from it.
    _detailsButton->setText(appText(shown ? MessageKeys::callAdminSourceHideDetails : MessageKeys::callAdminSourceShowDetails));
    _detailsButton->setAccessibleName(_detailsButton->text() + QStringLiteral(": ") + _source.name);
}

CallAdminSourcesTab::CallAdminSourcesTab(std::shared_ptr<CallAdminRepository> repository, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)) {
    setObjectName(QStringLiteral("call-admin-sources"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    // The cards resolve their texts when they are built, so a language change needs a full
    // rebuild.
    connectRetranslate(this, [this] { _render(); });
    // Comes after _column is set, because _load renders the loading view into it. The constructor
    // does not wait for the list; loadFinished tells when it is there.
    detachTask(this, _load(), sourcesSource());
}

// Null while the list is loading, failed or empty, and for an unknown id. Searching _content
// rather than the tab leaves out cards of an earlier view that still await deletion.
CallAdminSourceCard *CallAdminSourcesTab::card(const QString &sourceId) const {
    return _content ? _content->findChild<CallAdminSourceCard *>(QStringLiteral("call-admin-source-card-") + sourceId) : nullptr;
}

void CallAdminSourcesTab::_showSnack(const QString &text) {
    // A message is dropped when the tab is hidden, for example when a request ends after the user
    // has moved to another view.
    if (isVisible()) AppSnackBar::show(this, text);
}

// Fetches the list and shows it, or an error panel. A failed listing is caught here and does not
// reach an awaiting action, so that action still counts as done and shows no failure snack. A load
// that has been overtaken ends without loadFinished; the newer one emits it.
UiTask<> CallAdminSourcesTab::_load() {
    const quint64 generation = ++_generation;
    _loading = true;
    _errorText.reset();
    _render();
    try {
        QCoro::Task<SocialPagedResponse<CallSourceAdmin>> listing = _repository->listSources();
        SocialPagedResponse<CallSourceAdmin> page = co_await std::move(listing);
        // If a second load starts while the first waits, _generation goes from 1 to 2, and the
        // first reply finds 1 != 2 and stops. The reply is held in a local until this check, so an
        // outdated one never replaces _page.
        if (generation != _generation) co_return;
        _page = std::move(page);
    } catch (...) {
        if (generation != _generation) co_return;
        _errorText = callAdminErrorMessage(*_repository, std::current_exception());
    }
    // Has to come before _render, which tests _loading first and would otherwise show the loading
    // view again.
    _loading = false;
    _render();
    emit loadFinished();
}

// Check and set happen without a suspension in between, so two actions on the UI thread cannot
// both get true. A caller that gets true must reach _end; one that gets false must not call it.
bool CallAdminSourcesTab::_begin() {
    if (_busy) return false;
    _setBusy(true);
    return true;
}

// Only reports the error. The busy flag stays set until the caller goes on to _end.
void CallAdminSourcesTab::_fail(std::exception_ptr error) {
    _showSnack(callAdminErrorMessage(*_repository, std::move(error)));
}

// The flag is cleared before the signal, so a listener to actionFinished can start the next
// action.
void CallAdminSourcesTab::_end() {
    _setBusy(false);
    emit actionFinished();
}

void CallAdminSourcesTab::_setBusy(bool busy) {
    // Keeps busyChanged to real changes: an action that cleared the flag before its reload does
    // not announce it a second time in _end.
    if (_busy == busy) return;
    _busy = busy;
    if (_content) {
        for (CallAdminSourceCard *card : _content->findChildren<CallAdminSourceCard *>()) card->setBusy(busy);
    }
    emit busyChanged();
}

UiTask<> CallAdminSourcesTab::_openCreateDialog() { co_await _submitForm(std::nullopt); }

UiTask<> CallAdminSourcesTab::_openEditDialog(CallSourceAdmin source) { co_await _submitForm(std::move(source)); }

// Serves both dialogs: no source means create, a source means update. The record is taken by value
// because the coroutine outlives the card that started it, which a reload replaces.
UiTask<> CallAdminSourcesTab::_submitForm(std::optional<CallSourceAdmin> source) {
    if (_busy) co_return;
    QCoro::Task<std::optional<CallAdminSourceFormResult>> dialog = CallAdminSourceFormDialog::show(this, source);
    const std::optional<CallAdminSourceFormResult> result = co_await std::move(dialog);
    // The flag is not held while the form is open, so another action may have started meanwhile
    // and _begin has to decide again. The result is tested first, so cancelling never takes the
    // flag.
    if (!result || !_begin()) {
        emit actionFinished();
        co_return;
    }
    try {
        if (source) {
            // An edit sends all four values, changed or not, and never the switch's.
            CallSourceUpdate update;
            update.name = result->name;
            update.instructionPrompt = result->instructionPrompt;
            update.trustLevel = result->trustLevel;
            update.pollIntervalMinutes = result->pollIntervalMinutes;
            QCoro::Task<CallSourceAdmin> request = _repository->updateSource(source->id, update);
            co_await std::move(request);
        } else {
            QCoro::Task<CallSourceAdmin> request =
                _repository->createSource(result->name, result->instructionPrompt, result->trustLevel, result->pollIntervalMinutes);
            co_await std::move(request);
        }
        // Cleared before the reload because _render passes _busy to the new cards, which would
        // otherwise be built disabled. The sibling actions keep the same order.
        _setBusy(false);
        co_await _load();
    } catch (...) {
        _fail(std::current_exception());
    }
    _end();
}

UiTask<> CallAdminSourcesTab::_toggleEnabled(CallSourceAdmin source, bool value) {
    if (!_begin()) co_return;
    try {
        CallSourceUpdate update;
        // Sets only this field, so the name, instruction, trust level and interval are not part of
        // the request. The value comes from the click and is not worked out from the record.
        update.enabled = value;
        QCoro::Task<CallSourceAdmin> request = _repository->updateSource(source.id, update);
        co_await std::move(request);
        _setBusy(false);
        co_await _load();
    } catch (...) {
        // No reload follows a failed request. The switch was already put back to the stored state,
        // so there is nothing to undo.
        _fail(std::current_exception());
    }
    _end();
}

UiTask<> CallAdminSourcesTab::_runNow(CallSourceAdmin source) {
    if (!_begin()) co_return;
    try {
        QCoro::Task<CallSourceRunAdmin> request = _repository->runSourceNow(source.id);
        const CallSourceRunAdmin run = co_await std::move(request);
        // Reports the counts of this run as soon as it ends, before the reload that brings the
        // card's last-run line up to date.
        _showSnack(appText(MessageKeys::callAdminSourceRunNowResult, {{QStringLiteral("created"), QString::number(run.itemsCreated)},
                                                                      {QStringLiteral("skipped"), QString::number(run.itemsSkipped)}}));
        _setBusy(false);
        co_await _load();
    } catch (...) {
        _fail(std::current_exception());
    }
    _end();
}

// Takes no busy flag and waits for nothing, since it changes no source. The sheet gets its own
// share of the repository.
void CallAdminSourcesTab::_viewRuns(const CallSourceAdmin &source) { CallAdminRunLogSheet::open(this, _repository, source); }

UiTask<> CallAdminSourcesTab::_delete(CallSourceAdmin source) {
    if (_busy) co_return;
    SharedConfirmSheet sheet;
    sheet.title = appText(MessageKeys::callAdminSourceDeleteConfirmTitle);
    sheet.body = appText(MessageKeys::callAdminSourceDeleteConfirmBody);
    sheet.confirmText = appText(MessageKeys::confirm);
    sheet.cancelText = appText(MessageKeys::cancel);
    sheet.objectPrefix = QStringLiteral("call-admin-source-delete");
    // Makes cancel the default choice, so that confirming a deletion takes a deliberate step.
    sheet.cancelIsDefault = true;
    QCoro::Task<bool> asking = showSharedConfirmSheet(this, sheet);
    const bool confirmed = co_await std::move(asking);
    // As in _submitForm, the flag is taken only after the answer, and a refusal leaves it
    // untouched.
    if (!confirmed || !_begin()) {
        emit actionFinished();
        co_return;
    }
    try {
        QCoro::Task<> request = _repository->deleteSource(source.id);
        co_await std::move(request);
        _setBusy(false);
        co_await _load();
    } catch (...) {
        _fail(std::current_exception());
    }
    _end();
}

void CallAdminSourcesTab::_render() {
    // The old view is hidden at once but deleted later, because a click inside it, such as on
    // retry, can lead here while its handler is still running.
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    // The order decides which state wins. After a failed reload _page still holds the earlier
    // sources, yet the error panel is shown because _errorText is tested before the items.
    if (_loading) {
        _content = callLoadingView(this);
    } else if (_errorText) {
        _content = callStatePanel(QStringLiteral("call-admin-sources-error"), appText(MessageKeys::callRetryTitle), *_errorText,
                                  appText(MessageKeys::callRetryAction), [this] { detachTask(this, _load(), sourcesSource()); });
    } else if (_page.items.isEmpty()) {
        _content = callStatePanel(QStringLiteral("call-admin-sources-empty"), QString(), appText(MessageKeys::callAdminSourcesEmpty));
    } else {
        auto *list = new QWidget(this);
        list->setObjectName(QStringLiteral("call-admin-sources-list"));
        auto *column = new QVBoxLayout(list);
        // Clear of the floating add button below the last card.
        column->setContentsMargins(16, 12, 16, 88);
        column->setSpacing(12);
        for (const CallSourceAdmin &source : std::as_const(_page.items)) {
            CallAdminSourceCardActions actions;
            // Each callback captures its own copy of the record, so it does not depend on _page,
            // which a later load replaces.
            actions.toggle = [this, source](bool value) { detachTask(this, _toggleEnabled(source, value), sourcesSource()); };
            actions.edit = [this, source] { detachTask(this, _openEditDialog(source), sourcesSource()); };
            actions.runNow = [this, source] { detachTask(this, _runNow(source), sourcesSource()); };
            actions.viewRuns = [this, source] { _viewRuns(source); };
            actions.remove = [this, source] { detachTask(this, _delete(source), sourcesSource()); };
            // _busy is passed in because a render can happen during a request, for example on a
            // language change, and the new cards must then start disabled.
            column->addWidget(new CallAdminSourceCard(source, _busy, std::move(actions), list));
        }
        column->addStretch(1);
        _content = list;
    }
    _column->addWidget(_content);
    _content->show();
}

} // namespace inkvale
