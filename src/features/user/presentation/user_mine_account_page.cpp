/*
 * Shows an account card and a list of settings entries, both drawn from the session, the settings
 * and the contributed items. The constructor builds the fixed widgets once and ties session,
 * settings, theme and language changes to _rebuild, which refills the card and recreates the
 * avatar and the entries. The public getters compute the card's texts from the current state on
 * each call, so _rebuild and the copy button follow the same rules. Clicks leave through the
 * AppRouter found at that moment, and do nothing when there is none.
 */
#include "features/user/presentation/user_mine_account_page.h"

#include "app/app_theme.h"
#include "app/modular/app_module.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_snack_bar.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/user/application/user_session_notifier.h"
#include "features/user/presentation/user_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/user_avatar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {
// Looks at the kind of identity and not at the session status, so an account whose session is
// still bootstrapping already counts. Callers may dereference state.identity once this returns
// true.
bool mineIsAuthenticatedKind(const UserSessionState &state) {
    return state.identity && state.identity->kind == UserIdentityKind::authenticated;
}

// A button as tall as its laid-out texts need at its width, so wrapped lines are never cut.
class MineTextButton final : public QPushButton {
public:
    using QPushButton::QPushButton;
    // The texts are child labels in a layout, which QPushButton does not consider when it computes
    // its own size. Without a layout, each of these overrides falls back to the plain button's
    // behaviour.
    QSize sizeHint() const override { return layout() ? layout()->totalSizeHint() : QPushButton::sizeHint(); }
    // The minimum width is 0 so that long texts cannot force the column wider than the panel; the
    // minimum height still comes from the layout.
    QSize minimumSizeHint() const override {
        return layout() ? QSize(0, layout()->totalMinimumSize().height()) : QPushButton::minimumSizeHint();
    }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    // An explicit minimum height wins over a shorter layout: with a minimum of 92, a layout that
    // needs 60 gets 92 and one that needs 120 gets 120.
    int heightForWidth(int width) const override {
        return layout() ? std::max(minimumHeight(), layout()->totalHeightForWidth(width)) : QPushButton::heightForWidth(width);
    }
};

// A small text of at most two lines: what does not fit ends in an ellipsis instead of being cut.
class MineTwoLineLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // Keeps the whole text, because the label's own text may be the shortened form and could not
    // be widened again later. The tooltip carries the full text.
    void setFullText(const QString &text) {
        _full = text;
        setToolTip(text.toHtmlEscaped());
        _elide();
    }

protected:
    // The line breaks depend on the width, so they are worked out again from _full at each resize.
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        _elide();
    }

private:
    void _elide() {
        // The contents rectangle can be empty before the first layout pass; the line width is kept
        // at 1 or more.
        const int width = std::max(1, contentsRect().width());
        QTextLayout layout(_full, font());
        layout.beginLayout();
        QStringList lines;
        int consumed = 0;
        // Takes at most two lines and remembers in consumed where the second one ends. If 10
        // characters fit on a line, a text of 30 gives the ranges 0-9 and 10-19 and leaves
        // consumed at 20.
        for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < 2; line = layout.createLine()) {
            line.setLineWidth(width);
            lines << _full.mid(line.textStart(), line.textLength());
            consumed = line.textStart() + line.textLength();
        }
        layout.endLayout();
        if (consumed < _full.size() && lines.size() == 2) {
            // The second line is cut again from its own start through the end of the text, so that
            // elidedText sees an overflow and adds the ellipsis. In the case of 30 characters, 20
            // - 10 = 10 is that start.
            lines[1] = fontMetrics().elidedText(_full.mid(consumed - lines[1].size()), Qt::ElideRight, width);
        }
        const QString shown = lines.join(QLatin1Char('\n')).trimmed();
        // Setting a text asks for a new layout, so an unchanged result is not set again during
        // resizes.
        if (text() != shown) setText(shown);
    }

    QString _full;
};

// Plain text keeps names and contributed titles from being read as markup. Mouse events pass
// through the label, so a click on the text reaches the button beneath it.
QLabel *mineLabel(const QString &objectName, const char *role, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setProperty("appText", QLatin1String(role));
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}
} // namespace

