/*
 * Asks the server who the user is on first show, then builds either the two console tabs or a
 * loading, refusal or retry panel. Each answer, failure or session change goes through
 * _loadActor(), which records the outcome in _actor or _errorText and calls _buildBody() to
 * rebuild the content from those fields. A generation counter lets the newest request win when
 * several overlap. The tab bar outlives the views, so the chosen tab survives a rebuild, while the
 * floating add button is placed by hand over whatever is shown.
 */
#include "features/call_for_works/presentation/call_admin_console_page.h"

#include "features/call_for_works/data/call_admin_repository.h"
#include "features/call_for_works/presentation/call_admin_queue_tab.h"
#include "features/call_for_works/presentation/call_admin_sources_tab.h"
#include "features/call_for_works/presentation/call_error_message.h"
#include "features/call_for_works/presentation/call_page_chrome.h"
#include "features/community/presentation/community_state_panel.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

const QString &consoleSource() {
    static const QString source = QStringLiteral("call.admin");
    return source;
}

} // namespace

QString callAdminErrorMessage(const CallAdminRepository &repository, std::exception_ptr error) {
    return callErrorMessage(repository.normalizeError(std::move(error)));
}

CallAdminConsolePage::CallAdminConsolePage(std::shared_ptr<CallAdminRepository> repository,
                                           std::shared_ptr<UserSessionController> session, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _session(std::move(session)) {
    setObjectName(QStringLiteral("call-admin-console-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scaffold = new SharedFeatureScaffold(720, this);
    layout->addWidget(_scaffold);
    _refresh = _scaffold->addAction(QStringLiteral("call-admin-refresh"), QStringLiteral("refresh"), [this] { _reloadShown(); });
    // Pulling down to refresh is a press of F5 here.
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 answers while focus is on the page or one of its children, so it doesn't fire from
    // elsewhere in the window.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { _reloadShown(); });
    _tabs = new QTabBar;
    _tabs->setObjectName(QStringLiteral("call-admin-tabs"));
    _tabs->setDrawBase(false);
    _tabs->setExpanding(false);
    // The labels are filled in by the retranslate handler below. The order is fixed: index 0 is
    // the queue and 1 the sources, as _select() and the setTabText() calls expect.
    _tabs->addTab(QString());
    _tabs->addTab(QString());
    _scaffold->addBarRow(_tabs);
    connect(_tabs, &QTabBar::currentChanged, this, [this](int index) { _select(index); });

    _add = new QPushButton(this);
    _add->setObjectName(QStringLiteral("call-admin-source-add"));
    _add->setProperty("appButton", QStringLiteral("filled"));
    _add->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(_add, QStringLiteral("add"), [this] { return SharedSchemeColors::of(_add).onPrimary; }, 18);
    // _sources is read at the click, not captured, because _buildBody() clears and replaces it.
    connect(_add, &QPushButton::clicked, this, [this] {
        if (_sources) detachTask(_sources, _sources->_openCreateDialog(), consoleSource());
    });
    // The page filters its own events so that _placeAdd() runs on a resize; the button is in no
    // layout and would otherwise keep its old position.
    installEventFilter(this);

    connectRetranslate(this, [this] {
        _scaffold->setTitle(appText(MessageKeys::callAdminConsoleTitle));
        SharedFeatureScaffold::setActionLabel(_refresh, appText(MessageKeys::callRefreshAction));
        _tabs->setTabText(0, appText(MessageKeys::callAdminTabQueue));
        _tabs->setTabText(1, appText(MessageKeys::callAdminTabSources));
        _tabs->setAccessibleName(appText(MessageKeys::callAdminConsoleTitle));
        _add->setText(appText(MessageKeys::callAdminSourceAdd));
        _add->setAccessibleName(_add->text());
        _placeAdd();
    });
    // Without a session the page still works, but asks again only through the retry button.
    if (_session) connect(_session.get(), &UserSessionController::stateChanged, this, [this] { _onSessionChanged(); });
    // _loading starts out true, so this shows the loading view; the request itself waits for
    // showEvent().
    _buildBody();
}

void CallAdminConsolePage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (_started) return;
    _started = true;
    detachTask(this, _loadActor(), consoleSource());
}

bool CallAdminConsolePage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == this && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) _placeAdd();
    return QWidget::eventFilter(watched, event);
}

