/*
 * Draws calls for works as cards in three forms and stacks them in a column that places its own
 * children. The small builders come first (text, icons, dates, the star, genre chips, the
 * publisher badge), and the _build of each card form puts them together from the current item.
 * CallCardBase holds the item, the callbacks and the content widget; a new item replaces that
 * whole widget instead of patching it. Colours are passed as functions that read the theme service
 * when called, so a theme change reaches widgets already on screen. Presses go out through the
 * callbacks, and the favourite state shown changes only when an item with another value is set.
 */
#include "features/call_for_works/presentation/call_cards.h"

#include "app/theme_service.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/data/network_image_loader.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_pressable_accessible.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QChildEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

// Looked up at each call and not kept, so the colour functions below give the current theme's
// colours whenever they are run again.
const AppColorScheme &callScheme() { return ThemeService::instance()->theme().scheme; }

QColor callMuted() { return callScheme().onSurfaceVariant; }
QColor callInk() { return callScheme().onSurface; }

QLabel *callIcon(const QString &name, int size, std::function<QColor()> color, QWidget *parent) {
    auto *icon = new QLabel(parent);
    icon->setFixedSize(size, size);
    sharedBindLineIcon(icon, name, std::move(color), size);
    return icon;
}

// The calendar, the deadline and, for a closed call, the closed marker.
QHBoxLayout *callDeadlineRow(const CallItem &item, QWidget *parent, bool closedMarker) {
    // The stretch added at the end must stay the last item: CallCard::_build inserts the outside
    // site just before it, counting from the row's end.
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(callIcon(QStringLiteral("calendar"), 14, callMuted, parent));
    SharedText *deadline = callText(callCardDeadlineText(item), SharedTextRole::bodySmall, 1, callMuted, parent);
    deadline->setObjectName(QStringLiteral("call-card-deadline"));
    // Replaces the Expanding policy set by callText; otherwise the deadline would take the spare
    // width and push the closed marker away from it.
    deadline->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(deadline);
    if (closedMarker && callShowsClosedMarker(item)) {
        SharedText *closed = callText(appText(MessageKeys::callStatusClosed), SharedTextRole::bodySmall, 1,
                                      [] { return callScheme().error; }, parent);
        closed->setObjectName(QStringLiteral("call-card-closed"));
        closed->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        row->addWidget(closed);
    }
    row->addStretch(1);
    return row;
}

// The chips are parented to the run, so they go with it when a card's content is replaced. Callers
// skip the run for an empty list, since an empty widget would still cost the column one spacing of
// 8.
QWidget *callGenreRun(const QStringList &genres, QWidget *parent) {
    auto *run = new QWidget(parent);
    run->setObjectName(QStringLiteral("call-card-genres"));
    auto *wrap = new SharedWrapLayout(6, 6, run);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (const QString &genre : genres) wrap->addWidget(callGenreChip(genre, run));
    return run;
}

// A call without a requirement gives an empty list, which the cards treat the same as a
// requirement without genres.
QStringList callGenresOf(const CallItem &item) { return item.requirement ? item.requirement->genres : QStringList(); }

} // namespace

SharedText *callText(const QString &text, SharedTextRole role, int lines, std::function<QColor()> color, QWidget *parent,
                     std::optional<int> weight) {
    // The colour function is run here for the first colour and only then moved into the label on
    // the next line; moved first, it would be empty when called.
    auto *label = new SharedText(text, sharedTextFont(role, weight), color(), lines, parent);
    label->setColorSource(std::move(color));
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

// The punctuation between the two comes from the localized message, so no separator is written
// here.
QString callLabelledText(const QString &label, const QString &value) {
    return appText(MessageKeys::historyDetailValue, {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}});
}

QString callJoinedList(const QStringList &items) { return items.join(appText(MessageKeys::aiFlowListSeparator)); }

// Month and day are padded to two digits in base 10, the year is left as it is. An invalid date
// does not fail: QDate then reports 0 for all three fields, giving "0-00-00".
QString callDateText(const QDateTime &date) {
    const QDate day = date.date();
    return QString::number(day.year()) + QLatin1Char('-') + QStringLiteral("%1").arg(day.month(), 2, 10, QLatin1Char('0')) +
           QLatin1Char('-') + QStringLiteral("%1").arg(day.day(), 2, 10, QLatin1Char('0'));
}

// The language is read when the text is made, so a card already built keeps its wording until it
// is rebuilt.
QString callCardDeadlineText(const CallItem &item) {
    const AppLocalizations t(LocalizationRuntime::current());
    return item.deadline ? t.callCardDeadline(callDateText(*item.deadline)) : t.callCardNoDeadline();
}

