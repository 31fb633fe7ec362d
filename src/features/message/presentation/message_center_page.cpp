/*
 * Shows the message centre: a bar with back, refresh and mark-all-read above a stack that holds
 * either the three tabs or a sign-in prompt. A session change passes through _onSessionChanged,
 * which builds the fitting side and drops the other, then through _retranslate and _updateDots,
 * which put in texts, icons and colours. The chosen tab lives in _index, so it outlasts a rebuild
 * of the tabs. Unread counts come from the shared notifier, and _refreshSeed tells the tabs that
 * their messages have changed.
 */
#include "features/message/presentation/message_center_page.h"

#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "app/theme_service.h"
#include "features/message/application/message_unread_notifier.h"
#include "features/user/application/user_session_notifier.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_action_bar.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// The tab order is trend, notification, private. The four index functions below, the addTab calls
// in _buildTabs and the fixed index in privateTab all rely on it and have to change together.
constexpr int messageTabCount = 3;

// Index 0 is covered by the default branch, as is any index outside the range.
MessageType messageTabType(int index) {
    switch (index) {
    case 1: return MessageType::notification;
    case 2: return MessageType::private_;
    default: return MessageType::trend;
    }
}

const char *messageTabLabelName(int index) {
    switch (index) {
    case 1: return "message-system-unread-tab";
    case 2: return "message-private-unread-tab";
    default: return "message-trend-unread-tab";
    }
}

QString messageTabText(int index) {
    switch (index) {
    case 1: return appText(MessageKeys::messageSystemTab);
    case 2: return appText(MessageKeys::messagePrivateTab);
    default: return appText(MessageKeys::messageTrendTab);
    }
}

qint64 messageTabCountOf(int index, const MessageUnreadState &state) {
    switch (index) {
    case 1: return state.systemCount;
    case 2: return state.privateCount;
    default: return state.trendCount;
    }
}

// The unread dot: 7 by 7 in the theme's error colour.
class MessageTabDot : public QWidget {
public:
    explicit MessageTabDot(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("message-tab-unread-dot"));
        setFixedSize(7, 7);
        setAccessibleName(QStringLiteral("Unread"));
    }

protected:
    // The colour is taken from the theme at each paint, so a repaint is enough after a theme
    // change.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeService::instance()->theme().scheme.error);
        painter.drawEllipse(rect());
    }
};

QToolButton *messageBarButton(const QString &name, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

UnreadTabLabel::UnreadTabLabel(const QString &name, QWidget *parent) : QWidget(parent) {
    setObjectName(name);
    // Clicks belong to the tab under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    _text = new QLabel(this);
    _text->setObjectName(QStringLiteral("message-tab-text"));
    _text->setTextFormat(Qt::PlainText);
    row->addWidget(_text);
    _dot = new MessageTabDot(this);
    // The tab keeps its width when the dot comes and goes.
    QSizePolicy keep = _dot->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    _dot->setSizePolicy(keep);
    // Starts without a dot; set decides once the counts are known.
    _dot->hide();
    row->addWidget(_dot, 0, Qt::AlignVCenter);
}

void UnreadTabLabel::set(const QString &text, bool unread, const QColor &ink) {
    _text->setText(text);
    // The colour becomes part of the style text, so a change of theme or selection needs another
    // call of set.
    _text->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(ink)));
    _dot->setVisible(unread);
    // The dot is only drawn, so the accessible name has to carry it: a tab "Private" with unread
    // messages is read as "Private, Unread".
    setAccessibleName(unread ? text + QStringLiteral(", Unread") : text);
    // Comes last, because the width depends on the new text.
    adjustSize();
}

// isVisible would also be false while the page itself is not on screen; isHidden tells only
// whether the dot was hidden by set.
bool UnreadTabLabel::hasDot() const { return !_dot->isHidden(); }