// Reduces the session to the part that decides access. For the id "42" it gives "restoring:42",
// then "in:42" once signed in; the two differ, so settling triggers a new check. A change that
// leaves the key alone is ignored by _onSessionChanged().
QString CallAdminConsolePage::_sessionKey() const {
    if (!_session) return {};
    const UserSessionState state = _session->state();
    const QString id = state.identity ? state.identity->id : QString();
    // A saved sign-in still being restored is checked again once it settles.
    if (state.status == UserSessionStatus::bootstrapping) return QStringLiteral("restoring:") + id;
    return (state.isAuthenticated() ? QStringLiteral("in:") : QStringLiteral("out:")) + id;
}

void CallAdminConsolePage::_onSessionChanged() {
    if (!_started || _sessionKey() == _checkedFor) return;
    // What was shown belonged to the account before: drop it, and any answer still coming.
    ++_generation;
    _actor.reset();
    detachTask(this, _loadActor(), consoleSource());
}

// The key is recorded before the wait, so a session change during the request is compared with the
// account being asked about. A run that finds a newer generation on waking returns without
// touching any field or emitting actorSettled(), leaving both to the newer run.
UiTask<> CallAdminConsolePage::_loadActor() {
    const quint64 generation = ++_generation;
    _checkedFor = _sessionKey();
    _loading = true;
    _errorText.reset();
    _actor.reset();
    _buildBody();
    try {
        QCoro::Task<ActorContext> asking = _repository->fetchActorContext();
        ActorContext actor = co_await std::move(asking);
        if (generation != _generation) co_return;
        _actor = std::move(actor);
    } catch (...) {
        if (generation != _generation) co_return;
        _errorText = callAdminErrorMessage(*_repository, std::current_exception());
    }
    _loading = false;
    _buildBody();
    emit actorSettled();
}

void CallAdminConsolePage::_buildBody() {
    const bool access = !_loading && !_errorText && hasAccess();
    _tabs->setVisible(access);
    _refresh->setVisible(access);
    // Cleared before any branch: _select(), _reloadShown() and _placeAdd() test these pointers and
    // must not reach tabs of the previous body.
    _views = nullptr;
    _queue = nullptr;
    _sources = nullptr;
    if (_loading) {
        _scaffold->setContent(callLoadingView());
    } else if (!_errorText && _actor) {
        if (access) {
            _views = new QStackedWidget;
            _views->setObjectName(QStringLiteral("call-admin-views"));
            _queue = new CallAdminQueueTab(_repository, _views);
            _sources = new CallAdminSourcesTab(_repository, _views);
            _views->addWidget(_queue);
            _views->addWidget(_sources);
            connect(_sources, &CallAdminSourcesTab::busyChanged, this, [this] { _placeAdd(); });
            _scaffold->setContent(_views);
            // New views start at their first page, so the tab still chosen in the bar is applied
            // to them.
            _select(_tabs->currentIndex());
        } else {
            _scaffold->setContent(callStatePanel(QStringLiteral("call-admin-denied"), QString(),
                                                 appText(MessageKeys::callAdminAccessDenied)));
        }
    } else {
        const QString text = _errorText.value_or(appText(MessageKeys::callAdminLoadFailed));
        _scaffold->setContent(callStatePanel(QStringLiteral("call-admin-error"), appText(MessageKeys::callRetryTitle), text,
                                             appText(MessageKeys::callRetryAction),
                                             [this] { detachTask(this, _loadActor(), consoleSource()); }));
    }
    _placeAdd();
}

void CallAdminConsolePage::_select(int index) {
    if (!_views) return;
    // Anything but 1, including the -1 of a bar without a current tab, falls back to the queue.
    _views->setCurrentIndex(index == 1 ? 1 : 0);
    _placeAdd();
}

// Reloads just the tab in view. During loading, refusal or error there are no views, and F5 does
// nothing.
void CallAdminConsolePage::_reloadShown() {
    if (!_views) return;
    if (_views->currentWidget() == _queue) {
        detachTask(_queue, _queue->_load(), consoleSource());
    } else if (_sources) {
        detachTask(_sources, _sources->_load(), consoleSource());
    }
}

void CallAdminConsolePage::_placeAdd() {
    const bool shown = _views && _sources && _views->currentWidget() == _sources;
    _add->setVisible(shown);
    if (!shown) return;
    _add->setEnabled(!_sources->isBusy());
    _add->adjustSize();
    // Keeps 24 pixels from the right and bottom edges: on a page 800 wide, a 120-wide button
    // starts at x = 656. adjustSize() has to come first, as the width follows the translated text,
    // and raise() lifts the button above content added after it.
    _add->move(width() - _add->width() - 24, height() - _add->height() - 24);
    _add->raise();
}

} // namespace inkvale
