/*
 * Shows alliance records as a grid of cards, a column of tiles or a sideways pager, and reports
 * taps with the record and its index. The SharedAllianceCardList constructor builds one tappable
 * widget per record with the factory function for its mode; _layoutCards places them later, on
 * each resize. In grid mode, placement and heightForWidth both take their numbers from
 * SharedAllianceGridGeometry, so the two agree. Each card holds an AllianceCoverPlaceholder, which
 * stacks its own layers by hand. Many colours are passed as functions rather than values, so the
 * scheme can be looked up later than construction.
 */
#include "shared/presentation/shared_alliance_card_list.h"

#include "app/app_theme_tokens.h"
#include "app/platform/platform_profile.h"
#include "app/theme_service.h"
#include "shared/presentation/community_header_background_renderer.h"
#include "shared/presentation/word_count_format.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_card_list_layout.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_painted_layer.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

QString formatAllianceCount(qint64 count, const QString &languageCode) {
    // A prefix test, so zh_TW and zh-Hans count as Chinese too. 9999 stays as digits, while 12000
    // is divided to 1.2 and becomes 1.2万.
    if (languageCode.startsWith(QLatin1String("zh"))) {
        return count > 9999 ? compactDecimal(double(count) / 10000.0) + QStringLiteral("万") : QString::number(count);
    }
    // Millions are tested before thousands, since a count above 999999 passes the second test as
    // well. 2500000 gives 2.5m and 1500 gives 1.5k; 999, zero and negative counts fall through to
    // plain digits.
    if (count > 999999) {
        return compactDecimal(double(count) / 1000000.0) + QLatin1Char('m');
    }
    if (count > 999) {
        return compactDecimal(double(count) / 1000.0) + QLatin1Char('k');
    }
    return QString::number(count);
}

QString formatAllianceCount(qint64 count) { return formatAllianceCount(count, AppLanguage::currentLanguageCode()); }

