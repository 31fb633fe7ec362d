/*
 * Paints and arranges the widgets at the head of the academy page: the bar that fades in, the
 * cover header with its join or leave button, and the strip of tab segments. Each widget keeps
 * only what it shows; its owner pushes state in through setters such as setLook and setCurrent,
 * and clicks come back as signals without changing that state. Bar and icons switch at the same
 * opacity, 0.99, so the discs go as the title comes. In the strip, the segments and the sliding
 * pill take their place from one function, which keeps them aligned.
 */
#include "features/community/presentation/community_detail_chrome.h"

#include "app/app_theme_tokens.h"
#include "app/shell/shell_bottom_toolbar.h"
#include "app/theme_service.h"
#include "shared/presentation/community_header_background_renderer.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_painted_layer.h"
#include "shared/presentation/shared_pressable_accessible.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace inkvale {

// ---- The bar's icons

CommunityImmersiveIconButton::CommunityImmersiveIconButton(QString icon, QWidget *parent)
    : QAbstractButton(parent), _icon(std::move(icon)) {
    setFixedSize(36, 36);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

// Reduces both values to one flag, so a scroll that changes the opacity a little at a time
// repaints the button only when the flag flips. With immersive set, 0.5 gives the white look and
// 0.995 the plain one; without it the look is plain at any opacity.
void CommunityImmersiveIconButton::setLook(bool immersive, double opacity) {
    const bool onPicture = immersive && opacity < 0.99;
    if (onPicture == _onPicture) return;
    _onPicture = onPicture;
    update();
}

void CommunityImmersiveIconButton::setBadgeCount(int count) {
    if (count == _badgeCount) return;
    _badgeCount = count;
    update();
}

void CommunityImmersiveIconButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SharedSchemeColors colors = SharedSchemeColors::current();
    const QRectF disc(0, 0, 36, 36);
    // The dark disc takes the place of the hover disc: over a picture the button looks the same
    // with or without the mouse.
    if (_onPicture) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.2)));
        painter.drawEllipse(disc);
    } else if (underMouse() || hasFocus()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::atAlpha(colors.onSurface, 0.08));
        painter.drawEllipse(disc);
    }
    // The ring is inset by 1 so that its 1.5 wide pen, which reaches 0.75 outwards, stays inside
    // the 36 by 36 widget.
    if (hasFocus()) {
        painter.setPen(QPen(_onPicture ? QColor(Qt::white) : colors.primary, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(disc.adjusted(1, 1, -1, -1));
    }
    const QColor ink = _onPicture ? QColor(Qt::white) : colors.onSurface;
    // A 24 pixel icon in 36 leaves (36 - 24) / 2 = 6 on each side.
    painter.drawPixmap(QPointF(6, 6), sharedLineIcon(_icon, ink, 24).pixmap(24, 24));
    // Painted last, so the badge lies over the icon's corner.
    const std::optional<QString> badge = mineBadgeText(_badgeCount, false);
    if (_badgeCount >= 1 && badge) {
        const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
        const QFont font = sharedSizedFont(9.5, 700);
        const QFontMetrics metrics(font);
        // The pill grows to the left from the right edge. A text 5 wide gives max(16, 13) = 16, a
        // circle; a text 14 wide gives 22, so the pill runs from x = 14 to 36.
        const double width = std::max(16.0, metrics.horizontalAdvance(*badge) + 8.0);
        const QRectF pill(36 - width, 0, width, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.error);
        painter.drawRoundedRect(pill, 8, 8);
        painter.setPen(scheme.onError);
        painter.setFont(font);
        painter.drawText(pill, Qt::AlignCenter, *badge);
    }
}

// ---- The bar

CommunityImmersiveDetailAppBar::CommunityImmersiveDetailAppBar(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("community-detail-app-bar"));
    // Qt must not fill the background first: paintEvent lays a partly transparent surface over
    // whatever is behind the bar.
    setAttribute(Qt::WA_NoSystemBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(4);
    _back = new CommunityImmersiveIconButton(QStringLiteral("back"), this);
    _back->setObjectName(QStringLiteral("community-detail-back"));
    row->addWidget(_back);
    row->addSpacing(4);
    _titleText = new SharedText(QString(), sharedTextFont(SharedTextRole::titleMedium, 600), QColor(), 1, this);
    _titleText->setObjectName(QStringLiteral("community-detail-title"));
    _titleText->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    // The title takes all spare width even when its text is empty, which keeps the buttons after
    // it at the right edge.
    row->addWidget(_titleText, 1);
    _messages = new CommunityImmersiveIconButton(QStringLiteral("notifications"), this);
    _messages->setObjectName(QStringLiteral("community-detail-messages"));
    row->addWidget(_messages);
    _overflow = new CommunityImmersiveIconButton(QStringLiteral("moreVertical"), this);
    _overflow->setObjectName(QStringLiteral("community-detail-more"));
    // Hidden until the owner shows it through overflowButton(); a hidden widget takes no room in
    // the layout.
    _overflow->hide();
    row->addWidget(_overflow);
    // The height is the 36 high buttons plus the margins: 10 + 36 + 10 = 56.
    setFixedHeight(56);
}

// _opacity has to be stored before shownTitle() is called, because that function decides from it
// whether there is a title to show.
void CommunityImmersiveDetailAppBar::setLook(double opacity, bool immersive) {
    _opacity = opacity;
    _immersive = immersive;
    for (CommunityImmersiveIconButton *button : {_back, _messages, _overflow}) button->setLook(immersive, opacity);
    _titleText->setText(shownTitle());
    update();
}

void CommunityImmersiveDetailAppBar::setTitle(const QString &title) {
    _title = title;
    _titleText->setText(shownTitle());
}

// The counterpart of the test in CommunityImmersiveIconButton::setLook: at 0.98 the title is
// empty, at 0.99 it is whole. _opacity starts at 1.0, so a bar whose look was never set shows its
// title.
QString CommunityImmersiveDetailAppBar::shownTitle() const { return _opacity >= 0.99 ? _title : QString(); }

void CommunityImmersiveDetailAppBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), AppColors::atAlpha(SharedSchemeColors::current().surface, _opacity));
}

