/*
 * Turns works into cards shown as a grid, a column of tiles or a sideways pager, as the configured
 * mode says. The list widget owns the cards, keeps them in item order and places them itself; for
 * the grid and the pager one set of geometry formulas gives both the placement and the height
 * reported to the parent layout, so the two agree. Grid cards arrive in slices through a zero
 * timer, while the other modes build theirs at once. Card content comes from optional builders
 * with built-in fallbacks, and callbacks are copied with the card and its index into the tap
 * connections.
 */
#include "shared/presentation/shared_work_card_list.h"

#include "app/app_theme_tokens.h"
#include "app/theme_service.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_default_work_cover.h"
#include "shared/presentation/shared_card_list_layout.h"
#include "shared/presentation/shared_horizontal_scroll.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScroller>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

namespace {

// A grid is built a few rows at a time between event-loop turns, so a long list never holds
// the window up: the first rows (a screenful of the usual three columns) at once.
constexpr qsizetype sharedWorkGridFirstSlice = 6;
// One row of three columns for each later turn: 14 works are built as 6, 3, 3 and 2.
constexpr qsizetype sharedWorkGridSlice = 3;

// Hands out a function instead of a colour: each call reads the current scheme, so whoever asks
// again after a theme change gets the new value.
std::function<QColor()> workCardsMuted() {
    return [] { return SharedSchemeColors::current().onSurfaceVariant; };
}

std::function<QColor()> workCardsTextColor() {
    return [] { return SharedSchemeColors::current().onSurface; };
}

QString workCardsTrimmed(const std::optional<QString> &text) { return TextRules::trim(text.value_or(QString())); }

// The author and academy names, each left out when blank, joined by " · ".
QString workCardsAuthorLine(const WorkCardData &card) {
    // Joining a list of the non-blank parts leaves no stray separator: "Ann" with a blank academy
    // gives "Ann", and with "North" it gives "Ann · North".
    QStringList parts;
    for (const QString &part : {workCardsTrimmed(card.authorName), workCardsTrimmed(card.communityName)}) {
        if (!part.isEmpty()) parts.append(part);
    }
    return parts.join(QStringLiteral(" · "));
}

// An unset builder and one that returns null look the same to the caller, so either way the
// built-in content can take over.
QWidget *workCardsBuild(const WorkCardViewBuilder &builder, const WorkCardData &card) {
    return builder ? builder(card) : nullptr;
}

std::optional<QString> workCardsText(const WorkCardTextBuilder &builder, const WorkCardData &card) {
    return builder ? builder(card) : std::nullopt;
}

// Taps and long presses report the card and its place in the list.
void workCardsWireTaps(SharedInkBox *box, const SharedWorkCardListConfig &config, const WorkCardData &card,
                       qsizetype index) {
    // An unset callback converts to false, so a card without handlers neither reacts to presses
    // nor, below, takes keyboard focus.
    box->setTappable(bool(config.onTap));
    box->setLongPressable(bool(config.onLongPress));
    // Reachable from the keyboard: Enter opens it, the Menu key does what a long press does.
    if (config.onTap || config.onLongPress) {
        box->setFocusPolicy(Qt::StrongFocus);
        box->setAccessibleName(card.title);
    }
    if (config.onTap) {
        // The callback, card and index are copied, so the connection does not depend on the config
        // outliving this call. The index stays right because the list only adds works at its end.
        QObject::connect(box, &SharedInkBox::tapped, box, [onTap = config.onTap, card, index] { onTap(card, index); });
    }
    if (config.onLongPress) {
        QObject::connect(box, &SharedInkBox::longPressed, box,
                         [onLongPress = config.onLongPress, card, index] { onLongPress(card, index); });
    }
}

// The cover comes back without a parent set here; the caller has to put it into its cover box,
// which then owns it.
QWidget *workCardsCover(const SharedWorkCardListConfig &config, const WorkCardData &card) {
    if (QWidget *cover = workCardsBuild(config.coverBuilder, card)) return cover;
    return new SharedDefaultWorkCover(card.coverUrl, card.title, card.authorName);
}

// The singular message is for exactly 1; a count of 0 takes the plural one.
QString workCardsChapterCount(qint64 count) {
    return appText(count == 1 ? MessageKeys::sharedWorkChapterCountOne : MessageKeys::sharedWorkChapterCount,
                   {{QStringLiteral("count"), QString::number(count)}});
}

// The chapter tag: a faint pill with the chapter count.
class WorkCardChapterTag : public QWidget {
public:
    // The text is resolved once, here, so the tag keeps the language it was built in.
    explicit WorkCardChapterTag(qint64 count, QWidget *parent = nullptr)
        : QWidget(parent), _text(workCardsChapterCount(count)) {
        setObjectName(QStringLiteral("sharedWorkChapterTag"));
        // Presses on the pill go through to the tile behind it, so tapping the tag still opens the
        // work.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Maximum makes the size hint the widest the tag gets, while it may still be squeezed down
        // to its minimum.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    QString text() const { return _text; }
    QSize sizeHint() const override {
        // The 12 is the 6-pixel padding on both sides that paintEvent takes off again, and the 4
        // its 2 pixels above and below. The extra pixel leaves the text a little slack before it
        // would be elided: a 40-pixel text asks for 53.
        const QFontMetrics metrics(sharedSizedFont(9));
        return {metrics.horizontalAdvance(_text) + 12 + 1, metrics.height() + 4};
    }
    // Far narrower than the text on purpose: in a tight row the tag shrinks and its text is
    // elided, instead of forcing the tile wider.
    QSize minimumSizeHint() const override { return {12, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override {
        // Colours are read on every paint, so a repaint after a theme change needs no stored state
        // to be updated.
        const SharedSchemeColors colors = SharedSchemeColors::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::atAlpha(colors.onSurface, 0.06));
        // Half the height gives fully round ends; the cap of 99 matters only above a height of
        // 198.
        const qreal radius = std::min<qreal>(99, height() / 2.0);
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        const QFont font = sharedSizedFont(9);
        painter.setFont(font);
        painter.setPen(colors.onSurfaceVariant);
        const QRectF inner = QRectF(rect()).adjusted(6, 2, -6, -2);
        painter.drawText(inner, Qt::AlignCenter,
                         QFontMetrics(font).elidedText(_text, Qt::ElideRight, int(inner.width())));
    }

private:
    QString _text;
};

// The active state is captured by value: a button keeps the icon it was built with, while its
// colour is looked up from the scheme of the moment.
QToolButton *workCardsIconButton(const QString &icon, bool active, const QString &tooltip, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    sharedBindLineIcon(button, icon, [active] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        return active ? colors.primary : colors.onSurfaceVariant;
    }, 20);
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(32, 32);
    button->setToolTip(tooltip);
    // A screen reader reads the icon out by what it does, as the tooltip shows it.
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return button;
}

} // namespace

// Worked example: with no width known on a 420-pixel screen the grid takes 388. Three columns
// leave 388 - 28 = 360, so cells are 120 wide, covers 160 high, and a cell is 240 high with a
// titled caption or 204 with a compact one.
SharedWorkGridGeometry SharedWorkGridGeometry::compute(std::optional<double> availableWidth, double screenWidth,
                                                       bool communityStyle, int gridCrossAxisCount,
                                                       WorkCardGridCaption caption) {
    SharedWorkGridGeometry geometry;
    // An infinite or NaN width counts as unknown too, since it would spoil every size derived from
    // it.
    geometry.width = availableWidth && std::isfinite(*availableWidth) ? *availableWidth : screenWidth - 32;
    // The community style ignores the configured count. The floor of 1 keeps the divisions here
    // and in cellRect from dividing by zero.
    geometry.columns = std::max(1, communityStyle ? 3 : gridCrossAxisCount);
    const int n = geometry.columns;
    // There is one 14-pixel gap fewer than there are columns, as the outer edges have none.
    geometry.cellWidth = (geometry.width - 14.0 * (n - 1)) / n;
    geometry.coverHeight = 4.0 * geometry.cellWidth / 3.0;
    geometry.cellHeight = geometry.coverHeight + (caption == WorkCardGridCaption::titled ? 80 : 44);
    return geometry;
}

// Cells are filled row by row with 14 pixels between columns and 16 between rows. With three
// columns of 120 by 240 cells, index 4 is row 1, column 1, at x 134 and y 256. The index must not
// be negative.
QRectF SharedWorkGridGeometry::cellRect(qsizetype index) const {
    const qsizetype row = index / columns;
    const qsizetype column = index % columns;
    return {column * (cellWidth + 14.0), row * (cellHeight + 16.0), cellWidth, cellHeight};
}

double SharedWorkGridGeometry::heightFor(qsizetype count) const {
    return sharedCardGridHeight(count, columns, cellHeight);
}

// Worked example: a width of 400 in the plain style gives pages of 168, covers of 224 and, with
// titled captions, a pager 304 high. The community style has one page across the full width and a
// fixed height, whatever the caption.
SharedWorkSwiperGeometry SharedWorkSwiperGeometry::compute(double width, bool communityStyle,
                                                           WorkCardGridCaption caption) {
    SharedWorkSwiperGeometry geometry;
    geometry.fraction = communityStyle ? 1.0 : 0.42;
    geometry.pageWidth = width * geometry.fraction;
    geometry.coverHeight = width * geometry.fraction * 4.0 / 3.0;
    geometry.pagerHeight = communityStyle ? 146
                                          : geometry.coverHeight + (caption == WorkCardGridCaption::titled ? 80 : 44);
    // Half of what a page leaves free, so the first and last pages can also rest in the middle:
    // (400 - 168) / 2 = 116. A full-width page gives 0.
    geometry.endPadding = (width - geometry.pageWidth) / 2.0;
    return geometry;
}

// Builds the row from left to right: cover, text column, then actions or their fallback, then an
// extra trailing button. A pager tile is the reduced form: it is always outlined and skips the
// meta, trailing text, actions and trailing button builders.
SharedWorkListTile::SharedWorkListTile(const WorkCardData &card, qsizetype index, const SharedWorkCardListConfig &config,
                                       bool pagerTile, QWidget *parent)
    : SharedInkBox(parent) {
    const bool community = config.communityStyle;
    const bool outlined = pagerTile || config.outlined;
    // An empty key counts as none, and the object name then falls back to one made from the card's
    // id.
    const QString key = config.keyBuilder ? config.keyBuilder(card) : QString();
    setObjectName(key.isEmpty() ? QStringLiteral("shared-work-list-") + card.id : key);
    // Run once for the first look and again on every theme change, because setLook is given plain
    // colours and not a source to ask. The connection ends with the tile, its context object.
    const auto restyle = [this, outlined] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        setLook(colors.surface, outlined ? colors.outlineVariant : QColor(Qt::transparent), 16);
    };
    restyle();
    connect(ThemeService::instance(), &ThemeService::changed, this, restyle);
    workCardsWireTaps(this, config, card, index);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(0);
    _coverBox = new QWidget(this);
    _coverBox->setObjectName(QStringLiteral("sharedWorkCoverBox"));
    _coverBox->setFixedSize(community ? QSize(48, 68) : QSize(56, 74));
    auto *coverLayout = new QVBoxLayout(_coverBox);
    coverLayout->setContentsMargins(0, 0, 0, 0);
    coverLayout->addWidget(workCardsCover(config, card));
    row->addWidget(_coverBox, 0, Qt::AlignVCenter);
    row->addSpacing(12);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *title = new SharedText(card.title,
                                 community ? sharedTextFont(SharedTextRole::titleSmall, 600, 15.5)
                                           : sharedTextFont(SharedTextRole::titleSmall, 600),
                                 QColor(), 1, this);
    title->setObjectName(QStringLiteral("sharedWorkTitle"));
    title->setColorSource(workCardsTextColor());
    column->addWidget(title);
    const QString summary = card.summary.value_or(QString());
    if (!summary.isEmpty()) {
        column->addSpacing(community ? 3 : 4);
        auto *text = new SharedText(summary,
                                    community ? sharedTextFont(SharedTextRole::bodySmall, std::nullopt, 11.5)
                                              : sharedTextFont(SharedTextRole::bodySmall),
                                    QColor(), community ? 1 : 2, this);
        text->setObjectName(QStringLiteral("sharedWorkSummary"));
        text->setLineHeight(community ? 1.3 : 1.4);
        text->setColorSource(workCardsMuted());
        column->addWidget(text);
    }
    column->addSpacing(8);
    // A meta builder that returns null falls through to the built-in line: the author line in the
    // community style, the chapter tag otherwise.
    if (QWidget *meta = pagerTile ? nullptr : workCardsBuild(config.metaBuilder, card)) {
        column->addWidget(meta);
    } else if (community) {
        auto *line = new QHBoxLayout;
        line->setSpacing(0);
        _author = new SharedText(workCardsAuthorLine(card), sharedSizedFont(10.5), QColor(), 1, this);
        _author->setObjectName(QStringLiteral("sharedWorkAuthorLine"));
        _author->setColorSource(workCardsMuted());
        if (config.onAuthorTap) {
            _author->setTappable(true);
            connect(_author, &SharedText::tapped, this,
                    [onAuthorTap = config.onAuthorTap, card, index] { onAuthorTap(card, index); });
        }
        // The author text takes all spare width, even when it is empty, which keeps the trailing
        // text at the right edge at its own width.
        line->addWidget(_author, 1);
        // A missing builder, a missing value and a blank text all end as an empty string, and then
        // neither the gap nor the label is added.
        const QString trailing = pagerTile ? QString() : TextRules::trim(workCardsText(config.trailingTextBuilder, card).value_or(QString()));
        if (!trailing.isEmpty()) {
            line->addSpacing(8);
            _trailing = new SharedText(trailing, sharedSizedFont(10.5), QColor(), 1, this);
            _trailing->setObjectName(QStringLiteral("sharedWorkTrailingText"));
            _trailing->setColorSource(workCardsMuted());
            _trailing->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
            line->addWidget(_trailing);
        }
        column->addLayout(line);
    } else {
        auto *tags = new QHBoxLayout;
        tags->setSpacing(0);
        tags->addWidget(new WorkCardChapterTag(card.chapterCount, this));
        tags->addStretch(1);
        column->addLayout(tags);
    }
    row->addLayout(column, 1);
    // A pager page is taller than the tile needs: the text keeps its gaps and sits centred.
    if (pagerTile) row->setAlignment(column, Qt::AlignVCenter);