namespace {

// Hands out a function instead of a colour, so each call looks up the scheme in force at that
// time; a QColor taken here would stay as it was when the card was built.
std::function<QColor()> allianceMuted() {
    return [] { return SharedSchemeColors::current().onSurfaceVariant; };
}

QString allianceCountText(qint64 count, QLatin1StringView unitKey) {
    return formatAllianceCount(count) + QLatin1Char(' ') + appText(QString(unitKey));
}

QLabel *allianceIcon(const QString &name, int size, QWidget *parent) {
    auto *label = new QLabel(parent);
    sharedBindLineIcon(label, name, allianceMuted(), size);
    label->setFixedSize(size, size);
    // Mouse events pass to the widget underneath, so a press on the icon counts as a press on the
    // card.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A fully rounded pill painted behind a row of small content.
class AlliancePill : public QWidget {
public:
    // fill must not be empty: paintEvent calls it without a check, on each repaint. The mouse
    // transparency covers the pill's children too.
    AlliancePill(std::function<QColor()> fill, QWidget *parent = nullptr) : QWidget(parent), _fill(std::move(fill)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_fill());
        // Half the height turns both ends into semicircles at any size; a pill 20 high gets a
        // radius of 10.
        const qreal radius = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }

private:
    std::function<QColor()> _fill;
};

// withIcon chooses between two forms: icon, badge word and academy unit, or the badge word alone.
// The whites are fixed and do not follow the scheme, as the pill lies on a cover and not on a
// surface colour.
QWidget *allianceVisibilityPill(const AllianceCardData &card, bool withIcon, QWidget *parent) {
    auto *pill = new AlliancePill([] { return QColor(255, 255, 255, qRound(0.18 * 255)); }, parent);
    pill->setObjectName(QStringLiteral("allianceVisibilityPill"));
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(0);
    if (withIcon) {
        auto *icon = new QLabel(pill);
        icon->setPixmap(sharedLineIcon(card.isPublic ? QStringLiteral("globe") : QStringLiteral("lock"), Qt::white, 12)
                            .pixmap(12, 12));
        icon->setFixedSize(12, 12);
        row->addWidget(icon);
        row->addSpacing(4);
    }
    QString label = appText(QString(card.isPublic ? MessageKeys::communityAlliancePublicBadge : MessageKeys::communityPrivateBadge));
    if (withIcon) {
        label += QStringLiteral(" · ") + appText(QString(MessageKeys::communityDiscoveryAcademyUnit));
    }
    auto *text = new SharedText(label, sharedSizedFont(10, 600), Qt::white, 1, pill);
    text->setObjectName(QStringLiteral("allianceVisibilityLabel"));
    // Keeps the layout from squeezing the label below the width of its full text.
    text->setMinimumWidth(text->sizeHint().width());
    row->addWidget(text);
    return pill;
}

// The member or work count in a faint pill with its icon.
QWidget *allianceMetaPill(const QString &icon, const QString &text, QWidget *parent) {
    auto *pill = new AlliancePill([] { return AppColors::atAlpha(SharedSchemeColors::current().onSurface, 0.06); }, parent);
    pill->setObjectName(QStringLiteral("allianceMetaPill"));
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    row->addWidget(allianceIcon(icon, 12, pill));
    auto *label = new SharedText(text, sharedTextFont(SharedTextRole::labelSmall, 600), QColor(), 1, pill);
    label->setObjectName(QStringLiteral("allianceMetaText"));
    label->setColorSource(allianceMuted());
    // Two of these pills share the width of one grid card, so a count with its unit may not fit at
    // the normal size.
    label->setShrinkToFit(true);
    row->addWidget(label, 1);
    return pill;
}

// The returned layout has no parent yet: the caller has to add it to another layout, which then
// owns it. With plainDigits a count of 1500 reads 1500 and the unit is left out; otherwise it
// reads 1.5k in English, followed by the unit.
QHBoxLayout *allianceCountsRow(const AllianceCardData &card, bool plainDigits, QWidget *parent) {
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    const auto count = [&](const QString &icon, qint64 value, QLatin1StringView unit, const QString &name) {
        row->addWidget(allianceIcon(icon, 15, parent));
        row->addSpacing(4);
        auto *text = new SharedText(plainDigits ? QString::number(value) : allianceCountText(value, unit),
                                    sharedTextFont(SharedTextRole::labelSmall), QColor(), 1, parent);
        text->setObjectName(name);
        text->setColorSource([] { return SharedSchemeColors::current().onSurface; });
        text->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        row->addWidget(text);
    };
    count(QStringLiteral("people"), card.memberCount, MessageKeys::communityAllianceMemberUnit,
          QStringLiteral("allianceMemberCount"));
    row->addSpacing(16);
    count(QStringLiteral("book"), card.workCount, MessageKeys::communityAllianceWorkUnit,
          QStringLiteral("allianceWorkCount"));
    row->addStretch(1);
    return row;
}

SharedInkBox *allianceSurfacePanel(qreal radius, QWidget *parent) {
    auto *panel = new SharedInkBox(parent);
    const auto restyle = [panel, radius] { panel->setLook(SharedSchemeColors::current().surface, Qt::transparent, radius); };
    restyle();
    // panel is the context object, so the connection ends when the panel is destroyed and restyle
    // cannot run on a dangling pointer.
    QObject::connect(ThemeService::instance(), &ThemeService::changed, panel, restyle);
    // A graphics effect works on a widget together with its children. The cover reaches the
    // panel's edges, so it has to be rounded along with the panel.
    panel->setGraphicsEffect(new SharedRoundedClipEffect(radius, panel));
    panel->setTappable(true);
    return panel;
}

QWidget *allianceListTile(const AllianceCardData &card, QWidget *parent) {
    auto *tile = allianceSurfacePanel(12, parent);
    tile->setObjectName(QStringLiteral("alliance-list-") + card.id);
    // A screen reader presses the card by the academy's name.
    tile->setAccessibleName(card.name);
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *cover = new AllianceCoverPlaceholder(card, true, false, tile);
    cover->setFixedHeight(128);
    column->addWidget(cover);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(12, 10, 12, 10);
    bottom->addLayout(allianceCountsRow(card, false, tile), 1);
    bottom->addWidget(allianceIcon(QStringLiteral("chevronRight"), 18, tile));
    column->addLayout(bottom);
    return tile;
}

QWidget *allianceGridCard(const AllianceCardData &card, QWidget *parent) {
    auto *box = new SharedInkBox(parent);
    box->setObjectName(QStringLiteral("alliance-grid-") + card.id);
    box->setAccessibleName(card.name);
    const auto restyle = [box] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        box->setLook(colors.surface, AppColors::atAlpha(colors.outlineVariant, 0.55), 16);
    };
    restyle();
    QObject::connect(ThemeService::instance(), &ThemeService::changed, box, restyle);
    box->setShadow(true);
    box->setTappable(true);
    auto *column = new QVBoxLayout(box);
    // The 7 on the left and right make up the 14 that SharedAllianceGridGeometry::compute takes
    // off the cell width before it works out the cover height. Change both together, or the cover
    // is no longer 16:10.
    column->setContentsMargins(7, 7, 7, 7);
    column->setSpacing(0);
    // No height is set here: _layoutCards finds the cover by its type and fixes the height from
    // the grid geometry.
    auto *cover = new AllianceCoverPlaceholder(card, false, true, box);
    cover->setObjectName(QStringLiteral("allianceGridCover"));
    cover->setGraphicsEffect(new SharedRoundedClipEffect(10, cover));
    column->addWidget(cover);
    column->addSpacing(8);
    auto *name = new SharedText(card.name, sharedTextFont(SharedTextRole::labelLarge, 600), QColor(), 1, box);
    name->setObjectName(QStringLiteral("allianceName"));
    name->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    column->addWidget(name);
    column->addSpacing(4);
    auto *description = new SharedText(card.description, sharedTextFont(SharedTextRole::bodySmall), QColor(), 2, box);
    description->setObjectName(QStringLiteral("allianceDescription"));
    description->setLineHeight(1.3);
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    description->setColorSource(allianceMuted());
    // The description takes up the spare height, so the pills stay at the bottom of the card even
    // when the text is short or empty.
    description->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    column->addWidget(description, 1);
    column->addSpacing(6);
    auto *pills = new QHBoxLayout;
    pills->setSpacing(6);
    pills->addWidget(allianceMetaPill(QStringLiteral("people"),
                                      allianceCountText(card.memberCount, MessageKeys::communityAllianceMemberUnit), box),
                     1);
    pills->addWidget(allianceMetaPill(QStringLiteral("article"),
                                      allianceCountText(card.workCount, MessageKeys::communityAllianceWorkUnit), box),
                     1);
    column->addLayout(pills);
    return box;
}