// ---- The segment strip

CommunitySegment::CommunitySegment(int index, QWidget *parent) : QAbstractButton(parent), _index(index) {
    setObjectName(QStringLiteral("community-segment-%1").arg(index));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    SharedAccessibleLook look;
    // The state is worked out from _selected when it is asked for, so it needs no copy that could
    // fall behind.
    look.state = [this](QAccessible::State &state) {
        state.selectable = true;
        state.selected = _selected;
    };
    sharedExposeAs(this, [this] { click(); }, look);
}

void CommunitySegment::setSelected(bool selected) {
    if (selected == _selected) return;
    _selected = selected;
    // Here the bit says which state changed, not its new value, so it is true for a deselection
    // too. _selected is already updated, so a reader that asks back gets the new value.
    QAccessible::State changed;
    changed.selected = true;
    sharedNotifyAccessibleState(this, changed);
    update();
}

void CommunitySegment::setCount(const QString &count) {
    if (count == _count) return;
    _count = count;
    update();
}

void CommunitySegment::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QFont font = sharedSizedFont(12.5, _selected ? 700 : 500);
    painter.setFont(font);
    painter.setPen(_selected ? colors.onSurface : colors.onSurfaceVariant);
    // Leaves 4 pixels free at each side of the label before it is cut with an ellipsis.
    const QString label = QFontMetrics(font).elidedText(text(), Qt::ElideRight, width() - 8);
    if (_count.isEmpty()) {
        painter.drawText(rect(), Qt::AlignCenter, label);
    } else {
        const QFont small = sharedSizedFont(10, 500);
        const int labelHeight = QFontMetrics(font).height();
        const int countHeight = QFontMetrics(small).height();
        // Label and count are centred as one block. In a segment 32 high, with lines of 16 and 12,
        // top is (32 - 16 - 12) / 2 = 2: the label fills 2 to 18 and the count 18 to 30.
        const int top = (height() - labelHeight - countHeight) / 2;
        painter.drawText(QRect(0, top, width(), labelHeight), Qt::AlignCenter, label);
        painter.setFont(small);
        painter.setPen(colors.onSurfaceVariant);
        painter.drawText(QRect(0, top + labelHeight, width(), countHeight), Qt::AlignCenter, _count);
    }
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colors.primary, 1.5));
        painter.setBrush(Qt::NoBrush);
        // The box is 2 lower than the widget, so the radius is half the height less 1, which keeps
        // the ends fully round.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0 - 1, height() / 2.0 - 1);
    }
}