bool callShowsClosedMarker(const CallItem &item) {
    return item.status == CallStatus::closed || item.status == CallStatus::archived;
}

QString callInitialOf(const QString &name) { return name.isEmpty() ? QStringLiteral("?") : QString(name.at(0)); }

CallInitialAvatar::CallInitialAvatar(const QString &name, int diameter, QWidget *parent)
    : QWidget(parent), _initial(callInitialOf(name)) {
    setFixedSize(diameter, diameter);
    // Lets presses pass through to the card under the avatar, so that tapping the circle still
    // opens the call.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The colours are read at each paint, so a repaint is enough to follow the theme. The letter
// scales with the circle: a 24 pixel avatar gets a font size of 24 * 0.45 = 10.8.
void CallInitialAvatar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(callScheme().primaryContainer);
    painter.drawEllipse(rect());
    painter.setPen(callScheme().onPrimaryContainer);
    painter.setFont(sharedSizedFont(height() * 0.45, 700));
    painter.drawText(rect(), Qt::AlignCenter, _initial);
}

// The state is captured by value when the star is made. Clicking does not flip it; the tooltip,
// accessible name, fill and colour change together when a new star is built for a changed item.
QToolButton *callFavoriteStar(bool favorited, const QString &objectName, QWidget *parent) {
    auto *star = new QToolButton(parent);
    star->setObjectName(objectName);
    star->setAutoRaise(true);
    star->setCursor(Qt::PointingHandCursor);
    const QString name = favorited ? appText(MessageKeys::callDetailFavoritedAction) : appText(MessageKeys::callDetailFavoriteAction);
    star->setToolTip(name);
    star->setAccessibleName(name);
    star->setProperty("favorited", favorited);
    sharedBindLineIcon(star, QStringLiteral("star"),
                       [favorited] { return favorited ? callScheme().primary : callMuted(); }, 20, favorited);
    return star;
}

QWidget *callGenreChip(const QString &genre, QWidget *parent) {
    auto *chip = new SharedRoundedBox(parent);
    chip->setObjectName(QStringLiteral("call-genre-chip"));
    const auto restyle = [chip] { chip->setLook(callScheme().secondaryContainer, Qt::transparent, 10); };
    restyle();
    // The chip is the connection's context object, so the restyling ends when the chip is
    // destroyed and the captured pointer is not used after that.
    QObject::connect(ThemeService::instance(), &ThemeService::changed, chip, restyle);
    auto *layout = new QHBoxLayout(chip);
    layout->setContentsMargins(8, 2, 8, 2);
    SharedText *text = callText(genre, SharedTextRole::labelSmall, 1, [] { return callScheme().onSecondaryContainer; }, chip);
    text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Keeps one very long genre from stretching its chip, and with it the card.
    text->setMaximumWidth(240);
    layout->addWidget(text);
    chip->setAccessibleName(genre);
    return chip;
}

CallSurfaceCard::CallSurfaceCard(int spacing, std::function<void()> onTap, QWidget *parent) : SharedInkBox(parent) {
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(spacing, spacing, spacing, spacing);
    _column->setSpacing(8);
    _restyle();
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _restyle(); });
    // Without a callback the surface takes no focus and shows no hand cursor. With one, the same
    // function serves both the tapped signal and the accessible button, so the two ways of
    // pressing do the same thing.
    if (onTap) {
        setTappable(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        connect(this, &SharedInkBox::tapped, this, onTap);
        sharedExposeAsButton(this, onTap);
    }
}

void CallSurfaceCard::_restyle() { setLook(callScheme().surface, callScheme().outlineVariant, 24); }