UserMineAccountPage::UserMineAccountPage(std::shared_ptr<UserSessionNotifier> session,
                                         std::shared_ptr<AppSettingsNotifier> settings,
                                         QList<AppSettingsContributionItem> accountItems,
                                         std::shared_ptr<AppClipboardService> clipboard, QWidget *parent)
    : QWidget(parent), _session(std::move(session)), _settings(std::move(settings)), _clipboard(std::move(clipboard)),
      _accountItems(std::move(accountItems)) {
    setObjectName(QStringLiteral("userMineAccountPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The page is as wide as the panel it opens in; long lines wrap or shrink, never scroll sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(16);

    _card = new MineTextButton(body);
    // With an ignored horizontal policy, the card takes the width of the column whatever its texts
    // would prefer.
    _card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _card->setObjectName(QStringLiteral("mine-account-card"));
    _card->setCursor(Qt::PointingHandCursor);
    _card->setMinimumHeight(92);
    auto *row = new QHBoxLayout(_card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    _avatarSlot = new QWidget(_card);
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
    // Unlike the labels and the avatar, this button receives mouse events itself, so a click on it
    // copies the number and does not open the card.
    _copy = new QToolButton(_card);
    _copy->setObjectName(QStringLiteral("mine-account-number-copy"));
    _copy->setAutoRaise(true);
    _copy->setIconSize(QSize(16, 16));
    connect(_copy, &QToolButton::clicked, this, [this] {
        // Read again from the session at the moment of the click; an empty number copies nothing
        // and shows no message.
        const QString number = accountNumber();
        if (number.isEmpty()) return;
        // The clipboard service is optional. Its copy runs as a detached task, so the message
        // below does not wait for its outcome; without a service, the text goes straight to Qt's
        // clipboard.
        if (_clipboard) {
            detachTask(_clipboard->copyText(number), QStringLiteral("user"));
        } else {
            QGuiApplication::clipboard()->setText(number);
        }
        AppSnackBar::show(this, appText(QStringLiteral("mineUserIdCopied")));
    });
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
    // The line takes whatever width is left over. Its text therefore has no influence on the width
    // that _elide measures, and shortening it cannot start a loop of resizes.
    _line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(_line);
    row->addLayout(texts, 1);
    _chevron = new QLabel(_card);
    _chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(_chevron);
    connect(_card, &QPushButton::clicked, this, &UserMineAccountPage::_openCard);
    column->addWidget(_card);

    auto *itemsBox = new QFrame(body);
    itemsBox->setObjectName(QStringLiteral("mine-account-items"));
    itemsBox->setProperty("appCard", true);
    _items = new QVBoxLayout(itemsBox);
    _items->setContentsMargins(4, 4, 4, 4);
    _items->setSpacing(0);
    column->addWidget(itemsBox);
    // Decided once, since the list of items does not change after construction. An empty list
    // would otherwise leave an empty framed box.
    itemsBox->setVisible(!_accountItems.isEmpty());
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);

    if (_session) connect(_session.get(), &UserSessionNotifier::stateChanged, this, &UserMineAccountPage::_rebuild);
    if (_settings) connect(_settings.get(), &AppSettingsNotifier::changed, this, &UserMineAccountPage::_rebuild);
    // Registered after all widgets are created, because _rebuild uses them without null checks.
    // The constructor does not call _rebuild itself.
    followUserTheme(this, [this] { _rebuild(); });
    connectRetranslate(this, [this] { _rebuild(); });
}

// Picks the first name that is not blank: the account's, then the local pen name, then the
// translated anonymous name. An account name of three spaces trims to nothing and falls through to
// the pen name; a guest identity's own display name is skipped.
QString UserMineAccountPage::displayName() const {
    const UserSessionState state = _session ? _session->state() : UserSessionState{};
    if (mineIsAuthenticatedKind(state)) {
        const QString name = TextRules::trim(state.identity->displayName);
        if (!name.isEmpty()) return name;
    }
    const QString penName = _settings ? TextRules::trim(_settings->value().penName) : QString();
    if (!penName.isEmpty()) return penName;
    return appText(QStringLiteral("userAnonymousDisplayName"));
}

// Empty for guests and for accounts without a number. _rebuild then hides both the number and its
// copy button.
QString UserMineAccountPage::accountNumber() const {
    const UserSessionState state = _session ? _session->state() : UserSessionState{};
    if (!mineIsAuthenticatedKind(state) || !state.identity->inkvaleNumericId) return {};
    return TextRules::trim(*state.identity->inkvaleNumericId);
}

// The order of the tests matters: without an authenticated identity the guest text appears even
// while the session is bootstrapping, and the restoring text takes precedence over the bio. A
// missing or blank bio gives the hint.
QString UserMineAccountPage::lineUnderName() const {
    const UserSessionState state = _session ? _session->state() : UserSessionState{};
    const AppLocalizations t(LocalizationRuntime::current());
    if (!mineIsAuthenticatedKind(state)) return t.userContinueAsGuest();
    if (state.status == UserSessionStatus::bootstrapping) return t.userSessionRestoring();
    const QString bio = state.identity->bio ? TextRules::trim(*state.identity->bio) : QString();
    return bio.isEmpty() ? t.userBioHint() : bio;
}

void UserMineAccountPage::_rebuild() {
    const UserSessionState state = _session ? _session->state() : UserSessionState{};
    const bool authenticatedKind = mineIsAuthenticatedKind(state);
    const AppTheme &theme = userTheme();
    // The colours are written into the style sheet as fixed values, so a theme change has to run
    // this again.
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
    const QString copyTip = appText(QStringLiteral("mineUserIdCopied"));
    _copy->setToolTip(copyTip);
    _copy->setAccessibleName(copyTip);
    sharedBindLineIcon(_copy, QStringLiteral("document"), [] { return userTheme().scheme.onSurfaceVariant; }, 16);
    // The cast relies on the constructor having created _line as a MineTwoLineLabel; the header
    // can hold it only as a QLabel because the class is local to this source file.
    static_cast<MineTwoLineLabel *>(_line)->setFullText(lineUnderName());
    // The card button has no text of its own, so assistive tools get the displayed name from here.
    // The entries below do the same with their title.
    _card->setAccessibleName(_name->text());
    _chevron->setPixmap(sharedLineIcon(QStringLiteral("chevronRight"), theme.scheme.onSurfaceVariant, 20).pixmap(20, 20));

    // The avatar is replaced rather than updated. On the first run the pointer is null, which
    // delete accepts; later, deleting the widget also takes it out of the slot's layout.
    delete _avatar;
    const QIcon fallback = sharedLineIcon(QStringLiteral("personOutline"), theme.scheme.onSurfaceVariant, 28,
                                          authenticatedKind);
    _avatar = new AccountAvatar(authenticatedKind ? state.identity->displayName : QString(),
                                authenticatedKind ? state.identity->avatarUrl : std::nullopt, 28, fallback, _avatarSlot);
    _avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    _avatarSlot->layout()->addWidget(_avatar);

    // takeAt hands over the layout item but leaves its widget as a child of the box, so both are
    // deleted here. Otherwise old entries would stay on screen beneath the new ones.
    while (QLayoutItem *item = _items->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AppLocalizations t(LocalizationRuntime::current());
    {
        for (const AppSettingsContributionItem &item : _accountItems) {
            auto *entry = new MineTextButton(_items->parentWidget());
            entry->setObjectName(QStringLiteral("mine-item-") + item.id);
            entry->setFlat(true);
            entry->setCursor(Qt::PointingHandCursor);
            entry->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            // An item without a title builder shows its id; one without a subtitle builder, or
            // with an empty subtitle, gets a single line.
            const QString title = item.titleBuilder ? item.titleBuilder(t) : item.id;
            const QString subtitle = item.subtitleBuilder ? item.subtitleBuilder(t) : QString();
            auto *lines = new QVBoxLayout(entry);
            lines->setContentsMargins(14, 10, 14, 10);
            lines->setSpacing(2);
            auto *heading = mineLabel(QStringLiteral("mine-item-title"), "bodyLarge", entry);
            heading->setText(title);
            heading->setWordWrap(true);
            lines->addWidget(heading);
            if (!subtitle.isEmpty()) {
                auto *detail = mineLabel(QStringLiteral("mine-item-subtitle"), "bodySmall", entry);
                detail->setText(subtitle);
                detail->setWordWrap(true);
                lines->addWidget(detail);
            }
            entry->setAccessibleName(title);
            entry->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0; border: none; color: %1; }"
                                                " QPushButton:hover { background: %2; border-radius: 10px; }")
                                     .arg(theme.scheme.onSurface.name(), theme.scheme.surfaceContainerHigh.name()));
            // Copied for the click handler, which runs long after the loop's reference has gone.
            // An entry without a route name still appears but does nothing when clicked.
            const std::optional<QString> routeName = item.routeName;
            connect(entry, &QPushButton::clicked, this, [this, routeName] {
                AppRouter *current = AppRouter::of(this);
                if (current && routeName) current->pushNamed(*routeName);
            });
            _items->addWidget(entry);
        }
    }
}

QList<AppSettingsContributionItem>
UserMineAccountPage::accountItemsOf(const AppSettingsContributionRegistry &contributions) {
    // The first section with this id wins and later ones are ignored. If none matches, the empty
    // list makes the constructor hide the box of entries.
    for (const AppSettingsContribution &section : contributions.contributions) {
        if (section.id == QLatin1String("user.account")) return section.items;
    }
    return {};
}

void UserMineAccountPage::_openCard() {
    AppRouter *router = AppRouter::of(this);
    if (!router) return;
    // The destination depends on isAuthenticated(), while the card's texts depend on the kind of
    // identity; a change to one test does not carry over to the other. A missing session counts as
    // a guest.
    const bool signedIn = _session && _session->state().isAuthenticated();
    if (signedIn) {
        router->pushNamed(QStringLiteral("settings-group"), {{QStringLiteral("groupId"), QStringLiteral("account")}});
    } else {
        // A guest edits the local pen name there, and signs in from it.
        router->pushNamed(QStringLiteral("user-profile"));
    }
}

} // namespace inkvale