CommunitySegmentTabBar::CommunitySegmentTabBar(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("community-segment-strip"));
    // 8 above, the 38 high track and 8 below, as _place() lays them out.
    setFixedHeight(54);
    _track = new SharedPaintedLayer(
        [this](QPainter &painter, const QRectF &box) {
            painter.setRenderHint(QPainter::Antialiasing);
            const SharedSchemeColors colors = SharedSchemeColors::current();
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppColors::atAlpha(colors.surfaceContainerHighest, 0.55));
            painter.drawRoundedRect(box, box.height() / 2.0, box.height() / 2.0);
            // Before setLabels there is nothing to select, so the track stays without a pill.
            if (_segments.isEmpty()) return;
            // _segmentBox answers in the strip's coordinates while this painter works in the
            // track's, hence the shift back. With the track at (16, 8), a pill at x = 19 is drawn
            // at x = 3.
            const QRectF pill = _segmentBox(_pill).translated(-_track->x(), -_track->y());
            painter.setBrush(AppColors::atAlpha(colors.shadow, 0.06));
            painter.drawRoundedRect(pill.translated(0, 1), pill.height() / 2.0, pill.height() / 2.0);
            painter.setBrush(colors.surface);
            painter.drawRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
        },
        this);
    _track->setObjectName(QStringLiteral("community-segment-tabs"));
    _slide.setDuration(160);
    _slide.setEasingCurve(QEasingCurve::OutCubic);
    // _pill is a fractional index: 0.5 puts the pill halfway between the first two segments. Only
    // the track is repainted, since the segments do not move.
    connect(&_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _pill = value.toDouble();
        _track->update();
    });
}

// Adds the segments that are lacking and relabels those that exist, so their connections and
// keyboard focus last through a language change. The accessible name goes back to the bare label,
// which is why setCounts has to follow.
void CommunitySegmentTabBar::setLabels(const QStringList &labels) {
    while (_segments.size() < labels.size()) {
        auto *segment = new CommunitySegment(int(_segments.size()), this);
        // A tap is only reported. The selection moves when the owner answers with setCurrent.
        connect(segment, &QAbstractButton::clicked, this, [this, segment] { emit segmentTapped(segment->index()); });
        // Takes the selection from _current, so setCurrent may come before the labels do.
        segment->setSelected(segment->index() == _current);
        // A child added to a parent that is already visible stays hidden until it is shown.
        segment->show();
        _segments.append(segment);
    }
    for (qsizetype index = 0; index < labels.size(); ++index) {
        _segments[index]->setText(labels.at(index));
        _segments[index]->setAccessibleName(labels.at(index));
    }
    // More segments mean narrower ones, so the existing ones need new places too.
    _place();
}

void CommunitySegmentTabBar::setCounts(const QStringList &counts) {
    for (qsizetype index = 0; index < counts.size() && index < _segments.size(); ++index) {
        CommunitySegment *segment = _segments[index];
        segment->setCount(counts.at(index));
        segment->setAccessibleName(counts.at(index).isEmpty() ? segment->text()
                                                              : segment->text() + QStringLiteral(", ") + counts.at(index));
    }
}

void CommunitySegmentTabBar::setCurrent(int index) {
    if (index == _current) return;
    _current = index;
    for (CommunitySegment *segment : std::as_const(_segments)) segment->setSelected(segment->index() == index);
    // A slide under way is cut short and the next begins where the pill is now: on the way from 0
    // to 2 and at 0.8, a call with 1 slides it from 0.8 to 1.
    _slide.stop();
    _slide.setStartValue(_pill);
    _slide.setEndValue(double(index));
    if (isVisible()) {
        _slide.start();
    } else {
        // Nobody would see the slide in a hidden strip, so the pill is put straight at its goal.
        _pill = index;
    }
    _track->update();
}

