/*
 * Builds the author's own page: an account card, an optional growth preview and two blocks of menu
 * rows, each leading to a route. The constructor lays out the fixed frame once, and _rebuild fills
 * it from the session, settings, unread and update states, running again on a change of any of
 * them, of the theme or of the language. Rows are made anew in content but keep their widgets by
 * key. Whether the administration row shows is asked of the back end, and a generation counter
 * drops answers about an earlier account. Every service may be null, and the page then shows what
 * a guest would see or leaves the part out.
 */
#include "features/library/presentation/library_mine_page.h"

#include "app/app_theme.h"
#include "app/desktop/desktop_utility_panel.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_result.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_snack_bar.h"
#include "features/growth/data/growth_repository.h"
#include "features/growth/presentation/growth_previews.h"
#include "features/message/application/message_unread_notifier.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/settings/application/app_update_notifier.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/user/application/user_session_notifier.h"
#include "shared/presentation/user_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/user_avatar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

constexpr QLatin1StringView mineSource{"library_mine"};

// The growth page over this one; done when the author comes back from it.
QCoro::Task<> pushGrowthHome(QPointer<QWidget> page) {
    // The page may be gone by the time the coroutine runs, so it comes as a guarded pointer;
    // without a page or a router the task finishes at once.
    AppRouter *router = page ? AppRouter::of(page) : nullptr;
    if (!router) co_return;
    // A local of the coroutine, so the name stays alive for as long as the push is awaited.
    const QString route = QStringLiteral("growth-home");
    co_await AppRouteResult::pushNamed(router, route);
}

// Looks at the kind of the identity and not at the session status, so it can hold while the
// session is still being restored. The card's name, number and avatar follow this test; the rows
// and routes follow isSignedIn.
bool isAuthenticatedKind(const UserSessionState &state) {
    return state.identity && state.identity->kind == UserIdentityKind::authenticated;
}

// A button as tall as its laid-out texts need at its width, so wrapped lines are never cut.
class MineTextButton final : public QPushButton {
public:
    using QPushButton::QPushButton;
    // QPushButton measures its own text and icon, which are empty here, and knows nothing of a
    // layout inside it. The layout is asked instead, and the base class answers while there is
    // none.
    QSize sizeHint() const override { return layout() ? layout()->totalSizeHint() : QPushButton::sizeHint(); }
    QSize minimumSizeHint() const override {
        // The minimum width is zero so that a long title wraps in a narrow window instead of
        // forcing the column wider; the height still comes from the layout.
        return layout() ? QSize(0, layout()->totalMinimumSize().height()) : QPushButton::minimumSizeHint();
    }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override {
        // The fixed minimum still counts: with a minimum of 92, texts that need 70 give 92 and
        // texts that need 110 give 110.
        return layout() ? std::max(minimumHeight(), layout()->totalHeightForWidth(width)) : QPushButton::heightForWidth(width);
    }
};

// A small text of at most two lines: what does not fit ends in an ellipsis instead of being cut.
class MineTwoLineLabel final : public QLabel {
public:
    using QLabel::QLabel;
    void setFullText(const QString &text) {
        // Kept apart from the shown text, because a later resize has to shorten the whole text
        // again; starting from an already shortened one would never bring the lost words back when
        // the label widens.
        _full = text;
        setToolTip(text.toHtmlEscaped());
        _elide();
    }
    const QString &fullText() const { return _full; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        _elide();
    }

private:
    // Lays the text out at the current width, takes the first two lines and shortens the second if
    // text is left over. With 100 characters and lines of 40, consumed is 80 after two lines; the
    // second then restarts at 80 - 40 = 40, and everything from there on is elided to one line
    // width.
    void _elide() {
        // Before the first layout pass the width can be zero, and a text line needs a positive
        // width to be broken at.
        const int width = std::max(1, contentsRect().width());
        QTextLayout layout(_full, font());
        layout.beginLayout();
        QStringList lines;
        int consumed = 0;
        for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < 2; line = layout.createLine()) {
            line.setLineWidth(width);
            lines << _full.mid(line.textStart(), line.textLength());
            consumed = line.textStart() + line.textLength();
        }
        layout.endLayout();
        if (consumed < _full.size() && lines.size() == 2) {
            // The elision gets the rest of the text and not just the second line: that line fits
            // the width by itself and would come back without an ellipsis.
            lines[1] = fontMetrics().elidedText(_full.mid(consumed - lines[1].size()), Qt::ElideRight, width);
        }
        const QString shown = lines.join(QLatin1Char('\n')).trimmed();
        // Setting a text asks the parent layout for another pass, which may resize the label and
        // lead back here. Leaving an equal text alone lets that settle.
        if (text() != shown) setText(shown);
    }

    QString _full;
};

