/*
 * Builds the tiles and cards that show a person, a metric or a titled section. Texts get a colour
 * source, a function that reads the current scheme, while box looks are set again when
 * ThemeService reports a change. A tap callback is optional: the box is made tappable only when
 * one is given, and its tapped signal then runs it. SharedAuthorProfileCard adds keyboard and
 * screen reader access, both of which go through activate() to the same callback as a click.
 */
#include "shared/presentation/shared_person_cards.h"

#include "app/app_theme_tokens.h"
#include "app/theme_service.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/user_avatar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

namespace {

// Hands out a function and not a colour: each call looks up the scheme in force at that moment,
// where a stored QColor would stay with the old theme.
std::function<QColor()> personCardsOnSurface() {
    return [] { return SharedSchemeColors::current().onSurface; };
}

std::function<QColor()> personCardsMuted() {
    return [] { return SharedSchemeColors::current().onSurfaceVariant; };
}

QLabel *personCardsIcon(const QString &name, const QColor &color, int size, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setPixmap(sharedLineIcon(name, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    // Lets a click on the icon reach the card beneath it, so the icon is no dead spot in the tap
    // area.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Keeps a box's fill and outline on the theme in force.
void personCardsFollowTheme(SharedRoundedBox *box, std::function<void(SharedRoundedBox *)> restyle) {
    // Called once right away, since the signal comes only with the next change. The box is also
    // the connection's context object, so the handler is gone before its captured pointer could
    // dangle.
    restyle(box);
    QObject::connect(ThemeService::instance(), &ThemeService::changed, box, [box, restyle] { restyle(box); });
}

// A profile card that opens is a button with a press action; an inert one is only its text.
class SharedAuthorProfileCardAccessible : public QAccessibleWidget {
public:
    // The role is fixed when the interface is made, from the tappable state at that time; a later
    // setTappable() would not change it.
    explicit SharedAuthorProfileCardAccessible(QWidget *card, bool tappable)
        : QAccessibleWidget(card, tappable ? QAccessible::Button : QAccessible::StaticText), _tappable(tappable) {}

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // Goes in front of the inherited actions, so that pressing is the first one offered.
        if (_tappable) names.prepend(pressAction());
        return names;
    }
    void doAction(const QString &actionName) override {
        if (actionName == pressAction() && _tappable) {
            // The cast relies on the factory below, which makes this interface only for objects
            // with the card's class name.
            static_cast<SharedAuthorProfileCard *>(widget())->activate();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

private:
    bool _tappable;
};

// Qt offers a class name and an object; returning null means "not mine" and lets it try elsewhere.
// The name compared is the one from the meta-object, which includes the namespace, so renaming the
// class or the namespace must be matched here or the card silently loses its button role.
QAccessibleInterface *sharedAuthorProfileCardAccessibleFactory(const QString &className, QObject *object) {
    if (className != QLatin1String("inkvale::SharedAuthorProfileCard") || !object || !object->isWidgetType()) {
        return nullptr;
    }
    auto *card = static_cast<SharedAuthorProfileCard *>(object);
    return new SharedAuthorProfileCardAccessible(card, card->isTappable());
}

} // namespace

SharedUserTile::SharedUserTile(const QString &title, const QIcon &icon, double avatarRadius, QWidget *trailing,
                               std::function<void()> onTap, QWidget *parent)
    : SharedInkBox(parent) {
    setObjectName(QStringLiteral("sharedUserTile"));
    setTappable(bool(onTap));
    if (onTap) connect(this, &SharedInkBox::tapped, this, onTap);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(16);
    setMinimumHeight(56);
    // No picture address is passed, so the avatar has just the title and the icon to work with. It
    // gets the title as given, while the text beside it is emptied when the title is blank.
    row->addWidget(new UserCircleAvatar(title, std::nullopt, avatarRadius, icon, this));
    _title = new SharedText(TextRules::isBlank(title) ? QString() : title, sharedTextFont(SharedTextRole::titleSmall, 600),
                            QColor(), 1, this);
    _title->setColorSource(personCardsOnSurface());
    // The title takes the spare width, which pushes a trailing view to the right edge.
    row->addWidget(_title, 1);
    if (trailing) row->addWidget(trailing);
}

SharedUserGridCell::SharedUserGridCell(const QString &displayName, const std::optional<QString> &imageUrl,
                                       const QString &subtitle, double avatarRadius, std::function<void()> onTap,
                                       QWidget *footer, QWidget *parent)
    : SharedInkBox(parent) {
    setObjectName(QStringLiteral("sharedUserGridCell"));
    setLook(Qt::transparent, Qt::transparent, 12);
    setTappable(bool(onTap));
    if (onTap) connect(this, &SharedInkBox::tapped, this, onTap);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 8, 4, 8);
    column->setSpacing(0);
    _avatar = new UserCircleAvatar(displayName, imageUrl, avatarRadius, {}, this);
    column->addWidget(_avatar, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    auto *name = new SharedText(displayName, sharedTextFont(SharedTextRole::labelMedium, 600), QColor(), 1, this);
    name->setColorSource(personCardsOnSurface());
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    // A blank subtitle gets neither a gap nor a label, so it leaves no hole above the footer;
    // subtitleText() then returns null.
    if (!TextRules::isBlank(subtitle)) {
        column->addSpacing(2);
        _subtitle = new SharedText(subtitle, sharedTextFont(SharedTextRole::labelSmall), QColor(), 1, this);
        _subtitle->setColorSource(personCardsMuted());
        _subtitle->setAlignment(Qt::AlignCenter);
        column->addWidget(_subtitle);
    }
    if (footer) {
        column->addSpacing(6);
        column->addWidget(footer, 0, Qt::AlignHCenter);
    }
}

// The order of the steps matters: _onTap is set first because _restyle() reads it, and the
// tappable state is set before the accessible name, because setting the name can make the
// interface that reads isTappable().
SharedAuthorProfileCard::SharedAuthorProfileCard(const QString &displayName, const std::optional<QString> &imageUrl,
                                                 const QString &subtitle, const QString &statusText,
                                                 const QIcon &statusIcon, std::function<void()> onTap, QWidget *parent)
    : SharedInkBox(parent), _onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("sharedAuthorProfileCard"));
    _restyle();
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _restyle(); });
    setTappable(bool(_onTap));
    if (_onTap) {
        connect(this, &SharedInkBox::tapped, this, [this] { _onTap(); });
        // A card that opens is a button to the keyboard and to a screen reader.
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }
    // Before the name: setting it makes the card's interface, which must come from the factory.
    static const bool factoryInstalled = [] {
        // The initialiser of a static local runs once per process, so the factory is installed
        // with the first card and not again for later ones.
        QAccessible::installFactory(sharedAuthorProfileCardAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // A screen reader hears the status with the name: "Ann" with the status "Online" becomes "Ann,
    // Online". Without a status the name stands alone, with no trailing comma.
    setAccessibleName(statusText.isEmpty() ? displayName : displayName + QStringLiteral(", ") + statusText);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(0);
    // The name is not trimmed here: a name of spaces shows its first space.
    row->addWidget(new UserAvatar(imageUrl, 27, new UserAvatarCircle(displayName, 27, {}, false)), 0, Qt::AlignVCenter);
    row->addSpacing(12);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *name = new SharedText(displayName, sharedTextFont(SharedTextRole::titleMedium), QColor(), 1, this);
    name->setColorSource(personCardsOnSurface());
    column->addWidget(name);
    if (!subtitle.isEmpty()) {
        column->addSpacing(3);
        auto *sub = new SharedText(subtitle, sharedTextFont(SharedTextRole::bodySmall), QColor(), 2, this);
        sub->setColorSource(personCardsMuted());
        column->addWidget(sub);
    }
    if (!statusText.isEmpty()) {
        column->addSpacing(7);
        auto *status = new QHBoxLayout;
        status->setSpacing(4);
        auto *icon = new QLabel(this);
        icon->setPixmap(sharedTintedIcon(statusIcon, SharedSchemeColors::current().primary, 15).pixmap(15, 15));
        icon->setFixedSize(15, 15);
        status->addWidget(icon);
        auto *text = new SharedText(statusText, sharedTextFont(SharedTextRole::labelSmall), QColor(), 1, this);
        text->setColorSource(personCardsOnSurface());
        // The status has one line beside its icon, so a long one is made smaller to fit.
        text->setShrinkToFit(true);
        status->addWidget(text, 1);
        column->addLayout(status);
    }
    row->addLayout(column, 1);
    row->addSpacing(8);
    row->addWidget(personCardsIcon(QStringLiteral("chevronRight"), SharedSchemeColors::current().onSurfaceVariant, 24, this),
                   0, Qt::AlignVCenter);
}

// Calls the callback directly and does not emit tapped. On an inert card it does nothing.
void SharedAuthorProfileCard::activate() {
    if (_onTap) _onTap();
}

void SharedAuthorProfileCard::_restyle() {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    // The keyboard's place shows as the primary colour's outline.
    setLook(colors.surfaceContainerLow, hasFocus() && _onTap ? colors.primary : QColor(Qt::transparent), 12);
}

void SharedAuthorProfileCard::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    // Return and the keypad's Enter are separate keys in Qt, so both are listed. Auto-repeat is
    // left out so that holding a key down opens the card once. A handled press returns without the
    // base class and stays accepted, so it does not travel on to the parent.
    if (_onTap && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !event->isAutoRepeat()) {
        activate();
        return;
    }
    SharedInkBox::keyPressEvent(event);
}

void SharedAuthorProfileCard::focusInEvent(QFocusEvent *event) {
    // Qt moves the focus before it sends this event, so hasFocus() is already true here and
    // already false in focusOutEvent(); _restyle() can simply ask.
    _restyle();
    SharedInkBox::focusInEvent(event);
}

void SharedAuthorProfileCard::focusOutEvent(QFocusEvent *event) {
    _restyle();
    SharedInkBox::focusOutEvent(event);
}

// Pure arithmetic on the options, with no widget needed. Compact gives radius 11, vertical padding
// 4, height 42 and gap 2; adding dense changes the padding to 2 and the height to 36 but keeps the
// radius and gap. With neither set the values are 14, 8, 52 and 3.
SharedMetricCard::Geometry SharedMetricCard::geometryFor(const Options &options) {
    Geometry geometry;
    geometry.radius = options.compact ? 11 : 14;
    geometry.horizontalPadding = 8;
    geometry.verticalPadding = options.dense ? 2 : options.compact ? 4 : 8;
    geometry.minimumHeight = options.dense ? 36 : options.compact ? 42 : 52;
    geometry.gap = options.compact ? 2 : 3;
    return geometry;
}

SharedMetricCard::SharedMetricCard(const QString &cardKey, const QString &label, const QString &value,
                                   std::function<void()> onTap, Options options, QWidget *parent)
    : SharedInkBox(parent) {
    setObjectName(cardKey);
    const Geometry geometry = geometryFor(options);
    const bool elevated = options.elevated;
    // Captures copies, because the function runs again on theme changes, long after the
    // constructor's locals are gone.
    personCardsFollowTheme(this, [geometry, elevated](SharedRoundedBox *box) {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        // The two looks exclude each other: an elevated card has a fill and a shadow but no
        // outline, a flat one has an outline and lets the background through.
        box->setLook(elevated ? colors.surface : QColor(Qt::transparent),
                     elevated ? QColor(Qt::transparent) : colors.outlineVariant, geometry.radius);
    });
    setShadow(elevated);
    setTappable(bool(onTap));
    if (onTap) connect(this, &SharedInkBox::tapped, this, onTap);
    setMinimumHeight(geometry.minimumHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(geometry.horizontalPadding, geometry.verticalPadding, geometry.horizontalPadding,
                               geometry.verticalPadding);
    column->setSpacing(0);
    _label = new SharedText(label,
                            options.dense ? sharedTextFont(SharedTextRole::bodySmall, std::nullopt, 11)
                                          : sharedTextFont(SharedTextRole::bodySmall),
                            QColor(), 1, this);
    _label->setColorSource(personCardsMuted());
    _label->setAlignment(Qt::AlignCenter);
    const QFont valueFont = options.dense ? sharedTextFont(SharedTextRole::titleMedium, 700, 14)
                                          : sharedTextFont(SharedTextRole::titleMedium, 700);
    _value = new SharedText(value, valueFont, QColor(), 1, this);
    _value->setColorSource(personCardsOnSurface());
    _value->setAlignment(Qt::AlignCenter);
    _value->setLineHeight(1.1);
    _value->setShrinkToFit(true);
    // The tight line pitch must not cut the descenders of the one line the value has.
    _value->setMinimumHeight(int(std::ceil(QFontMetricsF(valueFont).height())));
    // Equal stretches above and below keep the pair centred when the card is taller than its
    // minimum height.
    column->addStretch(1);
    if (options.valueFirst) {
        column->addWidget(_value);
        // This order has a fixed gap of 3. The gap from geometryFor(), 2 for a compact card,
        // applies to the label-first order below.
        column->addSpacing(3);
        column->addWidget(_label);
    } else {
        column->addWidget(_label);
        column->addSpacing(geometry.gap);
        column->addWidget(_value);
    }
    column->addStretch(1);
}

// Two nested widgets keep the spaces apart: the outer one is plain and holds the margin, the inner
// box draws the panel and holds the padding. The fill and outline therefore stop short of the
// margin.
SharedSectionCard::SharedSectionCard(const QString &title, QWidget *child, const QMargins &padding,
                                     const QMargins &margin, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("sharedSectionCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(margin);
    auto *box = new SharedRoundedBox(this);
    personCardsFollowTheme(box, [](SharedRoundedBox *target) {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        target->setLook(colors.surface, AppColors::atAlpha(colors.outlineVariant, 0.4), 20);
    });
    outer->addWidget(box);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(padding);
    column->setSpacing(0);
    _title = new SharedText(title, sharedTextFont(SharedTextRole::titleMedium, 700), QColor(), 1, box);
    _title->setColorSource(personCardsOnSurface());
    column->addWidget(_title);
    // Added with or without a child. With the default padding and no child, 12 here and 12 of
    // bottom padding leave 24 below the title.
    column->addSpacing(12);
    if (child) column->addWidget(child);
}

} // namespace inkvale