    // A widget from the actions builder replaces the built-in end of the row, so the favourite and
    // follow buttons or the chevron appear only without one.
    if (QWidget *actions = pagerTile ? nullptr : workCardsBuild(config.actionsBuilder, card)) {
        row->addSpacing(8);
        row->addWidget(actions);
    } else if (community) {
        // With neither callback set the community tile ends after its text, without a leftover
        // gap.
        if (!pagerTile && (config.onToggleCollect || config.onToggleFollow)) {
            row->addSpacing(8);
            auto *buttons = new QVBoxLayout;
            buttons->setSpacing(0);
            if (config.onToggleCollect) {
                // Icon, tooltip and active colour follow the card as it was when the tile was
                // built. The click itself only reports to the callback with that same card, so the
                // receiver sees the state from before the toggle.
                _collect = card.isCollected
                               ? workCardsIconButton(QStringLiteral("heartFilled"), true,
                                                     appText(MessageKeys::sharedWorkRemoveFavorite), this)
                               : workCardsIconButton(QStringLiteral("heart"), false, appText(MessageKeys::sharedWorkAddFavorite),
                                                     this);
                _collect->setObjectName(QStringLiteral("sharedWorkCollectButton"));
                connect(_collect, &QToolButton::clicked, this,
                        [onToggle = config.onToggleCollect, card, index] { onToggle(card, index); });
                buttons->addWidget(_collect);
            }
            if (config.onToggleFollow) {
                _follow = card.isAuthorFollowed
                              ? workCardsIconButton(QStringLiteral("personRemove"), true,
                                                    appText(MessageKeys::sharedWorkUnfollowAuthor), this)
                              : workCardsIconButton(QStringLiteral("personAdd"), false,
                                                    appText(MessageKeys::sharedWorkFollowAuthor), this);
                _follow->setObjectName(QStringLiteral("sharedWorkFollowButton"));
                connect(_follow, &QToolButton::clicked, this,
                        [onToggle = config.onToggleFollow, card, index] { onToggle(card, index); });
                buttons->addWidget(_follow);
            }
            row->addLayout(buttons);
        }
    } else {
        row->addSpacing(4);
        auto *chevron = new QLabel(this);
        chevron->setObjectName(QStringLiteral("sharedWorkChevron"));
        sharedBindLineIcon(chevron, QStringLiteral("chevronRight"), [] { return SharedSchemeColors::current().onSurfaceVariant; }, 20);
        // The chevron is decoration: presses on it reach the tile.
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(chevron, 0, Qt::AlignVCenter);
    }
    // This button is added after whatever the branches above chose, not in place of it.
    if (QWidget *button = pagerTile ? nullptr : workCardsBuild(config.trailingButtonBuilder, card)) {
        row->addSpacing(2);
        row->addWidget(button);
    }
}

