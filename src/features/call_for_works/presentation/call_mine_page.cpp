/*
 * Shows the signed-in user's own calls and favourites in two tabs, and a sign-in notice to others.
 * The page checks the sign-in state when it is built and when it is shown, and swaps its content
 * only if that state has changed. A tab is created on first choice, loads its own list and redraws
 * itself from its loading, error and item state. Editing, closing or deleting a post ends in a
 * reload of that tab, so the list shows what the repository holds. Close and delete share one path
 * that asks for confirmation and disables the buttons while the request runs.
 */
#include "features/call_for_works/presentation/call_mine_page.h"

#include "app/navigation/app_route_result.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/call_for_works/data/call_repository.h"
#include "features/call_for_works/presentation/call_cards.h"
#include "features/call_for_works/presentation/call_error_message.h"
#include "features/call_for_works/presentation/call_page_chrome.h"
#include "features/community/presentation/community_state_panel.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_app_button.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_rounded_box.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

const QString &callMineSource() {
    static const QString source = QStringLiteral("call.mine");
    return source;
}

// Looked up on each call and not cached, so the colour lambdas below yield the colours of the
// theme in force when they run.
const AppColorScheme &mineScheme() { return ThemeService::instance()->theme().scheme; }

} // namespace

// Closed and archived calls share the outline colour, which is also the answer for a value outside
// the enum.
QColor callStatusColor(CallStatus status) {
    const AppColorScheme &scheme = mineScheme();
    switch (status) {
    case CallStatus::open:
        return scheme.primary;
    case CallStatus::closingSoon:
        // A scheme may come without a tertiary colour; a QColor that was never set is invalid, and
        // the secondary one then stands in.
        return scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
    case CallStatus::closed:
    case CallStatus::archived:
        break;
    }
    return scheme.outline;
}

// Archived leaves the switch and gets the text after it, so the function returns something for an
// unexpected value too.
QString callStatusText(CallStatus status) {
    switch (status) {
    case CallStatus::open:
        return appText(MessageKeys::callStatusOpen);
    case CallStatus::closingSoon:
        return appText(MessageKeys::callStatusClosingSoon);
    case CallStatus::closed:
        return appText(MessageKeys::callStatusClosed);
    case CallStatus::archived:
        break;
    }
    return appText(MessageKeys::callStatusArchived);
}