QLabel *mineLabel(const QString &objectName, const char *role, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setProperty("appText", QLatin1String(role));
    // Names come from users, so markup in them is shown as typed.
    label->setTextFormat(Qt::PlainText);
    // The labels lie on top of a button. Letting the mouse through makes a press on the text a
    // press on the button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The red unread count on the Messages row.
class MineUnreadBadge final : public QLabel {
public:
    MineUnreadBadge(const QString &text, QWidget *parent) : QLabel(text, parent) {
        setObjectName(QStringLiteral("mine-row-badge"));
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignCenter);
        QFont small = font();
        small.setPixelSize(11);
        small.setWeight(QFont::DemiBold);
        setFont(small);
        // Measured after the small font is set, since the width depends on it. A digit 6 pixels
        // wide gives 16 and is raised to 18, which makes a circle; a text 20 pixels wide gives 30,
        // a pill.
        setMinimumSize(std::max(18, fontMetrics().horizontalAdvance(text) + 10), 18);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xE5, 0x39, 0x35));
        // Half the height as the radius rounds the ends fully, whatever the width.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The settings glyph with an optional dot at its corner.
QIcon settingsIcon(const QColor &color, bool dot) {
    // The glyph is drawn at 24 by 24, and the dot below relies on that size: it starts at 17 and
    // is 7 wide, so it ends exactly at the right edge.
    QPixmap pixmap = sharedLineIcon(QStringLiteral("settings"), color, 24).pixmap(24, 24);
    if (!dot) return QIcon(pixmap);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xE5, 0x39, 0x35));
    painter.drawEllipse(QRectF(17, 1, 7, 7));
    // The painter has to let go of the pixmap before the icon takes it over.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

// Takes from the registry whatever is there and leaves the rest null, so the route also works in a
// runtime without some of the features. The page is returned without a parent, and the caller has
// to give it one or delete it.
LibraryMinePage *LibraryMinePage::buildForRoute(AppServiceRegistry &registry) {
    LibraryMinePageServices services;
    if (registry.contains<UserSessionNotifier>()) services.session = registry.get<UserSessionNotifier>();
    if (registry.contains<AppSettingsNotifier>()) services.settings = registry.get<AppSettingsNotifier>();
    if (registry.contains<MessageUnreadNotifier>()) services.unread = registry.get<MessageUnreadNotifier>();
    if (registry.contains<AppUpdateNotifier>()) services.update = registry.get<AppUpdateNotifier>();
    if (registry.contains<AppClipboardService>()) services.clipboard = registry.get<AppClipboardService>();
    if (registry.contains<GrowthRepository>()) services.growth = registry.get<GrowthRepository>();
    // With the back-end client the page asks whether to offer the calls administration.
    if (registry.contains<InkvaleSocialClient>()) services.client = registry.get<InkvaleSocialClient>();
    // A registered profile wins over the detected one. The flag decides whether the cash wallet
    // row can be offered.
    services.isIOS =
        (registry.contains<PlatformProfile>() ? *registry.get<PlatformProfile>() : PlatformProfile::current()).isIOS;
    return new LibraryMinePage(std::move(services));
}