// Stacks a cover box over a caption. The cover and badges are children of that box without a
// layout, so that badges can overlap the picture; _placeBadges positions them. The box gets its
// height from outside, through setCoverHeight.
SharedWorkGridCard::SharedWorkGridCard(const WorkCardData &card, qsizetype index, const SharedWorkCardListConfig &config,
                                       bool withBottomRightBadge, QWidget *parent)
    : SharedInkBox(parent) {
    const bool community = config.communityStyle;
    const QString key = config.keyBuilder ? config.keyBuilder(card) : QString();
    setObjectName(key.isEmpty() ? QStringLiteral("shared-work-grid-") + card.id : key);
    setLook(Qt::transparent, Qt::transparent, 0);
    workCardsWireTaps(this, config, card, index);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _coverBox = new QWidget(this);
    _coverBox->setObjectName(QStringLiteral("sharedWorkCoverBox"));
    _cover = workCardsCover(config, card);
    _cover->setParent(_coverBox);
    // The result is kept as a member for _placeBadges, which skips a badge that is null.
    if ((_topLeft = workCardsBuild(config.topLeftBadgeBuilder, card))) _topLeft->setParent(_coverBox);
    // The flag is tested first, so a pager card, built with false, does not even call the builder.
    if (withBottomRightBadge && (_bottomRight = workCardsBuild(config.bottomRightBadgeBuilder, card))) {
        _bottomRight->setParent(_coverBox);
    }
    column->addWidget(_coverBox);
    column->addSpacing(6);

    auto *caption = new QVBoxLayout;
    caption->setContentsMargins(2, 0, 2, 0);
    caption->setSpacing(0);
    // Capturing config by reference is fine for this helper, as it runs only within the
    // constructor. The inner handler lives as long as the connection and therefore copies the
    // callback.
    const auto authorTap = [this, &config, card, index](SharedText *text) {
        if (!config.onAuthorTap) return;
        text->setTappable(true);
        connect(text, &SharedText::tapped, this, [onAuthorTap = config.onAuthorTap, card, index] { onAuthorTap(card, index); });
    };
    const std::optional<QString> metaText = workCardsText(config.metaTextBuilder, card);
    // The compact caption is one row, the main text and a short meta text; the titled one stacks a
    // title of up to two lines, a subtitle and a meta line. Their heights are budgeted as 44 and
    // 80 pixels in the geometry, so a taller caption needs those numbers changed as well.
    if (config.gridCaption == WorkCardGridCaption::compact) {
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        QString main = card.title;
        if (community) {
            // In the community style the author and academy stand where the title would be, which
            // is why this text can take the author tap.
            main = card.authorName.value_or(QString());
            const QString academy = card.communityName.value_or(QString());
            if (!academy.isEmpty()) main += QStringLiteral(" · ") + academy;
        }
        _main = new SharedText(main, sharedTextFont(SharedTextRole::labelMedium, 500), QColor(), 1, this);
        _main->setObjectName(QStringLiteral("sharedWorkCaptionMain"));
        _main->setColorSource(workCardsTextColor());
        if (community) authorTap(_main);
        row->addWidget(_main, 1);
        row->addSpacing(4);
        // The chapter count stands in only when no builder is set. A builder that returns nothing
        // gives an empty text, so it can leave the meta out on purpose.
        const QString meta = config.metaTextBuilder ? metaText.value_or(QString())
                                                    : workCardsChapterCount(card.chapterCount);
        _meta = new SharedText(meta, sharedTextFont(SharedTextRole::labelSmall), QColor(), 1, this);
        _meta->setObjectName(QStringLiteral("sharedWorkCaptionMeta"));
        _meta->setColorSource(workCardsMuted());
        _meta->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        row->addWidget(_meta);
        caption->addLayout(row);
    } else {
        _main = new SharedText(card.title, sharedTextFont(SharedTextRole::labelLarge, 600), QColor(), 2, this);
        _main->setObjectName(QStringLiteral("sharedWorkCaptionMain"));
        _main->setLineHeight(1.2);
        _main->setColorSource(workCardsTextColor());
        caption->addWidget(_main);
        // A set builder decides alone, even when it returns nothing. Without one the author name
        // is used, or the academy name if the author is blank; if both are blank the line and its
        // gap are left out.
        const QString subtitle = TextRules::trim(
            config.subtitleBuilder ? workCardsText(config.subtitleBuilder, card).value_or(QString())
                                   : (!TextRules::isBlank(card.authorName.value_or(QString())) ? card.authorName.value_or(QString())
                                                                                               : card.communityName.value_or(QString())));
        if (!subtitle.isEmpty()) {
            caption->addSpacing(2);
            _subtitle = new SharedText(subtitle, sharedTextFont(SharedTextRole::labelSmall), QColor(), 1, this);
            _subtitle->setObjectName(QStringLiteral("sharedWorkCaptionSubtitle"));
            _subtitle->setColorSource(workCardsMuted());
            if (community) authorTap(_subtitle);
            caption->addWidget(_subtitle);
        }
        // Unlike the compact caption, this one has no chapter count to fall back on: without a
        // builder there is no meta line.
        if (config.metaTextBuilder) {
            caption->addSpacing(2);
            _meta = new SharedText(metaText.value_or(QString()), sharedTextFont(SharedTextRole::labelSmall), QColor(), 1, this);
            _meta->setObjectName(QStringLiteral("sharedWorkCaptionMeta"));
            _meta->setColorSource(workCardsMuted());
            caption->addWidget(_meta);
        }
    }
    column->addLayout(caption);
    // Spare height gathers below the caption, so it stays right under the cover.
    column->addStretch(1);
}