// With 4 segments and a widest label of 40 this gives 4 * (40 + 8 + 12) + 6 + 32 = 278. At that
// width _segmentBox makes each segment 60 wide, and 52 of it is open to the label. The sums repeat
// the insets used in _segmentBox, _place and CommunitySegment::paintEvent, so they must change
// together.
int CommunitySegmentTabBar::wholeLabelsWidth() const {
    // The selected label is bold: every segment may be chosen, so measure each in bold.
    const QFontMetrics metrics(sharedSizedFont(12.5, 700));
    int widest = 0;
    for (const CommunitySegment *segment : _segments) widest = std::max(widest, metrics.horizontalAdvance(segment->text()));
    // The segment's own 8 of elision room, a little air, the track's 3 inside and 16 outside.
    return int(_segments.size()) * (widest + 8 + 12) + 2 * 3 + 2 * 16;
}

// Takes a fractional position for the sliding pill and whole ones for the segments. In a strip 360
// wide the inner track starts at 19 and is 322 wide; with 4 segments each gets 80.5, so position
// 1.5 begins at 19 + 120.75 = 139.75. The count is at least 1 to avoid a division by zero.
QRectF CommunitySegmentTabBar::_segmentBox(double position) const {
    const QRectF track = QRectF(_track->geometry()).adjusted(3, 3, -3, -3);
    const double count = std::max<qsizetype>(1, _segments.size());
    const double width = track.width() / count;
    return {track.left() + position * width, track.top(), width, track.height()};
}

void CommunitySegmentTabBar::_place() {
    // This comes first because _segmentBox reads the track's geometry. A strip narrower than 32
    // gives a width of 0, not a negative one.
    _track->setGeometry(16, 8, std::max(0, width() - 32), 38);
    // Track and segments are siblings: the track has to lie underneath, or it would cover the
    // labels and take the clicks.
    _track->lower();
    for (CommunitySegment *segment : std::as_const(_segments)) {
        // Rounds outwards to whole pixels, so a segment never ends up smaller than its share.
        segment->setGeometry(_segmentBox(segment->index()).toAlignedRect());
        segment->raise();
    }
}

void CommunitySegmentTabBar::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _place();
}

void CommunitySegmentTabBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const SharedSchemeColors colors = SharedSchemeColors::current();
    painter.fillRect(rect(), colors.surface);
    painter.fillRect(QRectF(0, height() - 1, width(), 1), AppColors::atAlpha(colors.outlineVariant, 0.45));
}

// ---- The membership button

CommunityMembershipButton::CommunityMembershipButton(QWidget *parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("community-membership-button"));
    setFixedSize(34, 34);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    _ring = new SharedProgressRing(14, Qt::white, this);
    _ring->setStrokeWidth(2);
    // Lets a click on the ring reach the button beneath it.
    _ring->setAttribute(Qt::WA_TransparentForMouseEvents);
    _ring->setGeometry(10, 10, 14, 14);
    _ring->hide();
}

// Changes the look and the names only; whether the button can be pressed is up to setEnabled,
// which paintEvent reads for its paler colours. paintEvent does not draw the text.
void CommunityMembershipButton::setLook(bool member, bool busy, const QString &label) {
    _member = member;
    _busy = busy;
    _ring->setVisible(busy);
    setToolTip(sharedPlainToolTip(label));
    setAccessibleName(label);
    setText(label);
    update();
}

void CommunityMembershipButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel of inset keeps the 1 pixel outline inside the widget.
    const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool enabled = isEnabled();
    painter.setBrush(QColor(255, 255, 255, int(255 * (enabled ? 0.16 : 0.06))));
    painter.setPen(QPen(QColor(255, 255, 255, int(255 * (hasFocus() ? 0.9 : 0.24))), hasFocus() ? 1.5 : 1));
    painter.drawEllipse(disc);
    // The ring, a child widget, stands where the icon would be, so the icon is left out.
    if (_busy) return;
    const QColor ink(255, 255, 255, int(255 * (enabled ? 1.0 : 0.45)));
    painter.drawPixmap(QPointF(8, 8), sharedLineIcon(_member ? QStringLiteral("logout") : QStringLiteral("personAdd"), ink, 18)
                                          .pixmap(18, 18));
}

// ---- The header

namespace {

// Only a count of exactly 1 takes the singular message; 0 and 2 both take the other.
QString communityHeaderCount(qint64 count, QLatin1StringView many, QLatin1StringView one) {
    return appText(count == 1 ? QString(one) : QString(many), {{QStringLiteral("count"), QString::number(count)}});
}

} // namespace