QWidget *allianceSwiperPage(const AllianceCardData &card, QWidget *parent) {
    auto *page = allianceSurfacePanel(12, parent);
    page->setObjectName(QStringLiteral("alliance-page-") + card.id);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *cover = new AllianceCoverPlaceholder(card, true, false, page);
    // Of the 180 that _layoutCards gives a page, this leaves 42, in which the two stretches centre
    // the counts.
    cover->setFixedHeight(138);
    column->addWidget(cover);
    auto *bottom = new QVBoxLayout;
    bottom->setContentsMargins(12, 0, 12, 0);
    bottom->addStretch(1);
    bottom->addLayout(allianceCountsRow(card, true, page));
    bottom->addStretch(1);
    column->addLayout(bottom, 1);
    return page;
}

} // namespace

AllianceCoverPlaceholder::AllianceCoverPlaceholder(const AllianceCardData &card, bool withOverlay, bool centredShortPill,
                                                   QWidget *parent)
    : QWidget(parent), _centredPill(centredShortPill) {
    setObjectName(QStringLiteral("allianceCoverPlaceholder"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Children stack in the order they are made: background, veil, texts, pill. There is no
    // layout, so resizeEvent has to place each of them; _veil and _texts stay null without the
    // overlay.
    _renderer = new CommunityHeaderBackgroundRenderer(card.coverBackground(), card.name, card.coverUrl, true, this);
    if (withOverlay) {
        _veil = new SharedPaintedLayer(
            [](QPainter &painter, const QRectF &box) {
                QLinearGradient veil(box.topLeft(), box.bottomLeft());
                // Above its first stop the gradient keeps that stop's colour, so the top quarter
                // is clear. On a cover 128 high the darkening starts at 32 and reaches 179 of 255,
                // about 70 percent black, at the bottom edge behind the white text.
                veil.setColorAt(0.25, QColor(0, 0, 0, 0));
                veil.setColorAt(1.0, QColor(0, 0, 0, 179));
                painter.fillRect(box, veil);
            },
            this);
        _texts = new QWidget(this);
        _texts->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *column = new QVBoxLayout(_texts);
        column->setContentsMargins(12, 0, 12, 12);
        column->setSpacing(0);
        column->addStretch(1);
        auto *name = new SharedText(card.name, sharedSizedFont(18, 700), Qt::white, 1, _texts);
        name->setObjectName(QStringLiteral("allianceCoverName"));
        column->addWidget(name);
        column->addSpacing(4);
        auto *description = new SharedText(card.description, sharedSizedFont(11), QColor(255, 255, 255, qRound(0.9 * 255)),
                                           2, _texts);
        description->setObjectName(QStringLiteral("allianceCoverDescription"));
        description->setLineHeight(1.3);
        column->addWidget(description);
    }
    _pill = allianceVisibilityPill(card, !centredShortPill, this);
}

void AllianceCoverPlaceholder::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _renderer->setGeometry(rect());
    if (_veil) _veil->setGeometry(rect());
    if (_texts) _texts->setGeometry(rect());
    _pill->adjustSize();
    const QSize pill = _pill->sizeHint();
    _pill->resize(pill);
    // The short pill is centred: on a cover 200 wide, a pill 60 wide starts at (200 - 60) / 2 =
    // 70. The long one starts 10 from the left.
    _pill->move(_centredPill ? (width() - pill.width()) / 2 : 10, 10);
    _pill->raise();
}

SharedAllianceGridGeometry SharedAllianceGridGeometry::compute(std::optional<double> availableWidth) {
    SharedAllianceGridGeometry geometry;
    // A missing width, infinity and NaN all become 1200, which keeps the divisions below finite.
    geometry.availableWidth = availableWidth && std::isfinite(*availableWidth) ? *availableWidth : 1200.0;
    geometry.width = std::min(geometry.availableWidth, 1200.0);
    geometry.columns = geometry.width >= 900 ? 4 : geometry.width >= 600 ? 3 : 2;
    const int n = geometry.columns;
    // n columns have n - 1 gaps of 14 between them. A width of 400 gives 2 columns of (400 - 14) /
    // 2 = 193, a cover of (193 - 14) * 10 / 16 = 111.875 and a cell height of 225.875.
    geometry.cellWidth = (geometry.width - 14.0 * (n - 1)) / n;
    geometry.coverHeight = (geometry.cellWidth - 14.0) * 10.0 / 16.0;
    geometry.cellHeight = geometry.coverHeight + 114.0;
    return geometry;
}

QRectF SharedAllianceGridGeometry::cellRect(qsizetype index) const {
    // Width beyond the cap is split evenly between both sides. At 1400 there are 4 columns of
    // 289.5 and left is 100; index 5 falls in row 1, column 1, at x = 100 + 303.5 = 403.5.
    const double left = (availableWidth - width) / 2.0;
    const qsizetype row = index / columns;
    const qsizetype column = index % columns;
    return {left + column * (cellWidth + 14.0), row * (cellHeight + 16.0), cellWidth, cellHeight};
}

double SharedAllianceGridGeometry::heightFor(qsizetype count) const {
    // The shared helper adds the gaps between rows; they have to match the 16 in cellRect, or the
    // height no longer fits the last row.
    return sharedCardGridHeight(count, columns, cellHeight);
}

SharedAllianceCardList::SharedAllianceCardList(QList<AllianceCardData> items, AllianceCardMode mode,
                                               AllianceCardCallback onTap, const QString &emptyText, QWidget *parent)
    : QWidget(parent), _items(std::move(items)), _mode(mode) {
    setObjectName(QStringLiteral("sharedAllianceCardList"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Without items nothing else is built: _cards stays empty and _pager null, which is why
    // heightForWidth and _layoutCards test _empty first.
    if (_items.isEmpty()) {
        _empty = sharedCardListEmptyText(emptyText, QStringLiteral("sharedAllianceEmptyText"), this);
        return;
    }
    // Pager cards become children of the scrolled content, so they move with it; in the other
    // modes they are direct children of this widget.
    QWidget *host = this;
    if (_mode == AllianceCardMode::swiper) {
        QScrollArea *area = nullptr;
        sharedCardListPager(QStringLiteral("sharedAlliancePager"), &_pagerContent, &area, this);
        _pager = area;
        host = _pagerContent;
    }
    for (qsizetype i = 0; i < _items.size(); ++i) {
        const AllianceCardData &card = _items.at(i);
        QWidget *widget = _mode == AllianceCardMode::grid   ? allianceGridCard(card, host)
                          : _mode == AllianceCardMode::list ? allianceListTile(card, host)
                                                            : allianceSwiperPage(card, host);
        if (auto *ink = qobject_cast<SharedInkBox *>(widget); ink && onTap) {
            // The lambda keeps its own copies of the callback, the record and the index. With an
            // empty onTap the cards are left unconnected.
            connect(ink, &SharedInkBox::tapped, this, [onTap, card, i] { onTap(card, i); });
        }
        _cards.append(widget);
    }
}

SharedAllianceGridGeometry SharedAllianceCardList::gridGeometry() const {
    // A width of 0 would give cells of (0 - 14) / 2 = -7, so nothing is passed instead and compute
    // falls back to 1200.
    return SharedAllianceGridGeometry::compute(width() > 0 ? std::optional<double>(width()) : std::nullopt);
}

int SharedAllianceCardList::heightForWidth(int width) const {
    if (_empty) return sharedCardListEmptyHeight(_empty, width);
    switch (_mode) {
    case AllianceCardMode::grid:
        // Works from the width asked about, not the current one, and rounds up so that a fraction
        // of the last row is not cut off.
        return int(std::ceil(SharedAllianceGridGeometry::compute(width).heightFor(_cards.size())));
    case AllianceCardMode::list:
        return sharedCardListColumnHeight(_cards, width);
    case AllianceCardMode::swiper:
        // Has to agree with the 180 that _layoutCards gives the pager, its pages and its content.
        return 180;
    }
    return 0;
}

QSize SharedAllianceCardList::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : 360;
    return {width, heightForWidth(width)};
}

void SharedAllianceCardList::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _layoutCards();
}

void SharedAllianceCardList::_layoutCards() {
    const int w = width();
    if (_empty) {
        sharedCardListPlaceEmpty(_empty, rect());
        return;
    }
    switch (_mode) {
    case AllianceCardMode::grid: {
        const SharedAllianceGridGeometry geometry = gridGeometry();
        for (qsizetype i = 0; i < _cards.size(); ++i) {
            const QRectF cell = geometry.cellRect(i);
            _cards.at(i)->setGeometry(sharedCardGridBox(cell));
            if (auto *cover = _cards.at(i)->findChild<AllianceCoverPlaceholder *>()) {
                // Set again on each resize, because the 16:10 height depends on the column width;
                // 111.875 becomes 112.
                cover->setFixedHeight(int(std::lround(geometry.coverHeight)));
            }
        }
        break;
    }
    case AllianceCardMode::list:
        sharedCardListPlaceColumn(_cards, w);
        break;
    case AllianceCardMode::swiper: {
        if (!_pager) break;
        _pager->parentWidget()->setGeometry(0, 0, w, 180);
        const double page = 0.84 * w;
        for (qsizetype i = 0; i < _cards.size(); ++i) {
            // A page takes 84 percent of the width, so part of the next card shows. Both edges are
            // rounded from multiples of page, so rounding errors do not add up. At width 400 a
            // page is 336: card 0 spans 0 to 324 and card 1 spans 336 to 660. When page is smaller
            // than the gap of 12, the max below holds the card's width at 0.
            const int left = int(std::lround(i * page));
            const int right = int(std::lround((i + 1) * page)) - 12;
            _cards.at(i)->setGeometry(left, 0, std::max(0, right - left), 180);
        }
        _pagerContent->resize(int(std::lround(_cards.size() * page)), 180);
        break;
    }
    }
}

} // namespace inkvale