// Builds the pill, then settles what the mark shows: the drawn icon at once when there is no logo
// address, or the result of a load that ends in logoSettled.
CallPublisherBadge::CallPublisherBadge(const std::optional<CallPublisherOrganization> &organization, bool compact, QWidget *parent)
    : QWidget(parent), _compact(compact) {
    setObjectName(QStringLiteral("call-publisher-badge"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The early return leaves _mark and _label null, which is why label() checks for null. No load
    // starts on this path, so logoSettled is not emitted.
    if (!organization) {
        hide();
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFixedSize(0, 0);
        return;
    }
    auto *pill = new SharedRoundedBox(this);
    // One number gives both the side of the mark and the last argument of setLook: 12 for the
    // compact badge, 16 for the full one.
    const int markSize = compact ? 12 : 16;
    const auto restyle = [pill, markSize] { pill->setLook(callScheme().primaryContainer, Qt::transparent, markSize); };
    restyle();
    connect(ThemeService::instance(), &ThemeService::changed, pill, restyle);
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(compact ? 6 : 8, 2, compact ? 8 : 10, 2);
    row->setSpacing(4);
    _mark = new QLabel(pill);
    _mark->setObjectName(QStringLiteral("call-publisher-badge-mark"));
    _mark->setFixedSize(markSize, markSize);
    row->addWidget(_mark);
    const QString badge = organization->badgeLabel();
    // An empty badge label falls back to a fixed word, so the pill and its accessible name are not
    // blank.
    _label = callText(badge.isEmpty() ? QStringLiteral("verified") : badge,
                      compact ? SharedTextRole::labelSmall : SharedTextRole::labelMedium, 1,
                      [] { return callScheme().onPrimaryContainer; }, pill);
    _label->setObjectName(QStringLiteral("call-publisher-badge-label"));
    _label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    _label->setMaximumWidth(compact ? 120 : 220);
    row->addWidget(_label);
    outer->addWidget(pill);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(_label->text());

    // A missing address and one made only of white space both count as no logo.
    const QString logo = TextRules::trim(organization->logoUrl.value_or(QString()));
    if (logo.isEmpty()) {
        _showMark();
        return;
    }
    // Set before the task starts: if the load finished without suspending, setting it afterwards
    // would leave the badge loading for good. Until the load settles the mark is an empty label
    // that already holds its place, so the pill does not change width.
    _loadingLogo = true;
    detachTask(this, _loadLogo(logo), QStringLiteral("call.badge"));
}

QString CallPublisherBadge::label() const { return _label ? _label->text() : QString(); }

void CallPublisherBadge::_showMark() {
    // The label's fixed size was set in the constructor, so its width is the icon size wanted
    // here.
    sharedBindLineIcon(_mark, QStringLiteral("verified"), [] { return callScheme().onPrimaryContainer; }, _mark->width());
}

// The address is taken by value because the coroutine outlives the constructor's local string; a
// reference would dangle after the first suspension.
UiTask<> CallPublisherBadge::_loadLogo(QString address) {
    // The shared loader holds every picture from the network to its scheme, size and decoder limits.
    const QImage image = co_await NetworkImageLoader::shared().load(address);
    _loadingLogo = false;
    if (image.isNull()) {
        _showMark();
    } else {
        // The picture is drawn in device pixels and then tagged with the ratio. A 12 pixel mark on
        // a screen with ratio 1.5 gets an 18 by 18 pixmap that still takes up 12 by 12 in the
        // layout, without blur from scaling up.
        const qreal ratio = devicePixelRatioF();
        const int side = qRound(_mark->width() * ratio);
        QPixmap round(side, side);
        round.fill(Qt::transparent);
        QPainter painter(&round);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath circle;
        circle.addEllipse(QRectF(0, 0, side, side));
        painter.setClipPath(circle);
        painter.drawImage(QRectF(0, 0, side, side),
                          image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        // The painter has to let go of the pixmap before its ratio is changed and it is handed to
        // the label.
        painter.end();
        round.setDevicePixelRatio(ratio);
        _mark->setPixmap(round);
        _showsLogo = true;
    }
    // Sent for a loaded logo and for a failed load alike, after the flags and the mark are final,
    // so a listener can read showsLogo() and isLoadingLogo() at once.
    emit logoSettled();
}

// The content is not built here, because _build is pure virtual and cannot be dispatched to the
// derived class while the base is being constructed. The Maximum vertical policy keeps a layout
// from stretching the card beyond its size hint.
CallCardBase::CallCardBase(CallItem item, CallCardCallbacks callbacks, QWidget *parent)
    : QWidget(parent), _item(std::move(item)), _callbacks(std::move(callbacks)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

void CallCardBase::setItem(const CallItem &item) {
    _item = item;
    _rebuild();
}

void CallCardBase::_rebuild() {
    if (_content) {
        _content->hide();
        // Deletion is deferred because a rebuild may start inside the old star's own clicked
        // signal, when onFavorite leads to setItem; deleting at once would destroy the sender
        // during its signal. Hiding first takes the old content off the screen until then.
        _content->deleteLater();
    }
    // The old star belongs to the content being dropped, so the pointer is cleared before _build
    // sets it again through _makeStar.
    _star = nullptr;
    _content = _build();
    // Set at each rebuild because a new item may carry another id: id "42" gives "call-card-42".
    setObjectName(QStringLiteral("call-card-") + _item.id);
    _content->setAccessibleName(_item.title);
    layout()->addWidget(_content);
}

QToolButton *CallCardBase::_makeStar(QWidget *parent) {
    _star = callFavoriteStar(_item.isFavorited, QStringLiteral("call-card-star"), parent);
    connect(_star, &QToolButton::clicked, this, [this] {
        // Checked at the click, so a card without this callback still shows its star and the press
        // does nothing.
        if (_callbacks.onFavorite) _callbacks.onFavorite();
    });
    return _star;
}

namespace {

// Puts an empty function in place of a missing onTap. CallSurfaceCard tests whether it was given a
// callback, so the cards stay focusable and pressable even when nobody listens.
std::function<void()> callTapOf(const CallCardCallbacks &callbacks) {
    return callbacks.onTap ? callbacks.onTap : std::function<void()>([] {});
}

} // namespace

CallCard::CallCard(CallItem item, CallCardCallbacks callbacks, QWidget *parent)
    : CallCardBase(std::move(item), std::move(callbacks), parent) {
    // Called from the most derived constructor, where the virtual _build already resolves to this
    // class; the other two forms do the same.
    _rebuild();
}

QWidget *CallCard::_build() {
    auto *card = new CallSurfaceCard(14, callTapOf(_callbacks), this);
    QVBoxLayout *column = card->column();
    auto *head = new QHBoxLayout;
    SharedText *title = callText(_item.title, SharedTextRole::titleMedium, 2, callInk, card, 700);
    title->setObjectName(QStringLiteral("call-card-title"));
    head->addWidget(title, 1);
    // Aligned to the top so the star stays beside the first line when the title runs to two.
    head->addWidget(_makeStar(card), 0, Qt::AlignTop);
    column->addLayout(head);
    SharedText *summary = callText(_item.summary, SharedTextRole::bodySmall, 2, callMuted, card);
    summary->setObjectName(QStringLiteral("call-card-summary"));
    column->addWidget(summary);
    if (!callGenresOf(_item).isEmpty()) column->addWidget(callGenreRun(callGenresOf(_item), card));
    // This form leaves out the closed marker, even for a closed or archived call.
    QHBoxLayout *row = callDeadlineRow(_item, card, false);
    if (_item.publisher.externalSiteName) {
        // The row holds icon, deadline and stretch, so count() - 1 is 2 and the globe lands before
        // the stretch. The count is then 4, and the site's name goes in at 3, right after the
        // globe.
        row->insertWidget(row->count() - 1, callIcon(QStringLiteral("globe"), 14, callMuted, card));
        const AppLocalizations t(LocalizationRuntime::current());
        SharedText *site = callText(t.callCardSourceExternal(*_item.publisher.externalSiteName), SharedTextRole::bodySmall, 1,
                                    callMuted, card);
        site->setObjectName(QStringLiteral("call-card-source"));
        row->insertWidget(row->count() - 1, site, 1);
    }
    column->addLayout(row);
    return card;
}

CallPostCard::CallPostCard(CallItem item, CallCardCallbacks callbacks, QWidget *parent)
    : CallCardBase(std::move(item), std::move(callbacks), parent) {
    _rebuild();
}

QWidget *CallPostCard::_build() {
    auto *card = new CallSurfaceCard(14, callTapOf(_callbacks), this);
    QVBoxLayout *column = card->column();
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    const QString name = _item.publisher.displayName;
    head->addWidget(new CallInitialAvatar(name, 24, card));
    // With no publisher name the text falls back to a localized one, while the avatar, given the
    // raw empty name, shows "?".
    SharedText *publisher = callText(name.isEmpty() ? appText(MessageKeys::callDetailAuthorFallback) : name,
                                     SharedTextRole::labelLarge, 1, callInk, card);
    publisher->setObjectName(QStringLiteral("call-card-publisher"));
    publisher->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    head->addWidget(publisher);
    // Both conditions are needed: an organization alone does not earn the badge. Testing for it
    // here also avoids adding an empty badge, which would leave an extra gap in the row.
    if (_item.publisher.trustLevel == CallTrustLevel::verified && _item.publisher.organization) {
        head->addWidget(new CallPublisherBadge(_item.publisher.organization, true, card));
    }
    // Takes the spare width, keeping the name and badge together on the left and the star at the
    // right edge.
    head->addStretch(1);
    head->addWidget(_makeStar(card));
    column->addLayout(head);
    SharedText *title = callText(_item.title, SharedTextRole::titleMedium, 2, callInk, card, 700);
    title->setObjectName(QStringLiteral("call-card-title"));
    column->addWidget(title);
    SharedText *summary = callText(_item.summary, SharedTextRole::bodySmall, 2, callMuted, card);
    summary->setObjectName(QStringLiteral("call-card-summary"));
    column->addWidget(summary);
    if (!callGenresOf(_item).isEmpty()) column->addWidget(callGenreRun(callGenresOf(_item), card));
    column->addLayout(callDeadlineRow(_item, card, true));
    return card;
}

CallInfoRow::CallInfoRow(CallItem item, CallCardCallbacks callbacks, QWidget *parent)
    : CallCardBase(std::move(item), std::move(callbacks), parent) {
    _rebuild();
}

// The deadline text is added in every case, so the line has at least that part. Joining a list
// means an open call without a publisher name shows the deadline alone, with no stray separator.
QString CallInfoRow::metaLine(const CallItem &item) {
    QStringList parts;
    if (!item.publisher.displayName.isEmpty()) parts << item.publisher.displayName;
    parts << callCardDeadlineText(item);
    if (callShowsClosedMarker(item)) parts << appText(MessageKeys::callStatusClosed);
    return parts.join(QStringLiteral(" \u00b7 "));
}

QWidget *CallInfoRow::_build() {
    auto *card = new CallSurfaceCard(12, callTapOf(_callbacks), this);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(callIcon(QStringLiteral("article"), 22, [] { return callScheme().primary; }, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    SharedText *title = callText(_item.title, SharedTextRole::titleSmall, 1, callInk, card, 700);
    title->setObjectName(QStringLiteral("call-card-title"));
    texts->addWidget(title);
    SharedText *meta = callText(metaLine(_item), SharedTextRole::bodySmall, 1, callMuted, card);
    meta->setObjectName(QStringLiteral("call-card-meta"));
    texts->addWidget(meta);
    // The texts take the spare width, so the star sits at the right edge whatever the length of
    // the title.
    row->addLayout(texts, 1);
    row->addWidget(_makeStar(card));
    card->column()->addLayout(row);
    return card;
}

CallCardColumn::CallCardColumn(QWidget *parent)
    : QWidget(parent), _placement(12, QMargins(16, 12, 16, 12 + 72)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a surrounding layout would not ask heightForWidth, and the column would
    // not get the height its cards need at the actual width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Order matters: the widget joins the list before placing, since placing works on the list. With
// no width yet nothing is placed, and the first resize does it.
void CallCardColumn::append(QWidget *widget) {
    widget->setParent(this);
    _widgets.append(widget);
    // setParent hides a widget, and a child added to a parent already on screen is not shown by
    // itself. In a column not yet visible the cards appear together with it.
    if (isVisible()) widget->show();
    if (width() > 0) _placement.place(_widgets, width());
    updateGeometry();
}

int CallCardColumn::heightForWidth(int width) const { return _placement.height(_widgets, width); }

QSize CallCardColumn::sizeHint() const {
    // Before the column has a width, 720 stands in for it so that a height can still be measured.
    const int width = this->width() > 0 ? this->width() : 720;
    return {width, heightForWidth(width)};
}

// The column has no layout of its own, so it handles here what a layout would: children that leave
// and children whose size changed. Events of both kinds still go on to QWidget at the end.
bool CallCardColumn::event(QEvent *event) {
    if (event->type() == QEvent::ChildRemoved) {
        // A card or the indicator deleted: those under it move up. The child is met as the
        // object it still is (a widget being destroyed is no longer one), by address only.
        const QObject *child = static_cast<QChildEvent *>(event)->child();
        const auto found = std::find_if(_widgets.cbegin(), _widgets.cend(),
                                        [child](const QWidget *widget) { return static_cast<const QObject *>(widget) == child; });
        // Stays -1 for a child that was not appended through append(), and such a removal changes
        // nothing.
        const qsizetype index = found == _widgets.cend() ? -1 : qsizetype(found - _widgets.cbegin());
        if (index >= 0) {
            // The list is shortened before the placements are forgotten and made again, so that
            // both speak of the same indexes. With the card at index 2 of five removed, 0 and 1
            // keep their places and the former 3 and 4 are placed anew as 2 and 3.
            _widgets.removeAt(index);
            _placement.forgetFrom(index);
            if (width() > 0) _placement.place(_widgets, width());
            updateGeometry();
        }
    } else if (event->type() == QEvent::LayoutRequest) {
        // A card rebuilt for a new item or a logo that arrived may have changed its height.
        if (width() > 0 && _placement.remeasure(_widgets, width())) updateGeometry();
    }
    return QWidget::event(event);
}

// A new width can wrap the texts differently, so the heights and positions are worked out again
// for the whole list.
void CallCardColumn::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _placement.place(_widgets, width());
}

} // namespace inkvale