// The kind is fixed for the life of the tab and decides the request, the empty state and the type
// of card. The first load starts right here, so creating a tab is enough to fill it.
CallMineTab::CallMineTab(CallMineTabKind kind, std::shared_ptr<CallRepository> repository, QWidget *parent)
    : QWidget(parent), _kind(kind), _repository(std::move(repository)) {
    setObjectName(kind == CallMineTabKind::posts ? QStringLiteral("call-mine-posts") : QStringLiteral("call-mine-favorites"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    connectRetranslate(this, [this] { _render(); });
    detachTask(this, _load(), callMineSource());
}

// Overlapping loads are allowed, for instance a refresh during the reload after a delete. The last
// one started wins, and an older one returns without rendering or emitting loadFinished.
UiTask<> CallMineTab::_load() {
    const quint64 generation = ++_generation;
    _loading = true;
    _errorText.reset();
    _render();
    try {
        SocialPagedResponse<CallItem> page;
        if (_kind == CallMineTabKind::posts) {
            page = co_await _repository->listMyCalls(100);
        } else {
            page = co_await _repository->listMyFavorites(100);
        }
        if (generation != _generation) co_return;
        _items = std::move(page.items);
    } catch (...) {
        if (generation != _generation) co_return;
        // The items of the last good load are kept, but _render tests the error first and shows
        // the retry panel in their place.
        _errorText = callErrorMessage(*_repository, std::current_exception());
    }
    _loading = false;
    _render();
    emit loadFinished();
}

// The item is held by value because the coroutine waits for the publish page to close, and the
// card that was pressed may be gone by then.
UiTask<> CallMineTab::_edit(CallItem item) {
    AppRouter *router = AppRouter::of(this);
    if (!router) co_return;
    QCoro::Task<std::optional<QVariant>> publishing =
        AppRouteResult::pushNamed(router, QStringLiteral("call-publish"), {}, {{QStringLiteral("callId"), item.id}});
    // The result of the route is not looked at: the list is reloaded whether or not the user saved
    // anything.
    co_await std::move(publishing);
    co_await _load();
}

UiTask<> CallMineTab::_close(CallItem item) { co_await _ask(std::move(item), false); }

UiTask<> CallMineTab::_delete(CallItem item) { co_await _ask(std::move(item), true); }

// Declining the dialog leaves the list as it was and emits no actionFinished. After a confirmation
// the signal comes on success and on failure alike.
UiTask<> CallMineTab::_ask(CallItem item, bool deleting) {
    const QString prefix = deleting ? QStringLiteral("call-mine-delete") : QStringLiteral("call-mine-close");
    const bool confirmed = co_await callConfirmCloseOrDelete(this, deleting, prefix);
    if (!confirmed) co_return;
    // The render that follows rebuilds the cards with disabled buttons, so no second edit, close
    // or delete can be pressed from them while this request runs.
    _busy = true;
    _render();
    try {
        if (deleting) {
            co_await _repository->deleteCall(item.id);
        } else {
            co_await _repository->closeCall(item.id);
            AppSnackBar::show(this, appText(MessageKeys::callMineActionSaved));
        }
        // Cleared before the reload because _load draws the new list itself, and cards built while
        // the flag is set would come out disabled.
        _busy = false;
        co_await _load();
    } catch (...) {
        // Reached when the close or delete request fails. A listing that fails inside _load is
        // caught there and becomes the retry panel.
        AppSnackBar::show(this, callErrorMessage(*_repository, std::current_exception()));
    }
    // Needed on the failure path, where no reload has happened and the cards on screen still have
    // their buttons disabled.
    _busy = false;
    _render();
    emit actionFinished();
}

// Rebuilds the whole content from the state in a fixed order: loading, then error, then empty,
// then the list. Callers set the fields first and then call this.
void CallMineTab::_render() {
    if (_content) {
        // Deletion is put off because this can run from a button inside the old content, such as
        // retry, whose handler must be able to finish. Hiding it at once keeps the old and new
        // content from showing together until then.
        _content->hide();
        _content->deleteLater();
    }
    if (_loading) {
        _content = callLoadingView(this);
    } else if (_errorText) {
        _content = callStatePanel(QStringLiteral("call-mine-error"), appText(MessageKeys::callRetryTitle), *_errorText,
                                  appText(MessageKeys::callRetryAction), [this] { detachTask(this, _load(), callMineSource()); });
    } else if (_items.isEmpty()) {
        _content = _emptyState(this);
    } else {
        auto *list = new QWidget(this);
        list->setObjectName(QStringLiteral("call-mine-list"));
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(16, 12, 16, 24);
        column->setSpacing(12);
        // The const view lets the loop read the shared list without making a deep copy of it.
        for (const CallItem &item : std::as_const(_items)) {
            column->addWidget(_kind == CallMineTabKind::posts ? _postCard(item, list) : _favoriteRow(item, list));
        }
        column->addStretch(1);
        _content = list;
    }
    _column->addWidget(_content);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    _content->show();
}

// Both kinds get an icon, a title and a hint; the posts tab also gets a button that leads to
// publishing.
QWidget *CallMineTab::_emptyState(QWidget *parent) {
    const bool posts = _kind == CallMineTabKind::posts;
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("call-mine-empty"));
    view->setMinimumHeight(320);
    auto *column = new QVBoxLayout(view);
    column->setSpacing(10);
    // Together with the stretch at the end this centres the block vertically within the minimum
    // height set above.
    column->addStretch(1);
    auto *square = new SharedRoundedBox(view);
    square->setFixedSize(64, 64);
    square->setLook(mineScheme().primaryContainer, Qt::transparent, 16);
    auto *squareLayout = new QVBoxLayout(square);
    auto *icon = new QLabel(square);
    icon->setFixedSize(32, 32);
    sharedBindLineIcon(icon, posts ? QStringLiteral("campaign") : QStringLiteral("star"),
                       [] { return mineScheme().onPrimaryContainer; }, 32);
    squareLayout->addWidget(icon, 0, Qt::AlignCenter);
    column->addWidget(square, 0, Qt::AlignHCenter);
    const auto centred = [view](const QString &text, const QString &role, const QString &name) {
        auto *label = new QLabel(text, view);
        label->setObjectName(name);
        // Plain text is forced so that the label shows its string literally and does not detect
        // markup in it.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter);
        label->setProperty("appText", role);
        return label;
    };
    QLabel *title = centred(appText(posts ? MessageKeys::callMinePostsEmpty : MessageKeys::callMineFavoritesEmpty),
                            QStringLiteral("titleMedium"), QStringLiteral("call-mine-empty-title"));
    title->setStyleSheet(QStringLiteral("font-weight: 700;"));
    column->addWidget(title);
    column->addWidget(centred(appText(posts ? MessageKeys::callMinePostsEmptyHint : MessageKeys::callMineFavoritesEmptyHint),
                              QStringLiteral("bodySmall"), QStringLiteral("call-mine-empty-hint")));
    if (posts) {
        QPushButton *publish =
            sharedAppButton(appText(MessageKeys::callListPublishAction), QStringLiteral("call-mine-publish"), QStringLiteral("filled"), view);
        sharedBindLineIcon(publish, QStringLiteral("add"), [] { return mineScheme().onPrimary; }, 18);
        connect(publish, &QPushButton::clicked, this, [this] { callPushNamed(this, QStringLiteral("call-publish")); });
        column->addWidget(publish, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return view;
}

QWidget *CallMineTab::_postCard(const CallItem &item, QWidget *parent) {
    // The card's press handler outlives this call, while item refers to an entry of a list that a
    // reload replaces, so the id is copied.
    const QString id = item.id;
    auto *card = new CallSurfaceCard(14, [this, id] {
        callPushNamed(this, QStringLiteral("call-detail"), {{QStringLiteral("callId"), id}});
    }, parent);
    card->setObjectName(QStringLiteral("call-mine-card-") + id);
    card->setAccessibleName(item.title);
    auto *head = new QHBoxLayout;
    head->addWidget(callText(item.title, SharedTextRole::titleSmall, 1, [] { return mineScheme().onSurface; }, card, 700), 1);
    auto *badge = new SharedRoundedBox(card);
    badge->setObjectName(QStringLiteral("call-mine-status"));
    QColor tint = callStatusColor(item.status);
    QColor fill = tint;
    // The badge is filled with the status colour at 14 percent opacity, and its text uses the same
    // colour at full strength.
    fill.setAlphaF(0.14);
    badge->setLook(fill, Qt::transparent, 10);
    auto *badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(8, 2, 8, 2);
    SharedText *status = callText(callStatusText(item.status), SharedTextRole::labelSmall, 1, [tint] { return tint; }, badge, 700);
    status->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    badgeLayout->addWidget(status);
    badge->setAccessibleName(status->text());
    head->addWidget(badge, 0, Qt::AlignTop);
    card->column()->addLayout(head);
    card->column()->addWidget(callText(item.summary, SharedTextRole::bodySmall, 2, [] { return mineScheme().onSurfaceVariant; }, card));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Builds one action button and adds it to the row. Capturing by reference is fine here since
    // the lambda is used only inside this method, while the run callback is moved into the
    // connection and lives on with the button.
    const auto add = [&](const char *name, QLatin1StringView label, std::function<void()> run) {
        // The id is appended after arg() has run, so a percent sign in it is not taken for a
        // placeholder. For "edit" and an id of 42 the name becomes "call-mine-edit-42".
        QPushButton *button = sharedAppButton(appText(label), QStringLiteral("call-mine-%1-").arg(QLatin1String(name)) + id,
                                              QStringLiteral("outlined"), card);
        // The title is added because the same button labels repeat on the other cards.
        button->setAccessibleName(appText(label) + QStringLiteral(": ") + item.title);
        button->setEnabled(!_busy);
        connect(button, &QPushButton::clicked, this, std::move(run));
        buttons->addWidget(button);
        return button;
    };
    // An archived call can no longer be edited or closed, so its card offers delete alone.
    if (item.status != CallStatus::archived) {
        // The handlers hold a copy of the item, since the list entry may be replaced before the
        // button is pressed.
        add("edit", MessageKeys::callMineEdit, [this, item] { detachTask(this, _edit(item), callMineSource()); });
        add("close", MessageKeys::callMineClose, [this, item] { detachTask(this, _close(item), callMineSource()); });
    }
    QPushButton *remove = add("delete", MessageKeys::callMineDelete, [this, item] { detachTask(this, _delete(item), callMineSource()); });
    remove->setStyleSheet(QStringLiteral("color: %1;").arg(mineScheme().error.name()));
    buttons->addStretch(1);
    card->column()->addLayout(buttons);
    return card;
}

// The plain counterpart of _postCard: no status and no actions, just a row that opens the detail
// page.
QWidget *CallMineTab::_favoriteRow(const CallItem &item, QWidget *parent) {
    const QString id = item.id;
    auto *row = new CallSurfaceCard(12, [this, id] {
        callPushNamed(this, QStringLiteral("call-detail"), {{QStringLiteral("callId"), id}});
    }, parent);
    row->setObjectName(QStringLiteral("call-mine-favorite-") + id);
    row->setAccessibleName(item.title);
    auto *line = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(callText(item.title, SharedTextRole::titleSmall, 1, [] { return mineScheme().onSurface; }, row, 700));
    texts->addWidget(callText(item.summary, SharedTextRole::bodySmall, 1, [] { return mineScheme().onSurfaceVariant; }, row));
    line->addLayout(texts, 1);
    auto *chevron = new QLabel(row);
    chevron->setFixedSize(18, 18);
    sharedBindLineIcon(chevron, QStringLiteral("chevronRight"), [] { return mineScheme().onSurfaceVariant; }, 18);
    line->addWidget(chevron);
    row->column()->addLayout(line);
    return row;
}

CallMinePage::CallMinePage(std::shared_ptr<CallRepository> repository, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)) {
    setObjectName(QStringLiteral("call-mine-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scaffold = new SharedFeatureScaffold(720, this);
    layout->addWidget(_scaffold);
    // Shared by the refresh action and F5. It reloads only the tab in front, and while signed out
    // there is no stack, so it does nothing.
    const auto reload = [this] {
        CallMineTab *shown = _views ? qobject_cast<CallMineTab *>(_views->currentWidget()) : nullptr;
        // The task is attached to the tab and not to the page, as it is the tab's state that it
        // works on.
        if (shown) detachTask(shown, shown->_load(), callMineSource());
    };
    QToolButton *refresh = _scaffold->addAction(QStringLiteral("call-mine-refresh"), QStringLiteral("refresh"), reload);
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 works while the focus is on this page or on a widget inside it, and does not react for
    // the rest of the window.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, reload);
    _tabs = new QTabBar;
    _tabs->setObjectName(QStringLiteral("call-mine-tabs"));
    _tabs->setDrawBase(false);
    _tabs->setExpanding(false);
    // The order matters: index 0 is the posts tab and index 1 the favourites, as _select and the
    // captions below assume. The captions start empty and are filled in by the retranslate
    // handler.
    _tabs->addTab(QString());
    _tabs->addTab(QString());
    _scaffold->addBarRow(_tabs);
    connect(_tabs, &QTabBar::currentChanged, this, [this](int index) { _select(index); });
    connectRetranslate(this, [this, refresh] {
        _scaffold->setTitle(appText(MessageKeys::callMineTitle));
        SharedFeatureScaffold::setActionLabel(refresh, appText(MessageKeys::callRefreshAction));
        _tabs->setTabText(0, appText(MessageKeys::callMineTabPosts));
        _tabs->setTabText(1, appText(MessageKeys::callMineTabFavorites));
        _tabs->setAccessibleName(appText(MessageKeys::callMineTitle));
    });
    _render();
}

// Null until the tab has been chosen for the first time, and null again while the user is signed
// out.
CallMineTab *CallMinePage::tab(CallMineTabKind kind) const { return kind == CallMineTabKind::posts ? _posts : _favorites; }

void CallMinePage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The user may have signed in or out while the page was hidden, so the state is compared again
    // here.
    _render();
}

void CallMinePage::_render() {
    const bool signedIn = _repository->isAuthenticated();
    // An unchanged state ends here, so showing the page again keeps the tabs with their loaded
    // lists and scroll positions.
    if (_shownSignedIn == signedIn) return;
    _shownSignedIn = signedIn;
    _tabs->setVisible(signedIn);
    if (!signedIn) {
        // Dropped before the notice takes the place of the stack, so that _select and the refresh
        // find no views to work on.
        _views = nullptr;
        _posts = nullptr;
        _favorites = nullptr;
        _scaffold->setContent(callStatePanel(QStringLiteral("call-mine-signed-out"), appText(MessageKeys::callMineLoginTitle),
                                             appText(MessageKeys::callMineLoginDescription)));
        return;
    }
    _views = new QStackedWidget;
    _views->setObjectName(QStringLiteral("call-mine-views"));
    // A new stack starts without tabs; null pointers make _select create them inside it.
    _posts = nullptr;
    _favorites = nullptr;
    _scaffold->setContent(_views);
    // The tab bar was only hidden, so its current index survives a sign-out and that tab is the
    // one built and loaded first.
    _select(_tabs->currentIndex());
}

void CallMinePage::_select(int index) {
    // Without a stack, as when signed out, there is nowhere to put a tab.
    if (!_views) return;
    // Each tab is built, and loads, when it is first chosen.
    CallMineTab *&tab = index == 1 ? _favorites : _posts;
    // The variable is a reference to the member, so the assignment below stores the new tab in
    // _posts or _favorites and the next choice finds it. An index other than 1 means the posts.
    if (!tab) {
        tab = new CallMineTab(index == 1 ? CallMineTabKind::favorites : CallMineTabKind::posts, _repository, _views);
        _views->addWidget(tab);
    }
    // Switching back to a tab that exists does not reload it; its list stays as it was until a
    // refresh or an action.
    _views->setCurrentWidget(tab);
}

} // namespace inkvale