MessageCenterPage::MessageCenterPage(MessageScreenServices services, std::shared_ptr<UserSessionNotifier> session,
                                     QWidget *parent)
    : QWidget(parent), _services(std::move(services)), _session(std::move(session)) {
    setObjectName(QStringLiteral("message-center-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("message-center-bar"));
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    auto *back = new SharedAppBarBackButton([this] { _back(); }, std::nullopt, bar);
    back->setObjectName(QStringLiteral("message-center-back"));
    back->setAccessibleName(back->toolTip());
    row->addWidget(back);
    _title = new QLabel(bar);
    _title->setObjectName(QStringLiteral("message-center-title"));
    _title->setTextFormat(Qt::PlainText);
    _title->setProperty("appText", QStringLiteral("titleLarge"));
    row->addWidget(_title, 1);
    // No pull gesture on the desktop: the button and F5 look again.
    _refresh = messageBarButton(QStringLiteral("message-center-refresh"), bar);
    sharedBindLineIcon(_refresh, QStringLiteral("restart"), [this] { return SharedSchemeColors::of(this).onSurface; }, 20);
    // The button and the shortcut share one method, so both act on the tab in front.
    connect(_refresh, &QToolButton::clicked, this, [this] { refreshShownTab(); });
    row->addWidget(_refresh);
    _markAllRead = messageBarButton(QStringLiteral("message-center-mark-all-read"), bar);
    connect(_markAllRead, &QToolButton::clicked, this, [this] { detachTask(this, _handleMarkAllRead(), QStringLiteral("message")); });
    row->addWidget(_markAllRead);
    outer->addWidget(bar);

    // The shortcut works while the focus is in this page or one of its children, so it does not
    // answer for other pages in the same window.
    auto *refreshKey = new QShortcut(QKeySequence::Refresh, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(refreshKey, &QShortcut::activated, this, [this] { refreshShownTab(); });

    _stack = new QStackedWidget(this);
    outer->addWidget(_stack, 1);

    // Session and notifier may both be null: without a session the page shows the prompt, without
    // a notifier the counts come from a default state.
    if (_session) connect(_session.get(), &UserSessionNotifier::stateChanged, this, [this] { _onSessionChanged(); });
    if (_services.unread) connect(_services.unread.get(), &MessageUnreadNotifier::changed, this, [this] { _updateDots(); });
    // A theme change takes the same way as a language change, because _retranslate also renews the
    // coloured icon and the tab colours.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _retranslate(); });
    connectRetranslate(this, [this] { _retranslate(); });
    // Has to follow the creation of the bar and the stack: it fills the stack and, through
    // _retranslate, writes to the title and both buttons.
    _onSessionChanged();

    // The dots are current when the centre opens.
    const QPointer<MessageCenterPage> self(this);
    // Put off until the event loop runs again, so the refresh starts after the constructor has
    // returned.
    QTimer::singleShot(0, this, [self] {
        if (self && self->_services.unread) detachTask(self->_services.unread->refresh(), QStringLiteral("message"));
    });
}

// Does not look at whether the session is authenticated; _onSessionChanged checks that itself
// before it uses the id.
QString MessageCenterPage::_identityId() const {
    if (!_session || !_session->state().identity) return {};
    return _session->state().identity->id;
}

void MessageCenterPage::_onSessionChanged() {
    const bool signedIn = _session && _session->state().isAuthenticated();
    const QString userId = signedIn ? _identityId() : QString();
    // Keeps the present view when nothing relevant changed, so a state update for the same user
    // does not throw away loaded lists. A switch from user A to user B rebuilds although both are
    // signed in. The last test lets the first call through, when neither view exists yet.
    if (signedIn == _signedIn && (!signedIn || userId == _tabsUserId) && (_tabs || _prompt)) return;
    _signedIn = signedIn;
    if (signedIn) {
        _buildTabs();
    } else {
        _buildPrompt();
    }
    // Runs after either build, as new tabs have no texts yet and the bar's buttons depend on
    // _signedIn.
    _retranslate();
}

void MessageCenterPage::_buildTabs() {
    if (_tabs) {
        // removeWidget only takes the page out of the stack and does not delete it, hence the
        // second step. Deletion is delayed, so widgets that are still handling an event are not
        // destroyed under it.
        _stack->removeWidget(_tabs);
        _tabs->deleteLater();
        _tabs = nullptr;
    }
    // Remembered so that _onSessionChanged can tell another user from the same one.
    _tabsUserId = _identityId();
    _tabs = new QTabWidget(_stack);
    _tabs->setObjectName(QStringLiteral("message-center-tabs"));
    _tabs->setDocumentMode(true);
    _tabs->tabBar()->setDrawBase(false);
    _tabs->tabBar()->setExpanding(true);
    // The old labels belong to the old tab bar and go with it, so these plain pointers must be
    // dropped as well.
    _labels.clear();
    // The tab's own text stays empty, since the UnreadTabLabel set below shows it. The current
    // seed goes in at creation, so new tabs start level with the page.
    _tabs->addTab(new MessageListTab(MessageType::trend, _tabsUserId, _services, _refreshSeed,
                                     appText(MessageKeys::messageTrendEmpty)),
                  QString());
    _tabs->addTab(new MessageListTab(MessageType::notification, _tabsUserId, _services, _refreshSeed,
                                     appText(MessageKeys::messageSystemEmpty)),
                  QString());
    _tabs->addTab(new MessagePrivateTab(_tabsUserId, _services, _refreshSeed), QString());
    for (int index = 0; index < messageTabCount; ++index) {
        auto *label = new UnreadTabLabel(QLatin1String(messageTabLabelName(index)));
        // The tab bar becomes the label's parent here, which is why the label is created without
        // one.
        _tabs->tabBar()->setTabButton(index, QTabBar::LeftSide, label);
        _labels << label;
    }
    // Brings back the tab chosen before a rebuild, or by setCurrentIndex while the prompt was
    // shown. It comes before the connection, so the handler does not run for it.
    _tabs->setCurrentIndex(_index);
    connect(_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // The signal carries -1 when no tab is left; ignoring it keeps the remembered choice.
        if (index >= 0) _index = index;
        // The selected tab's label has its own colour, so the labels are set again on each switch.
        _updateDots();
    });
    _stack->addWidget(_tabs);
    _stack->setCurrentWidget(_tabs);
    // The prompt goes only after the tabs are in front, so the stack is not empty in between.
    if (_prompt) {
        _stack->removeWidget(_prompt);
        _prompt->deleteLater();
        _prompt = nullptr;
    }
}

void MessageCenterPage::_buildPrompt() {
    if (_tabs) {
        _stack->removeWidget(_tabs);
        _tabs->deleteLater();
        _tabs = nullptr;
        // _updateDots walks this list, so it must not keep labels of tabs that are going away.
        _labels.clear();
    }
    _tabsUserId.clear();
    // A prompt that already stands is kept.
    if (_prompt) return;
    auto *description = new QLabel(appText(MessageKeys::messageLoginGateDescription));
    description->setObjectName(QStringLiteral("message-login-description"));
    description->setTextFormat(Qt::PlainText);
    description->setWordWrap(true);
    auto *hint = new QLabel(appText(MessageKeys::userContinueAsGuest));
    hint->setObjectName(QStringLiteral("message-login-hint"));
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    hint->setProperty("appText", QStringLiteral("bodySmall"));
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    auto *signIn = new QPushButton(sharedLineIcon(QStringLiteral("login"), scheme.onPrimary, 18),
                                   appText(MessageKeys::userGoToLogin));
    signIn->setObjectName(QStringLiteral("message-login-button"));
    signIn->setAccessibleName(signIn->text());
    signIn->setProperty("appButton", QStringLiteral("filled"));
    signIn->setCursor(Qt::PointingHandCursor);
    signIn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(signIn, &QPushButton::clicked, this, [this] {
        if (AppRouter *router = AppRouter::of(this)) {
            // Passes this page's path along as "from"; without a router the click does nothing.
            router->pushNamed(QStringLiteral("user-login"), {}, {{QStringLiteral("from"), QStringLiteral("/messages")}});
        }
    });
    auto *card = new SharedFeatureSectionCard(appText(MessageKeys::messageLoginGateTitle), nullptr, {description, hint, signIn});
    card->setObjectName(QStringLiteral("message-login-card"));
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(card);
    layout->addStretch(1);
    _prompt = new SharedFeaturePageBody(column);
    _prompt->setObjectName(QStringLiteral("message-login-prompt"));
    _stack->addWidget(_prompt);
    _stack->setCurrentWidget(_prompt);
}

void MessageCenterPage::setCurrentIndex(int index) {
    // Out-of-range values are pulled in, so 7 becomes 2 and -1 becomes 0. The index is stored even
    // while signed out, and _buildTabs applies it later.
    _index = std::clamp(index, 0, messageTabCount - 1);
    if (_tabs) _tabs->setCurrentIndex(_index);
}

MessagePrivateTab *MessageCenterPage::privateTab() const {
    // Null while signed out, so callers have to test the result.
    return _tabs ? qobject_cast<MessagePrivateTab *>(_tabs->widget(2)) : nullptr;
}

MessageListTab *MessageCenterPage::listTab(MessageType type) const {
    if (!_tabs) return nullptr;
    for (int index = 0; index < _tabs->count(); ++index) {
        auto *tab = qobject_cast<MessageListTab *>(_tabs->widget(index));
        if (tab && tab->type() == type) return tab;
    }
    return nullptr;
}

void MessageCenterPage::_updateDots() {
    const MessageUnreadState state = _services.unread ? _services.unread->state() : MessageUnreadState{};
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    if (_tabs) {
        // The accent colour is written into the style text, so the sheet is set again on each
        // call; that is how a theme change reaches the tabs.
        _tabs->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { background: transparent; padding: 10px 4px; border: none; "
                                                      "border-bottom: 2px solid transparent; }"
                                                      "QTabBar::tab:selected { border-bottom: 2px solid %1; }")
                                           .arg(AppColors::css(scheme.primary)));
    }
    // While the prompt is shown the list is empty and the loop does nothing.
    for (int index = 0; index < _labels.size(); ++index) {
        const QString text = messageTabText(index);
        const bool unread = messageTabCountOf(index, state) > 0;
        _labels.at(index)->set(text, unread, index == _index ? scheme.primary : scheme.onSurfaceVariant);
        // The tab has no text of its own, so the name read out, with its unread mark, is copied
        // from the label.
        if (_tabs) _tabs->tabBar()->setAccessibleTabName(index, _labels.at(index)->accessibleName());
    }
}

void MessageCenterPage::_retranslate() {
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    _title->setText(appText(MessageKeys::messageCenterTitle));
    setWindowTitle(_title->text());
    // The tabs take the keyboard as one control: read out as the message centre.
    if (_tabs) _tabs->setAccessibleName(_title->text());
    _refresh->setToolTip(appText(QStringLiteral("retry")));
    _refresh->setAccessibleName(_refresh->toolTip());
    _markAllRead->setToolTip(appText(MessageKeys::messageMarkAllRead));
    _markAllRead->setAccessibleName(_markAllRead->toolTip());
    // This icon is drawn in a fixed colour and has to be made again for a new theme; the refresh
    // button was given a function for its colour instead.
    _markAllRead->setIcon(sharedLineIcon(QStringLiteral("doneAll"), scheme.onSurface, 20));
    _markAllRead->setIconSize(QSize(20, 20));
    // Both actions need a signed-in user, so their buttons are hidden beside the prompt.
    _markAllRead->setVisible(_signedIn);
    _refresh->setVisible(_signedIn);
    _updateDots();
}

void MessageCenterPage::refreshShownTab() {
    if (!_tabs) return;
    // The two casts sort out which kind of tab is in front. The task is tied to that tab, not to
    // the page, because a rebuild can remove the tab first.
    if (auto *tab = qobject_cast<MessageListTab *>(_tabs->currentWidget())) detachTask(tab, tab->refresh(), QStringLiteral("message"));
    if (auto *tab = qobject_cast<MessagePrivateTab *>(_tabs->currentWidget())) detachTask(tab, tab->refresh(), QStringLiteral("message"));
}

UiTask<> MessageCenterPage::_handleMarkAllRead() {
    const QString userId = TextRules::trim(_identityId());
    // Without a user or a notifier nothing is marked and the lists are not asked to reload.
    if (userId.isEmpty() || !_services.unread) co_return;
    // This copy keeps the notifier alive for the length of the wait, independently of the page's
    // own pointer.
    const std::shared_ptr<MessageUnreadNotifier> unread = _services.unread;
    // The type is worked out before the wait, so switching tabs meanwhile does not change which
    // messages are marked.
    co_await unread->markAllRead(messageTabType(_index));
    // Raised only after the marking is over, so that the lists react to the new read state. A seed
    // of 0 becomes 1, and each tab receives it, not just the one that was marked.
    ++_refreshSeed;
    for (MessageType type : {MessageType::trend, MessageType::notification}) {
        // The tabs are looked up after the wait, since a session change may have replaced or
        // removed them in the meantime.
        if (MessageListTab *tab = listTab(type)) tab->setRefreshSeed(_refreshSeed);
    }
    if (MessagePrivateTab *tab = privateTab()) tab->setRefreshSeed(_refreshSeed);
}

void MessageCenterPage::_back() {
    AppRouter *router = AppRouter::of(this);
    // Does nothing when there is no earlier page to return to.
    if (router && router->canPop()) router->pop();
}

} // namespace inkvale