// Call this before setGeometry, as _layoutCards does: the resize event that follows fits the cover
// and badges to the box, which should have its new height by then.
void SharedWorkGridCard::setCoverHeight(int height) { _coverBox->setFixedHeight(std::max(0, height)); }

void SharedWorkGridCard::resizeEvent(QResizeEvent *event) {
    SharedInkBox::resizeEvent(event);
    _placeBadges();
}

// Sizes the cover to the whole box, then puts the badges over it, 4 pixels in from the top left
// and 2 from the bottom right. Raising them keeps them in front of the cover.
void SharedWorkGridCard::_placeBadges() {
    const QRect box = _coverBox->rect();
    if (_cover) _cover->setGeometry(box);
    if (_topLeft) {
        _topLeft->adjustSize();
        _topLeft->move(4, 4);
        _topLeft->raise();
    }
    if (_bottomRight) {
        _bottomRight->adjustSize();
        // In a 120 by 160 box a badge of 30 by 18 goes to 88, 140.
        _bottomRight->move(box.width() - _bottomRight->width() - 2, box.height() - _bottomRight->height() - 2);
        _bottomRight->raise();
    }
}

SharedWorkCardList::SharedWorkCardList(QList<WorkCardData> items, SharedWorkCardListConfig config, QWidget *parent)
    : QWidget(parent), _items(std::move(items)), _config(std::move(config)) {
    setObjectName(QStringLiteral("sharedWorkCardList"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag on the policy a parent layout would not ask heightForWidth, and the height
    // here depends on the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // An empty list holds nothing but the message; the return leaves cards and pager unbuilt.
    if (_items.isEmpty()) {
        _empty = sharedCardListEmptyText(_config.emptyText, QStringLiteral("sharedWorkEmptyText"), this);
        return;
    }
    if (_config.mode == WorkCardMode::grid) {
        _buildGridSlice(sharedWorkGridFirstSlice);
        return;
    }
    if (_config.mode == WorkCardMode::list) {
        for (qsizetype i = 0; i < _items.size(); ++i) _cards.append(new SharedWorkListTile(_items.at(i), i, _config, false, this));
    }
    if (_config.mode == WorkCardMode::swiper) {
        QScrollArea *area = nullptr;
        sharedCardListPager(QStringLiteral("sharedWorkPager"), &_pagerContent, &area, this)
            ->setObjectName(QStringLiteral("sharedWorkPagerScroll"));
        _pager = area;
        for (qsizetype i = 0; i < _items.size(); ++i) {
            // Community pages are list tiles in their pager form, the others grid cards without a
            // bottom-right badge. _layoutCards has to tell the two apart.
            if (_config.communityStyle) {
                _cards.append(new SharedWorkListTile(_items.at(i), i, _config, true, _pagerContent));
            } else {
                _cards.append(new SharedWorkGridCard(_items.at(i), i, _config, false, _pagerContent));
            }
        }
    }
}

// Builds cards for the new works alone and leaves the existing ones in place. The old size is
// taken first, as it is the index of the first new work. An empty append returns early, so the
// empty message stays.
void SharedWorkCardList::appendItems(const QList<WorkCardData> &items) {
    if (items.isEmpty()) return;
    const qsizetype start = _items.size();
    _items += items;
    // The message has to go before anything is measured: while _empty is set, heightForWidth and
    // _layoutCards deal with it and ignore the cards.
    if (_empty) {
        delete _empty;
        _empty = nullptr;
    }
    // In the grid, fewer cards than the old size means a timer is still pending. Starting a slice
    // then would set a second chain of timers going beside it.
    switch (_config.mode) {
    case WorkCardMode::grid:
        // A grid still filling in takes the new works with its next slices.
        if (_cards.size() == start) _buildGridSlice(start == 0 ? sharedWorkGridFirstSlice : sharedWorkGridSlice);
        break;
    case WorkCardMode::list:
        for (qsizetype i = start; i < _items.size(); ++i) {
            auto *tile = new SharedWorkListTile(_items.at(i), i, _config, false, this);
            _cards.append(tile);
            // Qt keeps a child added to a visible parent hidden until it is shown; in a list not
            // yet visible, the tiles appear along with it.
            if (isVisible()) tile->show();
        }
        if (width() > 0) _column.place(_cards, width());
        break;
    case WorkCardMode::swiper:
        if (!_pagerContent) break;
        for (qsizetype i = start; i < _items.size(); ++i) {
            QWidget *page = _config.communityStyle
                                ? static_cast<QWidget *>(new SharedWorkListTile(_items.at(i), i, _config, true, _pagerContent))
                                : new SharedWorkGridCard(_items.at(i), i, _config, false, _pagerContent);
            _cards.append(page);
            if (_pagerContent->isVisible()) page->show();
        }
        if (width() > 0) _layoutCards();
        break;
    }
    // The added works can change the preferred height, so the parent layout is told to ask again.
    updateGeometry();
}

// The number of cards built is the only progress marker: each slice starts there and stops at the
// count or the end of the items, read afresh each time. Works appended between two slices are thus
// picked up in order.
void SharedWorkCardList::_buildGridSlice(qsizetype count) {
    const qsizetype start = _cards.size();
    const qsizetype end = std::min(_items.size(), start + count);
    for (qsizetype i = start; i < end; ++i) {
        auto *card = new SharedWorkGridCard(_items.at(i), i, _config, true, this);
        _cards.append(card);
        // Cards of a later slice (or of works appended) join a list that may already be on screen.
        if (start > 0 || isVisible()) card->show();
    }
    // A first slice built while hidden is not placed here; the resize event does that once the
    // list gets its size.
    if ((start > 0 || isVisible()) && width() > 0) _layoutCards();
    if (_cards.size() < _items.size()) {
        // The list is the timer's context object, so a slice still waiting is dropped if the list
        // is destroyed. The chain stops by itself once cards and items are equal in number.
        QTimer::singleShot(0, this, [this] { _buildGridSlice(sharedWorkGridSlice); });
    }
}

// Prefers the screen the widget is on, then the primary one; the 1280 covers having no screen at
// all.
double SharedWorkCardList::_screenWidth() const {
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 1280.0;
}

// A width of 0 means not laid out yet and is passed on as unknown, so the sizes come from the
// screen less 32 pixels.
SharedWorkGridGeometry SharedWorkCardList::gridGeometry() const {
    const std::optional<double> available = width() > 0 ? std::optional<double>(width()) : std::nullopt;
    return SharedWorkGridGeometry::compute(available, _screenWidth(), _config.communityStyle, _config.gridCrossAxisCount,
                                           _config.gridCaption);
}

SharedWorkSwiperGeometry SharedWorkCardList::swiperGeometry() const {
    return SharedWorkSwiperGeometry::compute(width() > 0 ? width() : _screenWidth() - 32, _config.communityStyle,
                                             _config.gridCaption);
}

bool SharedWorkCardList::hasHeightForWidth() const { return true; }

// Answers for the width passed in, not the current one, since a layout may try several before it
// settles. The grid and pager heights are pure arithmetic and rounded up so that no fraction is
// cut off; the list has to measure its tiles.
int SharedWorkCardList::heightForWidth(int width) const {
    if (_empty) return sharedCardListEmptyHeight(_empty, width);
    switch (_config.mode) {
    case WorkCardMode::grid: {
        const auto geometry = SharedWorkGridGeometry::compute(width, _screenWidth(), _config.communityStyle,
                                                              _config.gridCrossAxisCount, _config.gridCaption);
        // Every card's place, built or not yet: the grid does not grow while it fills in.
        return int(std::ceil(geometry.heightFor(_items.size())));
    }
    case WorkCardMode::list:
        return _column.height(_cards, width);
    case WorkCardMode::swiper:
        return int(std::ceil(SharedWorkSwiperGeometry::compute(width, _config.communityStyle, _config.gridCaption).pagerHeight));
    }
    return 0;
}

// Before the first layout there is no width to measure by, so 360 is assumed.
QSize SharedWorkCardList::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : 360;
    return {width, heightForWidth(width)};
}

void SharedWorkCardList::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _layoutCards();
}

