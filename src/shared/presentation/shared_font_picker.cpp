/*
 * Builds selectable cards for fonts and arranges them either in a sideways strip or in a
 * two-column grid. An option carries a font's names and preview pictures; a card turns it into a
 * tinted picture or a text label when constructed, and reports clicks, keys and screen reader
 * presses through one callback. Selection and loading are fixed at construction, so showing a new
 * state means building new cards. The strip leaves the cards at their own fixed size, while the
 * grid lifts that limit and computes each card's geometry itself.
 */
#include "shared/presentation/shared_font_picker.h"

#include "app/app_theme_tokens.h"
#include "app/platform/platform_profile.h"
#include "shared/data/app_font_catalog.h"
#include "shared/presentation/runtime_font_text.h"
#include "shared/presentation/shared_horizontal_scroll.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_pressable_accessible.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_tinted_svg.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

#include <cmath>

namespace inkvale {

// Matching ignores case, so "ZH-Hant" counts as Chinese. A Chinese code without a Chinese picture
// falls through to the English one, but another language is not given the Chinese picture.
QString SharedFontSwiperOption::previewAssetForLanguageCode(const QString &languageCode) const {
    const QString zh = previewAssetZh.value_or(QString());
    const QString en = previewAssetEn.value_or(QString());
    if (languageCode.toLower().startsWith(QLatin1String("zh")) && !zh.isEmpty()) return zh;
    if (!en.isEmpty()) return en;
    return previewAsset.value_or(QString());
}

SharedFontSwiperOption SharedFontSwiperOption::fromCatalogEntry(const AppFontCatalogEntry &entry,
                                                                const QString &languageCode) {
    // Empty catalogue texts become absent values, which is how an option says that it has no such
    // preview.
    const auto optionalText = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); };
    // The values are given by position and must stay in the order in which the option declares its
    // fields.
    return {entry.id,
            entry.displayLabel(languageCode.startsWith(QLatin1String("en"))),
            entry.resolvedFamily(),
            entry.isSystem,
            optionalText(entry.previewSvg),
            optionalText(entry.previewSvgZh),
            optionalText(entry.previewSvgEn)};
}

// A system font in Chinese gets a preview of 90 and so a card of 110; any other font in English
// gets 108 and 128.
int SharedFontCard::previewWidth(bool isSystem, const QString &languageCode) {
    const bool zh = languageCode.startsWith(QLatin1String("zh"));
    if (isSystem) return zh ? 90 : 104;
    return zh ? 100 : 108;
}

SharedFontCard::SharedFontCard(const SharedFontSwiperOption &option, bool selected, bool loading,
                               const SharedPanelColors &colors,
                               std::function<void(const SharedFontSwiperOption &)> onSelected, QWidget *parent)
    : QWidget(parent), _option(option), _selected(selected), _loading(loading), _colors(colors),
      _onSelected(std::move(onSelected)) {
    setObjectName(QStringLiteral("font-card-") + option.id);
    setCursor(Qt::PointingHandCursor);
    // The card shows a picture of the font: its name is what a screen reader says, and the
    // keyboard chooses it as a click does.
    setAccessibleName(option.label);
    setFocusPolicy(Qt::StrongFocus);
    // One choice among the fonts: a radio button that is checked while chosen, pressed as
    // a click does (copies: choosing may build the cards again and delete this one).
    SharedAccessibleLook look;
    look.role = QAccessible::RadioButton;
    look.state = [selected](QAccessible::State &state) {
        state.checkable = true;
        state.checked = selected;
    };
    const std::function<void(const SharedFontSwiperOption &)> choose = _onSelected;
    // Without a callback the card is still exposed as a radio button, but with no press action.
    if (choose) {
        sharedExposeAs(this, [choose, option] { choose(option); }, std::move(look));
    } else {
        sharedExposeAs(this, {}, std::move(look));
    }
    const QString language = AppLanguage::currentLanguageCode();
    const int preview = previewWidth(option.isSystem, language);
    // The extra 20 leaves 10 on each side of the preview. The height of 68 leaves 14 above and
    // below a picture 40 high.
    setFixedSize(preview + 20, 68);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 20));
    setGraphicsEffect(shadow);
    const QColor previewColor = selected ? colors.accent : AppColors::atAlpha(colors.text, 0.84);
    const QString asset = option.previewAssetForLanguageCode(language);
    if (!asset.isEmpty()) {
        _preview = sharedTintedSvg(asset, QSize(preview, 40), previewColor);
    } else {
        // A system font, or one without a family, is given sans-serif as the last font argument.
        // An option without a family also passes its id where the family would go.
        const bool plain = option.isSystem || !option.family;
        auto *text = new RuntimeFontText(option.label, option.family ? option.family : std::optional<QString>(option.id),
                                         sharedSizedFont(12, option.isSystem ? 500 : 600),
                                         plain ? std::optional<QString>(QStringLiteral("sans-serif")) : option.family,
                                         nullptr, this);
        text->setObjectName(QStringLiteral("fontCardLabel"));
        // The label covers most of the card, so it has to let the mouse through for the card to
        // receive the click.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, previewColor);
        text->setPalette(palette);
        _label = text;
    }
    if (loading) {
        _ring = new SharedProgressRing(16, colors.accent, this);
    }
}