CommunityDetailCoverHeader::CommunityDetailCoverHeader(const CommunityListItem &academy,
                                                       const CommunityHeaderBackground &background, int toolbarHeight,
                                                       QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("community-detail-header"));
    // With a toolbar of 56 the header is 56 + 132 = 188 high, so the band stays clear below the
    // bar.
    setFixedHeight(toolbarHeight + bandBelowBar);
    // Siblings are stacked in the order they are created: the picture, then the shade, then the
    // texts. Creating them in another order would hide the texts.
    _renderer = new CommunityHeaderBackgroundRenderer(background, academy.name, academy.coverUrl, false, this);
    _shade = new SharedPaintedLayer(
        [](QPainter &painter, const QRectF &box) {
            QLinearGradient shade(box.topLeft(), box.bottomLeft());
            shade.setColorAt(0, QColor(0, 0, 0, 0x14));
            shade.setColorAt(1, QColor(0, 0, 0, 0xB3));
            painter.fillRect(box, shade);
        },
        this);
    _column = new QWidget(this);
    auto *column = new QVBoxLayout(_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    _nameRow = new QHBoxLayout;
    _nameRow->setSpacing(8);
    auto *name = new SharedText(academy.name, sharedSizedFont(22, 700), Qt::white, 1, _column);
    name->setObjectName(QStringLiteral("community-detail-name"));
    name->setLineHeight(1.2);
    _nameRow->addWidget(name, 0, Qt::AlignVCenter);
    // Takes up the spare width, so the name and the button inserted before this stretch stay
    // together at the left.
    _nameRow->addStretch(1);
    column->addLayout(_nameRow);
    const QColor soft(255, 255, 255, int(255 * 0.78));
    _meta = new SharedText(QString(), sharedSizedFont(11.5), soft, 1, _column);
    _meta->setObjectName(QStringLiteral("community-detail-meta"));
    column->addWidget(_meta);
    _description = new SharedText(QString(), sharedSizedFont(12), soft, 2, _column);
    _description->setObjectName(QStringLiteral("community-detail-description"));
    _description->setLineHeight(1.4);
    column->addWidget(_description);
    // The lambda runs again after the constructor has returned, when the reference to academy may
    // no longer be valid, so it holds a copy.
    const CommunityListItem shown = academy;
    connectRetranslate(this, [this, shown] {
        _meta->setText(QStringList{appText(shown.isPublic ? MessageKeys::communityAlliancePublicBadge
                                                          : MessageKeys::communityPrivateBadge),
                                   communityHeaderCount(shown.memberCount, MessageKeys::communityAllianceMemberCount,
                                                        MessageKeys::communityAllianceMemberCountOne),
                                   communityHeaderCount(shown.articleCount, MessageKeys::communityAllianceWorkCount,
                                                        MessageKeys::communityAllianceWorkCountOne)}
                           .join(QStringLiteral(" · ")));
        // A description of nothing but white space counts as none and gets the placeholder text.
        const QString description = TextRules::trim(shown.description);
        _description->setText(description.isEmpty() ? appText(MessageKeys::communityNoDescription) : description);
    });
}

void CommunityDetailCoverHeader::setMembershipButton(CommunityMembershipButton *button) {
    // Deleted later rather than at once, since this may be called from a click handler of the old
    // button itself.
    if (_membership) _membership->deleteLater();
    _membership = button;
    // Index 1 is the place between the name and the stretch. The insertion also makes the button a
    // child of the column.
    if (button) _nameRow->insertWidget(1, button, 0, Qt::AlignVCenter);
}

QString CommunityDetailCoverHeader::metaText() const { return _meta->text(); }
QString CommunityDetailCoverHeader::descriptionText() const { return _description->text(); }

void CommunityDetailCoverHeader::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _renderer->setGeometry(rect());
    _shade->setGeometry(rect());
    const int height = _column->sizeHint().height();
    // The texts hang from the bottom: in a header 188 high, a column of 80 starts at 188 - 14 - 80
    // = 94, and a taller one starts higher up.
    _column->setGeometry(16, this->height() - 14 - height, std::max(0, width() - 32), height);
}

// ---- Tab stand-ins

CommunityTabStandIn::CommunityTabStandIn(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("community-tab-stand-in"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 32, 16, 32);
    auto *text = new QLabel(this);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    connectRetranslate(this, [text] { text->setText(appText(MessageKeys::appPageUnavailable)); });
}

} // namespace inkvale