// Only the list mode measures its tiles; grid and pager heights come from formulas that a card's
// content does not affect. When remeasuring reports a change, the parent is asked for a new
// height. The event goes on to QWidget in every case.
bool SharedWorkCardList::event(QEvent *event) {
    // A tile whose height may have changed (its text, a late picture, one just shown): those
    // from the first that changed move, the others stay.
    if (event->type() == QEvent::LayoutRequest && _config.mode == WorkCardMode::list && !_empty) {
        if (width() > 0 && _column.remeasure(_cards, width())) updateGeometry();
    }
    return QWidget::event(event);
}

// Places the cards built so far, by index. In a grid still filling in, a later slice therefore
// does not move the earlier cards.
void SharedWorkCardList::_layoutCards() {
    const int w = width();
    if (_empty) {
        sharedCardListPlaceEmpty(_empty, rect());
        return;
    }
    switch (_config.mode) {
    case WorkCardMode::grid: {
        const SharedWorkGridGeometry geometry = gridGeometry();
        for (qsizetype i = 0; i < _cards.size(); ++i) {
            const QRectF cell = geometry.cellRect(i);
            const QRect box = sharedCardGridBox(cell);
            // The plain cast holds because _buildGridSlice, the one place that fills the list in
            // grid mode, creates nothing but grid cards.
            auto *card = static_cast<SharedWorkGridCard *>(_cards.at(i));
            card->setCoverHeight(int(std::lround(geometry.coverHeight)));
            card->setGeometry(box);
        }
        break;
    }
    case WorkCardMode::list:
        _column.place(_cards, w);
        break;
    case WorkCardMode::swiper: {
        if (!_pager) break;
        const SharedWorkSwiperGeometry geometry = swiperGeometry();
        const int pagerHeight = int(std::lround(geometry.pagerHeight));
        _pager->parentWidget()->setGeometry(0, 0, w, pagerHeight);
        const double pad = geometry.endPadding;
        for (qsizetype i = 0; i < _cards.size(); ++i) {
            // Both edges are rounded from exact positions, so rounding errors do not add up over
            // many pages. The 4 pixels on each side make an 8-pixel gap: with a padding of 116 and
            // pages of 168, the first card runs from 120 to 280.
            const int left = int(std::lround(pad + i * geometry.pageWidth)) + 4;
            const int right = int(std::lround(pad + (i + 1) * geometry.pageWidth)) - 4;
            _cards.at(i)->setGeometry(left, 0, std::max(0, right - left), pagerHeight);
            // Community pages are list tiles, for which the cast gives null; they have no cover
            // height to set.
            if (auto *card = qobject_cast<SharedWorkGridCard *>(_cards.at(i))) {
                card->setCoverHeight(int(std::lround(geometry.coverHeight)));
            }
        }
        // Padding at both ends lets the last page reach the middle: three pages of 168 make 736,
        // and in a 400-pixel view the scroll ends at 336, exactly two pages along.
        _pagerContent->resize(int(std::lround(2 * pad + _cards.size() * geometry.pageWidth)), pagerHeight);
        // Snapping every page width from 0 brings a page to rest in the centre. It is set on each
        // layout because the page width follows the list's width, and the floor of 1 keeps the
        // interval usable in a very narrow list.
        QScroller::scroller(_pager->viewport())->setSnapPositionsX(0, std::max(1.0, geometry.pageWidth));
        break;
    }
    }
}

} // namespace inkvale