void SharedFontCard::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The label and the ring are in no layout, so they are placed here whenever the card gets a
    // size. On a card 120 wide the ring of 16 starts at x 98, which leaves 6 to the right edge.
    if (_label) _label->setGeometry(rect().adjusted(10, 8, -10, -8));
    if (_ring) _ring->move(width() - 16 - 6, 6);
}

void SharedFontCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keyboard focus thickens the border as selection does, but only selection changes its colour.
    const qreal border = _selected || hasFocus() ? 2 : 1;
    // A pen draws half its width on either side of the line, so the box shrinks by half the border
    // to keep the stroke inside the card.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setPen(QPen(_selected ? _colors.text : _colors.outline, border));
    painter.setBrush(_colors.surface);
    painter.drawRoundedRect(box, 16, 16);
    if (!_preview.isNull()) {
        // The picture may hold more pixels than logical units, so its size is divided by its ratio
        // before it is centred.
        const QSizeF size = QSizeF(_preview.size()) / _preview.devicePixelRatio();
        painter.drawImage(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), _preview);
    }
    // The check badge and the loading ring use the same corner, so a selected card that is loading
    // shows only the ring.
    if (_selected && !_loading) {
        const QRectF badge(width() - 6 - 16, 6, 16, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_colors.accent);
        painter.drawEllipse(badge);
        painter.drawPixmap(badge.toRect().adjusted(2, 2, -2, -2),
                           sharedLineIcon(QStringLiteral("check"), AppThemeContrast::preferredOnColor(_colors.accent), 12)
                               .pixmap(12, 12));
    }
}

void SharedFontCard::mouseReleaseEvent(QMouseEvent *event) {
    // Releasing outside the card does not choose it, so a press can be cancelled by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onSelected) {
        _onSelected(_option);
    }
    QWidget::mouseReleaseEvent(event);
}

void SharedFontCard::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && _onSelected) {
        _onSelected(_option);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

SharedFontSwiper::SharedFontSwiper(const QList<SharedFontSwiperOption> &options, const QString &selectedId,
                                   const std::optional<QString> &loadingId, const SharedPanelColors &colors,
                                   std::function<void(const SharedFontSwiperOption &)> onSelected, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("sharedFontSwiper"));
    setFixedHeight(stripHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The builder runs inside the scroller's constructor, so capturing the parameters and _cards
    // by reference is sound here.
    auto *scroll = new SharedHorizontalScroll(
        [&](QWidget *context) {
            auto *strip = new QWidget;
            auto *row = new QHBoxLayout(strip);
            // The margins of 2 above and 6 below a card of 68 add up to the strip height of 76.
            row->setContentsMargins(2, 2, 2, 6);
            row->setSpacing(10);
            for (const SharedFontSwiperOption &option : options) {
                // An absent loading id equals no option's id, so then no card shows a ring.
                auto *card = new SharedFontCard(option, option.id == selectedId, loadingId == option.id, colors,
                                                onSelected, strip);
                row->addWidget(card);
                _cards.append(card);
            }
            // The stretch takes up spare width, which keeps a few cards together at the start of
            // the strip.
            row->addStretch(1);
            return sharedStripScrollArea(context, strip, true);
        },
        this);
    layout->addWidget(scroll);
}

SharedFontGrid::SharedFontGrid(const QList<SharedFontSwiperOption> &options, const QString &selectedId,
                               const SharedPanelColors &colors,
                               std::function<void(const SharedFontSwiperOption &)> onSelected, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("sharedFontGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height follows from the width, and layouts ask heightForWidth() only when the policy
    // says so.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const SharedFontSwiperOption &option : options) {
        auto *card = new SharedFontCard(option, option.id == selectedId, false, colors, onSelected, this);
        // The card fixed its own size in its constructor; without lifting both limits,
        // setGeometry() could not give it the size of a cell.
        card->setMinimumSize(0, 0);
        card->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        _cards.append(card);
    }
}

int SharedFontGrid::heightForWidth(int width) const {
    // With a width of 320 and five cards, a cell is 155 wide and about 72.09 high. Three rows and
    // two gaps of 10 make 236.28, rounded up to 237. An odd last card takes a row of its own, and
    // no cards give 0.
    const double cell = (width - 10.0) / 2.0;
    const double cellHeight = cell / 2.15;
    const qsizetype rows = (_cards.size() + 1) / 2;
    return rows <= 0 ? 0 : int(std::ceil(rows * cellHeight + (rows - 1) * 10.0));
}

QSize SharedFontGrid::sizeHint() const {
    // A width of zero would give negative cells, so 320 is assumed instead.
    const int width = this->width() > 0 ? this->width() : 320;
    return {width, heightForWidth(width)};
}

void SharedFontGrid::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const double cell = (width() - 10.0) / 2.0;
    const double cellHeight = cell / 2.15;
    // The cell arithmetic must match heightForWidth(), or the last row would not fit. Cards fill
    // row by row: at a width of 320, index 3 is in column 1 and row 1, at x 165 and y 82.
    for (qsizetype i = 0; i < _cards.size(); ++i) {
        const double x = (i % 2) * (cell + 10.0);
        const double y = (i / 2) * (cellHeight + 10.0);
        _cards.at(i)->setGeometry(int(std::lround(x)), int(std::lround(y)), int(std::lround(cell)),
                                  int(std::lround(cellHeight)));
    }
}

} // namespace inkvale