// Lays out the parts that stay for the life of the page. Texts, icons, colours and rows are left
// to _rebuild, so they have one place to be refreshed from.
LibraryMinePage::LibraryMinePage(LibraryMinePageServices services, QWidget *parent)
    : QWidget(parent), _services(std::move(services)) {
    setObjectName(QStringLiteral("library-mine-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    _appBar = new QWidget(this);
    _appBar->setObjectName(QStringLiteral("mine-app-bar"));
    _appBar->setFixedHeight(56);
    auto *bar = new QHBoxLayout(_appBar);
    bar->setContentsMargins(8, 0, 8, 0);
    _authorHome = new QToolButton(_appBar);
    _authorHome->setObjectName(QStringLiteral("mine-author-home-button"));
    _authorHome->setAutoRaise(true);
    connect(_authorHome, &QToolButton::clicked, this, &LibraryMinePage::_openOwnAuthorPage);
    bar->addWidget(_authorHome);
    bar->addStretch(1);
    _settingsButton = new QToolButton(_appBar);
    _settingsButton->setObjectName(QStringLiteral("mine-settings-button"));
    _settingsButton->setAutoRaise(true);
    _settingsButton->setIconSize(QSize(24, 24));
    connect(_settingsButton, &QToolButton::clicked, this, [this] { _push(QStringLiteral("settings")); });
    bar->addWidget(_settingsButton);
    outer->addWidget(_appBar);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The nested selector reaches the body inside the viewport, so the page background shows
    // through the whole scroll area.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *body = new QWidget;
    _column = new QVBoxLayout(body);
    _column->setContentsMargins(16, 12, 16, 24);
    _column->setSpacing(0);

    _card = new MineTextButton(body);
    // The width hint is ignored, so a long name cannot stretch the column; with the horizontal
    // scroll bar off, the overhang would be out of reach.
    _card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _card->setObjectName(QStringLiteral("mine-account-card"));
    _card->setCursor(Qt::PointingHandCursor);
    _card->setMinimumHeight(92);
    auto *row = new QHBoxLayout(_card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    _avatarSlot = new QWidget(_card);
    // A fixed slot keeps the row from shifting while the avatar in it is replaced on a rebuild.
    _avatarSlot->setFixedSize(56, 56);
    _avatarSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
    new QHBoxLayout(_avatarSlot);
    _avatarSlot->layout()->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_avatarSlot);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    _name = mineLabel(QStringLiteral("mine-account-name"), "titleMedium", _card);
    _number = mineLabel(QStringLiteral("mine-account-number"), "bodySmall", _card);
    // Unlike the labels around it, this button takes the mouse itself, so pressing it copies the
    // number and does not also open the card.
    _copy = new QToolButton(_card);
    _copy->setObjectName(QStringLiteral("mine-account-number-copy"));
    _copy->setAutoRaise(true);
    _copy->setIconSize(QSize(16, 16));
    connect(_copy, &QToolButton::clicked, this, [this] { _copyNumber(); });
    nameRow->addWidget(_name);
    nameRow->addWidget(_number);
    nameRow->addWidget(_copy);
    nameRow->addStretch(1);
    texts->addLayout(nameRow);
    _line = new MineTwoLineLabel(_card);
    _line->setObjectName(QStringLiteral("mine-account-line"));
    _line->setProperty("appText", QLatin1String("bodySmall"));
    _line->setTextFormat(Qt::PlainText);
    _line->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The label takes the width it is given. Were its hint followed, the shortened text would help
    // decide the width it is shortened to.
    _line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(_line);
    row->addLayout(texts, 1);
    _chevron = new QLabel(_card);
    _chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(_chevron);
    connect(_card, &QPushButton::clicked, this, &LibraryMinePage::_openCard);
    _column->addWidget(_card);
    _column->addSpacing(16);

    _contentBlock = new QFrame(body);
    _contentBlock->setObjectName(QStringLiteral("mine-content-entries"));
    _contentBlock->setProperty("appCard", true);
    // The blocks begin with an empty layout; _rebuildRows expects one to be there and fills it.
    new QVBoxLayout(_contentBlock);
    _column->addWidget(_contentBlock);
    _column->addSpacing(20);
    _menuBlock = new QFrame(body);
    _menuBlock->setObjectName(QStringLiteral("mine-menu"));
    _menuBlock->setProperty("appCard", true);
    new QVBoxLayout(_menuBlock);
    _column->addWidget(_menuBlock);
    _column->addStretch(1);
    // The body was made without a parent and belongs to the scroll area from here on. It is handed
    // over with its layout already in place.
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // Each of these sources leads to a full rebuild. With the page as the receiver the connections
    // end with it, although the services are shared and may live on.
    if (_services.session) connect(_services.session.get(), &UserSessionNotifier::stateChanged, this, &LibraryMinePage::_rebuild);
    if (_services.settings) connect(_services.settings.get(), &AppSettingsNotifier::changed, this, &LibraryMinePage::_rebuild);
    if (_services.unread) connect(_services.unread.get(), &MessageUnreadNotifier::changed, this, &LibraryMinePage::_rebuild);
    if (_services.update) connect(_services.update.get(), &AppUpdateNotifier::changed, this, &LibraryMinePage::_rebuild);
    followUserTheme(this, [this] { _rebuild(); });
    connectRetranslate(this, [this] { _rebuild(); });
}

void LibraryMinePage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Whether it sits in the utility dialog is known only once it is placed.
    _rebuildAppBar();
    // The rows differ between the dialog and the main window, so they are built again only if the
    // page now sits somewhere else than when they were last built.
    if (DesktopUtilityDialogScope::isInside(this) != _rowsInDialog) _rebuildRows();
    // A check made while the page was hidden asked nothing and forgot the account, so the question
    // is put here, once the page is visible.
    _checkCallAdmin();
}

// Asks once per account whether the administration row may show. The account last asked for is
// remembered, so the many rebuilds with the same account return early, also after a failed answer.
// A guest counts as an empty account, and signing out therefore takes the row away.
void LibraryMinePage::_checkCallAdmin() {
    if (!_services.client) return;
    const UserSessionState state = _services.session ? _services.session->state() : UserSessionState{};
    const QString account = isSignedIn() && state.identity ? state.identity->id : QString();
    if (account == _callAdminAskedFor) return;
    // Another account, or none: the last answer was not about it.
    _callAdminAskedFor = account;
    // Makes a pending answer stale. If account A was asked under 4 and B signs in, the counter
    // becomes 5, and A's late answer finds 4 unequal to 5 and is dropped.
    const quint64 generation = ++_callAdminGeneration;
    if (_callAdminShown) {
        // The row goes at once and does not wait for the new answer, so one account's access is
        // not shown to the next.
        _callAdminShown = false;
        _rebuildRows();
    }
    if (account.isEmpty() || !isVisible()) {
        // Nothing was asked, so the account is not remembered; otherwise the next check would take
        // it as done and the row would stay away.
        _callAdminAskedFor.clear();
        return;
    }
    detachTask(this, _askCallAdmin(generation), QStringLiteral("library.mine"));
}

UiTask<> LibraryMinePage::_askCallAdmin(quint64 generation) {
    try {
        QCoro::Task<ActorContext> asking = _services.client->fetchActorContext();
        const ActorContext actor = co_await std::move(asking);
        // The session may have changed during the wait, so the counter is compared before the
        // answer is stored.
        if (generation != _callAdminGeneration) co_return;
        _callAdminShown = actor.hasGlobalCommunityAccess;
    } catch (...) {
        // The row is a convenience: without an answer it stays away, and nothing is said.
        if (generation != _callAdminGeneration) co_return;
        _callAdminShown = false;
    }
    // Reached with an answer and after a failure alike, as long as the account is still the one
    // asked about.
    _rebuildRows();
}

bool LibraryMinePage::isSignedIn() const { return _services.session && _services.session->state().isAuthenticated(); }

// Takes the first that is not blank: the account's name, the local pen name, then the anonymous
// name. A name of nothing but spaces counts as blank and falls through to the next.
QString LibraryMinePage::displayName() const {
    const UserSessionState state = _services.session ? _services.session->state() : UserSessionState{};
    if (isAuthenticatedKind(state)) {
        const QString name = TextRules::trim(state.identity->displayName);
        if (!name.isEmpty()) return name;
    }
    const QString penName = _services.settings ? TextRules::trim(_services.settings->value().penName) : QString();
    if (!penName.isEmpty()) return penName;
    return appText(QStringLiteral("userAnonymousDisplayName"));
}

// Empty for a guest and for an account without a number. The card then hides both the number and
// its copy button, and _copyNumber does nothing.
QString LibraryMinePage::accountNumber() const {
    const UserSessionState state = _services.session ? _services.session->state() : UserSessionState{};
    if (!isAuthenticatedKind(state) || !state.identity->inkvaleNumericId) return {};
    return TextRules::trim(*state.identity->inkvaleNumericId);
}

QString LibraryMinePage::lineUnderName() const {
    const UserSessionState state = _services.session ? _services.session->state() : UserSessionState{};
    const AppLocalizations t(LocalizationRuntime::current());
    // The guest test comes first, so a session that is being restored without an authenticated
    // identity reads as a guest and not as restoring.
    if (!isAuthenticatedKind(state)) return t.userContinueAsGuest();
    if (state.status == UserSessionStatus::bootstrapping) return t.userSessionRestoring();
    const QString bio = state.identity->bio ? TextRules::trim(*state.identity->bio) : QString();
    return bio.isEmpty() ? t.userBioHint() : bio;
}

// Zero or less gives no text, 7 gives "7", 99 gives "99" and 100 gives "99+", which keeps the
// badge short.
QString LibraryMinePage::unreadBadgeText(int count) {
    if (count < 1) return {};
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

// Finds a row by its key, which is also its object name. Null means the row is not offered now, as
// with the cash wallet row for a guest.
QPushButton *LibraryMinePage::row(const QString &key) const {
    for (QPushButton *candidate : _rows) {
        if (candidate->objectName() == key) return candidate;
    }
    return nullptr;
}

// Gives "chevron", "lock" or a badge such as "badge:7", as _menuItem stored it; a null row gives
// an empty text.
QString LibraryMinePage::trailingMarkOf(const QPushButton *row) {
    return row ? row->property("trailingMark").toString() : QString();
}

int LibraryMinePage::listTopInset() const { return _column->contentsMargins().top(); }

// Brings the whole page in line with the current states. It can run at any time and repeatedly, so
// each part either replaces what it made before or fills it again in place.
void LibraryMinePage::_rebuild() {
    const UserSessionState state = _services.session ? _services.session->state() : UserSessionState{};
    const bool authenticatedKind = isAuthenticatedKind(state);
    const AppTheme &theme = userTheme();
    // The selectors name the card itself, so its border and background do not spread to the
    // widgets inside it.
    _card->setStyleSheet(QStringLiteral("QPushButton#mine-account-card { background: %1; border: 1px solid %2;"
                                        " border-radius: 16px; text-align: left; }"
                                        " QPushButton#mine-account-card:hover { border-color: %3; }")
                             .arg(theme.tokens.cardSurface.name(), theme.scheme.outlineVariant.name(),
                                  theme.scheme.primary.name()));
    _name->setText(displayName());
    QFont nameFont = _name->font();
    nameFont.setWeight(QFont::DemiBold);
    _name->setFont(nameFont);
    const QString number = accountNumber();
    _number->setText(number);
    _number->setVisible(!number.isEmpty());
    _copy->setVisible(!number.isEmpty());
    // Named for what a press does; the toast after it says it was done.
    const QString copyTip = appText(MessageKeys::mineCopyAccountId);
    _copy->setToolTip(copyTip);
    _copy->setAccessibleName(copyTip);
    sharedBindLineIcon(_copy, QStringLiteral("document"), [] { return userTheme().scheme.onSurfaceVariant; }, 16);
    static_cast<MineTwoLineLabel *>(_line)->setFullText(lineUnderName());
    // The card has no button text of its own, just labels laid on it, so a screen reader needs the
    // name set here.
    _card->setAccessibleName(_name->text());
    _chevron->setPixmap(sharedLineIcon(QStringLiteral("chevronRight"), theme.scheme.onSurfaceVariant, 20).pixmap(20, 20));

    // Deleting the old avatar also takes it out of the slot's layout, so the slot does not end up
    // holding two.
    delete _avatar;
    const QIcon fallback = sharedLineIcon(QStringLiteral("personOutline"), theme.scheme.onSurfaceVariant, 28,
                                          authenticatedKind);
    // A guest gets an empty name and no picture address, which leaves the avatar nothing personal
    // to show besides the fallback glyph.
    _avatar = new AccountAvatar(authenticatedKind ? state.identity->displayName : QString(),
                                authenticatedKind ? state.identity->avatarUrl : std::nullopt, 28, fallback, _avatarSlot);
    _avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    _avatarSlot->layout()->addWidget(_avatar);

    _rebuildAppBar();
    // Comes before the rows: it may withdraw the administration row, and the rows built next have
    // to see that.
    _checkCallAdmin();
    _rebuildRows();
    _rebuildGrowthPreview();
}

GrowthMinePreview *LibraryMinePage::growthPreview() const { return _growthPreview.data(); }

// Shows the preview for a signed-in author with a usable id, provided there is a growth
// repository. It is kept across rebuilds, unlike the avatar, because it loads its content itself.
void LibraryMinePage::_rebuildGrowthPreview() {
    const UserSessionState state = _services.session ? _services.session->state() : UserSessionState{};
    const QString userId = state.identity ? state.identity->id : QString();
    const bool shows = isSignedIn() && _services.growth && !TextRules::isBlank(userId);
    const QString key = QStringLiteral("growth-mine-") + userId;
    // Another author gets a fresh entry; the same one keeps it (and its loaded level).
    if (_growthPreview && (!shows || _growthPreview->property("previewKey").toString() != key)) delete _growthPreview;
    if (!shows || _growthPreview) return;
    // The preview's callback holds the page weakly, so a call after the page has gone ends in
    // pushGrowthHome without a route.
    const QPointer<QWidget> self(this);
    _growthPreview = new GrowthMinePreview(_services.growth, userId, [self] { return pushGrowthHome(self); });
    _growthPreview->setProperty("previewKey", key);
    // Directly below the card and above the card's spacing, so the 16 pixels then separate the
    // preview from the first block.
    _column->insertWidget(_column->indexOf(_card) + 1, _growthPreview);
    // Its entry comes under the account card on screen, and so for Tab, whenever it is built.
    connect(_growthPreview, &GrowthMinePreview::rendered, this, [this] {
        // The copy button is the last stop on the card. The order is set after rendering because
        // the entry does not exist before, and a later rendering may bring a new one.
        if (_growthPreview && _growthPreview->entry()) QWidget::setTabOrder(_copy, _growthPreview->entry());
    });
}

void LibraryMinePage::_rebuildAppBar() {
    const bool inDialog = DesktopUtilityDialogScope::isInside(this);
    // The utility dialog goes without this bar, and _rebuildRows offers the author home as a row
    // there.
    _appBar->setVisible(!inDialog);
    _column->setContentsMargins(16, 12, 16, 24);
    const AppTheme &theme = userTheme();
    const AppLocalizations t(LocalizationRuntime::current());
    const UserSessionState state = _services.session ? _services.session->state() : UserSessionState{};
    // The id becomes part of the author route, so a blank one hides the button that would need it.
    const bool showsAuthorHome = isSignedIn() && state.identity && !TextRules::isBlank(state.identity->id);
    _authorHome->setVisible(showsAuthorHome);
    _authorHome->setToolTip(t.communityAuthorProfileTitle());
    _authorHome->setAccessibleName(_authorHome->toolTip());
    sharedBindLineIcon(_authorHome, QStringLiteral("home"), [] { return userTheme().scheme.onSurface; }, 24);
    _settingsDot = _services.update && _services.update->state().showsDot();
    _settingsButton->setToolTip(t.settingsTitle());
    _settingsButton->setAccessibleName(_settingsButton->toolTip());
    _settingsButton->setIcon(settingsIcon(theme.scheme.onSurface, _settingsDot));
}

// Builds one row or refills the existing one with the same key. The trailing text chooses the mark
// at the right: "lock", a badge such as "badge:7", or a chevron for anything else. A new row has
// no parent yet; the caller puts it into a block.
QPushButton *LibraryMinePage::_menuItem(const QString &key, const QString &icon, const QString &title,
                                        const QString &subtitle, QString trailing, std::function<void()> onTap) {
    const AppTheme &theme = userTheme();
    // Taking the row out of the pool marks it as still wanted. What is left in the pool after all
    // rows are built gets deleted.
    QPushButton *entry = _rowsToReuse.take(key);
    if (entry) {
        // Filled again in place: the keyboard and the panel's memory of this row stay on it.
        entry->disconnect(this);
        // A widget accepts no second layout while it has one, so the old one goes before the new
        // one is made. Deleting it leaves its labels behind, and the next line removes those.
        delete entry->layout();
        qDeleteAll(entry->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    } else {
        entry = new MineTextButton;
    }
    entry->setObjectName(key);
    entry->setFlat(true);
    entry->setCursor(Qt::PointingHandCursor);
    entry->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    entry->setAccessibleName(title);
    // Lets trailingMarkOf read the mark back without looking at the widgets.
    entry->setProperty("trailingMark", trailing);
    entry->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0; border: none; color: %1; }"
                                        " QPushButton:hover { background: %2; border-radius: 10px; }")
                             .arg(theme.scheme.onSurface.name(), theme.scheme.surfaceContainerHigh.name()));
    auto *row = new QHBoxLayout(entry);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(14);
    auto *glyph = new QLabel(entry);
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    glyph->setPixmap(sharedLineIcon(icon, theme.scheme.onSurfaceVariant, 22).pixmap(22, 22));
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto *heading = mineLabel(QStringLiteral("mine-row-title"), "titleSmall", entry);
    QFont headingFont = heading->font();
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    heading->setText(title);
    heading->setWordWrap(true);
    lines->addWidget(heading);
    auto *detail = mineLabel(QStringLiteral("mine-row-subtitle"), "bodySmall", entry);
    detail->setText(subtitle);
    detail->setWordWrap(true);
    // Hidden when empty, so the title does not keep the spacing and height of a second line below
    // it.
    detail->setVisible(!subtitle.isEmpty());
    lines->addWidget(detail);
    row->addLayout(lines, 1);
    if (trailing.startsWith(QLatin1String("badge:"))) {
        // The prefix "badge:" is six characters long, so "badge:99+" leaves "99+".
        row->addWidget(new MineUnreadBadge(trailing.mid(6), entry), 0, Qt::AlignVCenter);
    } else {
        auto *mark = new QLabel(entry);
        mark->setObjectName(trailing == QLatin1String("lock") ? QStringLiteral("mine-row-lock") : QStringLiteral("mine-row-chevron"));
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        const int side = 20;
        mark->setPixmap(sharedLineIcon(trailing == QLatin1String("lock") ? QStringLiteral("lock") : QStringLiteral("chevronRight"),
                                       theme.scheme.onSurfaceVariant, side)
                            .pixmap(side, side));
        row->addWidget(mark, 0, Qt::AlignVCenter);
    }
    connect(entry, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
    _rows << entry;
    return entry;
}

// Lays both blocks out again in three steps: the old rows go into a pool by key, the layouts are
// emptied, and the offered rows are added in order, taken from the pool where possible. What
// remains in the pool is then deleted.
void LibraryMinePage::_rebuildRows() {
    // A count or a session refresh that comes in rebuilds the rows while the author is on them:
    // a row of the same key is the same widget afterwards, so the keyboard does not fall off it.
    _rowsToReuse.clear();
    for (QPushButton *old : std::as_const(_rows)) _rowsToReuse.insert(old->objectName(), old);
    _rows.clear();
    for (QWidget *block : {_contentBlock, _menuBlock}) {
        QLayout *layout = block->layout();
        while (QLayoutItem *item = layout->takeAt(0)) {
            QWidget *widget = item->widget();
            // Rows in the pool keep their widget and their parent; the dividers are thrown away
            // and made again. Deleting the layout item does not delete the widget it held.
            if (widget && !_rowsToReuse.contains(widget->objectName())) {
                // Deletion waits for the event loop, so the widget is hidden first and does not
                // show in its old place until then.
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        layout->setContentsMargins(4, 4, 4, 4);
        layout->setSpacing(0);
    }
    const AppLocalizations t(LocalizationRuntime::current());
    const bool signedIn = isSignedIn();
    // The mark of rows that need an account: a guest sees a lock, since _open leads to the login
    // first.
    const QString plain = signedIn ? QStringLiteral("chevron") : QStringLiteral("lock");
    const UserSessionState state = _services.session ? _services.session->state() : UserSessionState{};
    const auto add = [](QWidget *block, QPushButton *entry) {
        auto *layout = static_cast<QVBoxLayout *>(block->layout());
        // A divider goes before a row if something is already in the block, so three rows get two
        // dividers and none stands at the edge.
        if (layout->count() > 0) {
            auto *divider = new QFrame(block);
            divider->setFrameShape(QFrame::NoFrame);
            divider->setProperty("appDivider", true);
            divider->setObjectName(QStringLiteral("mine-divider"));
            layout->addWidget(divider);
        }
        // Changing the parent hides a widget and takes the keyboard from it, so a reused row that
        // is already in the right block is left where it is.
        if (entry->parentWidget() != block) entry->setParent(block);
        layout->addWidget(entry);
    };

    // The utility dialog has no app bar: its author-home button becomes the first row there.
    _rowsInDialog = DesktopUtilityDialogScope::isInside(this);
    if (_rowsInDialog && signedIn && state.identity && !TextRules::isBlank(state.identity->id)) {
        add(_contentBlock, _menuItem(QStringLiteral("mine-author-home-entry"), QStringLiteral("home"), t.communityAuthorProfileTitle(),
                                     QString(), QStringLiteral("chevron"), [this] { _openOwnAuthorPage(); }));
    }
    // The store's reading home; guests read too.
    add(_contentBlock, _menuItem(QStringLiteral("mine-reading-entry"), QStringLiteral("openBook"), appText(MessageKeys::readingTab),
                                 appText(MessageKeys::communityEntryDescription), QStringLiteral("chevron"),
                                 [this] { _push(QStringLiteral("mine-reading")); }));
    add(_contentBlock, _menuItem(QStringLiteral("mine-submissions-entry"), QStringLiteral("upload"), t.mineMenuSubmissions(),
                                 signedIn ? t.mineMenuSubmissionsHint() : t.mineMenuSubmissionsGuestHint(), plain,
                                 [this] { _open(QStringLiteral("mine-submissions"), QStringLiteral("/mine/submissions")); }));
    // Listing calls needs no account, so the row opens the calls home signed in or out.
    add(_contentBlock, _menuItem(QStringLiteral("mine-calls-entry"), QStringLiteral("campaign"), appText(MessageKeys::callListTitle),
                                 appText(MessageKeys::mineMenuCallsHint), QStringLiteral("chevron"),
                                 [this] { _push(QStringLiteral("mine-calls")); }));
    add(_contentBlock, _menuItem(QStringLiteral("mine-cloud-space-entry"), QStringLiteral("globe"),
                                 appText(MessageKeys::mineMenuCloudSpace), appText(MessageKeys::mineMenuCloudSpaceHint), plain,
                                 [this] { _open(QStringLiteral("cloud-space"), QStringLiteral("/cloud-space")); }));

    const int unread = _services.unread ? _services.unread->totalUnread() : 0;
    // The badge takes the place of the chevron or lock: 3 unread give "badge:3", none gives the
    // plain mark.
    const QString messagesMark = unread >= 1 ? QStringLiteral("badge:") + unreadBadgeText(unread) : plain;
    QPushButton *messages = _menuItem(QStringLiteral("mine-messages-entry"), QStringLiteral("chatBubble"), t.mineMenuMessages(),
                                      signedIn ? t.mineMenuMessagesHint() : t.mineMenuMessagesGuestHint(), messagesMark,
                                      [this] { _open(QStringLiteral("message-center"), QStringLiteral("/messages")); });
    // The badge is read out with the row.
    if (unread >= 1) {
        // Set after _menuItem, which gave the row its bare title as the name. The exact number is
        // used here, so 150 is read as 150 although the badge shows "99+".
        messages->setAccessibleName(appText(MessageKeys::mineMenuMessagesUnread,
                                            {{QStringLiteral("title"), t.mineMenuMessages()}, {QStringLiteral("count"), QString::number(unread)}}));
    }
    add(_menuBlock, messages);
    add(_menuBlock, _menuItem(QStringLiteral("mine-invites-entry"), QStringLiteral("personAdd"), t.mineMenuInvites(),
                              signedIn ? t.mineMenuInviteHint() : t.mineMenuInviteGuestHint(), plain,
                              [this] { _open(QStringLiteral("invite-center"), QStringLiteral("/invite")); }));
    add(_menuBlock, _menuItem(QStringLiteral("mine-wallet-entry"), QStringLiteral("queryStats"), t.walletSettingsTitle(),
                              t.walletSettingsDescription(), plain,
                              [this] { _open(QStringLiteral("wallet-home"), QStringLiteral("/wallet")); }));
    // Needs an account marked as eligible and a platform other than iOS. A change of session can
    // therefore add or remove this row.
    if (signedIn && state.identity && state.identity->cashWalletEligible && !_services.isIOS) {
        add(_menuBlock, _menuItem(QStringLiteral("mine-cash-wallet-entry"), QStringLiteral("insights"), t.cashWalletPageTitle(),
                                  t.cashWalletSettingsDescription(), plain,
                                  [this] { _push(QStringLiteral("cash-wallet-home")); }));
    }
    // The flag is set by the answer to _askCallAdmin, which builds the rows once more, so this row
    // can turn up after the others.
    if (signedIn && _callAdminShown) {
        add(_menuBlock, _menuItem(QStringLiteral("mine-call-admin-entry"), QStringLiteral("shield"), appText(MessageKeys::mineMenuCallAdmin),
                                  appText(MessageKeys::mineMenuCallAdminHint), QStringLiteral("chevron"),
                                  [this] { _push(QStringLiteral("call-admin-console")); }));
    }
    // Rows no longer offered (a guest's, a wallet that went) go.
    for (QPushButton *gone : std::as_const(_rowsToReuse)) {
        // These rows are out of the layout already but are still children of their block, so they
        // would stay painted there if not hidden.
        gone->hide();
        gone->deleteLater();
    }
    // Leaves no pointers behind to rows that are about to be deleted.
    _rowsToReuse.clear();
}

// Opens a route that needs an account. A guest is led to the login with the path in the query: the
// wallet row opens wallet-home when signed in, and otherwise user-login with "from" set to
// "/wallet".
void LibraryMinePage::_open(const QString &signedInRoute, const QString &fromPath) {
    if (isSignedIn()) {
        _push(signedInRoute);
    } else {
        _push(QStringLiteral("user-login"), {}, {{QStringLiteral("from"), fromPath}});
    }
}

void LibraryMinePage::_push(const QString &route, const QHash<QString, QString> &parameters,
                            const QList<std::pair<QString, QString>> &query) {
    // The router is looked up on each press, since the page can be placed or moved after it was
    // built. Without one the press does nothing.
    AppRouter *router = AppRouter::of(this);
    if (router) router->pushNamed(route, parameters, query);
}

void LibraryMinePage::_openOwnAuthorPage() {
    const UserSessionState state = _services.session ? _services.session->state() : UserSessionState{};
    // The id is part of the route, so without an identity there is nowhere to go.
    if (!state.identity) return;
    _push(QStringLiteral("community-author-profile"), {{QStringLiteral("authorId"), TextRules::trim(state.identity->id)}});
}

void LibraryMinePage::_openCard() {
    if (isSignedIn()) {
        // A signed-in author lands directly in the account group of the settings.
        _push(QStringLiteral("settings-group"), {{QStringLiteral("groupId"), QStringLiteral("account")}});
    } else {
        // A guest edits the local pen name there, and signs in from it.
        _push(QStringLiteral("user-profile"));
    }
}

void LibraryMinePage::_copyNumber() {
    // Read from the session at the press and not from the label, so it is the number of the
    // account that is current now.
    const QString number = accountNumber();
    if (number.isEmpty()) return;
    if (_services.clipboard) {
        // The app's own clipboard service comes first, as a detached task; without it the text
        // goes straight to the system clipboard.
        detachTask(_services.clipboard->copyText(number), mineSource);
    } else {
        QGuiApplication::clipboard()->setText(number);
    }
    AppSnackBar::show(this, appText(QStringLiteral("mineUserIdCopied")));
}

} // namespace inkvale
