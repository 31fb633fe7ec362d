/*
 * Puts a scaffold on a page as its whole layout and floats a publish button outside that layout,
 * in the lower right corner. The constructor wires the buttons once; the owning page calls
 * retranslate for the texts, and an event filter on the page keeps the button in its corner. The
 * free functions supply the loading view, the message panel, the confirm question and the route
 * push.
 */
#include "features/call_for_works/presentation/call_page_chrome.h"

#include "app/navigation/app_router.h"
#include "features/community/presentation/community_state_panel.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_confirm_sheet.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QEvent>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

CallPageChrome::CallPageChrome(QWidget *page, const QString &name, std::function<void()> onRefresh)
    : QObject(page), _page(page) {
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    _scaffold = new SharedFeatureScaffold(720, page);
    layout->addWidget(_scaffold);
    _refresh = _scaffold->addAction(name + QStringLiteral("-refresh"), QStringLiteral("refresh"), onRefresh);
    _mine = _scaffold->addAction(name + QStringLiteral("-mine"), QStringLiteral("personOutline"),
                                 [page] { callPushNamed(page, QStringLiteral("call-mine")); });
    // Pulling down to refresh is a press of F5 here.
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_F5), page);
    // F5 works only while the focus is on the page or inside it, so it does not refresh from
    // elsewhere in the window.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, page, onRefresh);

    _publish = new QPushButton(page);
    _publish->setObjectName(name + QStringLiteral("-publish"));
    _publish->setProperty("appButton", QStringLiteral("filled"));
    _publish->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(_publish, QStringLiteral("add"), [this] { return SharedSchemeColors::of(_publish).onPrimary; }, 18);
    connect(_publish, &QPushButton::clicked, page, [page] { callPushNamed(page, QStringLiteral("call-publish")); });
    // No layout manages the publish button, so the page's resize and show events are the cue to
    // move it.
    page->installEventFilter(this);
    _placePublish();
}

void CallPageChrome::retranslate(const QString &title) {
    _scaffold->setTitle(title);
    SharedFeatureScaffold::setActionLabel(_mine, appText(MessageKeys::callListMineAction));
    SharedFeatureScaffold::setActionLabel(_refresh, appText(MessageKeys::callRefreshAction));
    _publish->setText(appText(MessageKeys::callListPublishAction));
    _publish->setAccessibleName(_publish->text());
    // A new language changes the width of the button's text, and the right edge must stay where it
    // was.
    _placePublish();
}

bool CallPageChrome::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _page && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) _placePublish();
    // The base class returns false, so the page still receives the events watched here.
    return QObject::eventFilter(watched, event);
}

void CallPageChrome::_placePublish() {
    // The size must be settled first, because the position is worked out from it: on an 800 by 600
    // page a 120 by 40 button goes to 656, 536, which leaves 24 pixels to the right and below.
    _publish->adjustSize();
    _publish->move(_page->width() - _publish->width() - 24, _page->height() - _publish->height() - 24);
    _publish->raise();
}

QWidget *callLoadingView(QWidget *parent) {
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("call-loading"));
    view->setMinimumHeight(320);
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    column->addWidget(new SharedProgressRing(28, SharedSchemeColors::current().primary, view), 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

CommunityStatePanel *callStatePanel(const QString &name, const QString &title, const QString &text,
                                    const QString &actionLabel, std::function<void()> action) {
    // The panel has no parent yet; the caller takes it over, for instance by adding it to a
    // layout.
    auto *panel = new CommunityStatePanel(title, text);
    panel->setObjectName(name);
    panel->setMinimumHeight(320);
    if (!actionLabel.isEmpty() && action) panel->setAction(actionLabel, std::move(action));
    return panel;
}

QCoro::Task<bool> callConfirmCloseOrDelete(QWidget *context, bool deleting, QString objectPrefix) {
    // The sheet lives in the coroutine's frame, so it outlasts the wait for the answer.
    SharedConfirmSheet sheet;
    sheet.title = appText(deleting ? MessageKeys::callMineDeleteConfirmTitle : MessageKeys::callMineCloseConfirmTitle);
    sheet.body = appText(deleting ? MessageKeys::callMineDeleteConfirmBody : MessageKeys::callMineCloseConfirmBody);
    sheet.confirmText = appText(MessageKeys::confirm);
    sheet.cancelText = appText(MessageKeys::cancel);
    sheet.objectPrefix = std::move(objectPrefix);
    sheet.cancelIsDefault = deleting;
    const bool confirmed = co_await showSharedConfirmSheet(context, sheet);
    co_return confirmed;
}

void callPushNamed(const QWidget *from, const QString &name, const QHash<QString, QString> &pathParameters,
                   const QList<std::pair<QString, QString>> &queryParameters) {
    // From a widget without a router the push does nothing.
    if (AppRouter *router = AppRouter::of(from)) router->pushNamed(name, pathParameters, queryParameters);
}

} // namespace inkvale
