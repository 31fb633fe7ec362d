/*
 * Supplies the parts of a drawer's lists: tabs over stacked pages, a record tile, an empty-state
 * label and two kinds of badge. The tile keeps its full texts in its options and cuts what the
 * labels show to their width, once at construction and again on each resize. Mouse, keyboard and
 * the accessible press action all lead to the tile's tap callback. Colours come in through the
 * constructors; only the text badge also looks at the palette, for the ground its ink must read
 * on.
 */
#include "shared/presentation/shared_drawers.h"

#include "app/app_theme_tokens.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_pressable_accessible.h"
#include "shared/presentation/shared_rounded_box.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyleHints>
#include <QTabBar>
#include <QTextLayout>
#include <QVBoxLayout>

namespace inkvale {

namespace {

void sharedDrawerStyle(QLabel *label, int pixelSize, int weight, const QColor &color) {
    // Record titles and texts come from the user's data or the server: shown as written.
    label->setTextFormat(Qt::PlainText);
    // Font and palette are changed on copies and set back, so the family and the other colour
    // roles stay as the label had them.
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The text cut to `lines` lines of the width, the last one ending in an ellipsis.
QString sharedDrawerElide(const QString &text, const QFont &font, int width, int lines) {
    // Without a usable width or line count the text comes back whole, so a titleMaxLines of 0
    // shows the title uncut.
    if (width <= 0 || lines <= 0) {
        return text;
    }
    QTextLayout layout(text, font);
    layout.beginLayout();
    QString result;
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        // createLine gives an invalid line once the text is used up, which ends the loop early for
        // short texts.
        if (!line.isValid()) {
            break;
        }
        // The width decides how many characters the line takes, so it must be set before textStart
        // and textLength are read.
        line.setLineWidth(width);
        const QString part = text.mid(line.textStart(), line.textLength());
        // The last allowed line takes all the remaining text and elides it. With two lines of 12
        // characters and a text of 40, the second line ends at 12 + 12 = 24, which is below 40, so
        // everything from character 12 on is squeezed into one width with an ellipsis.
        if (i == lines - 1 && line.textStart() + line.textLength() < text.size()) {
            result += QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
        } else {
            result += part;
            // The break found here is written into the text, so the label breaks where the layout
            // did. It is left out when nothing follows or the part already ends in a newline.
            if (i < lines - 1 && line.textStart() + line.textLength() < text.size() && !part.endsWith(QLatin1Char('\n'))) {
                result += QChar(QChar::LineSeparator);
            }
        }
    }
    layout.endLayout();
    return result;
}

} // namespace

SharedDrawerTabScaffold::SharedDrawerTabScaffold(int initialIndex, const SharedDrawerColors &colors,
                                                 const QList<SharedDrawerTabSpec> &tabs, int topGap,
                                                 bool keepBottomClear, QWidget *parent)
    : QWidget(parent), _tabs(new QTabBar(this)), _pages(new QStackedWidget(this)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (topGap > 0) {
        column->addSpacing(topGap);
    }
    _tabs->setDrawBase(false);
    _tabs->setExpanding(true);
    // Unselected tabs carry a transparent border as thick as the selected one's, so choosing a tab
    // does not shift its text.
    _tabs->setStyleSheet(QStringLiteral("QTabBar::tab { background: transparent; color: %1; padding: 10px 12px; "
                                        "border: none; border-bottom: 2px solid transparent; }"
                                        "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }")
                             .arg(AppColors::css(colors.mutedText), AppColors::css(colors.accent)));
    // Tab i and page i belong together. A tab without a body gets an empty page, since a gap would
    // move every later page off its tab.
    for (const auto &tab : tabs) {
        _tabs->addTab(tab.label);
        _pages->addWidget(tab.body ? tab.body : new QWidget);
    }
    column->addWidget(_tabs);
    column->addWidget(_pages, 1);
    Q_UNUSED(keepBottomClear); // a desktop window has no system insets to keep clear of
    connect(_tabs, &QTabBar::currentChanged, _pages, &QStackedWidget::setCurrentIndex);
    // With no tabs this is 0 and not -1, because std::clamp needs its upper bound at or above the
    // lower. With three tabs an initial index of 7 becomes 2 and -1 becomes 0.
    const int last = std::max(0, int(tabs.size()) - 1);
    setCurrentIndex(std::clamp(initialIndex, 0, last));
}

int SharedDrawerTabScaffold::currentIndex() const { return _tabs->currentIndex(); }

// The pages are set directly as well, as the tab bar signals only when its current tab really
// changes. Both sides ignore an index that has no tab.
void SharedDrawerTabScaffold::setCurrentIndex(int index) {
    _tabs->setCurrentIndex(index);
    _pages->setCurrentIndex(index);
}

SharedDrawerRecordTile::SharedDrawerRecordTile(const SharedDrawerColors &colors, Options options, QWidget *parent)
    : QWidget(parent), _options(std::move(options)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(_options.contentPadding);
    row->setSpacing(16);
    if (_options.leading) {
        row->addWidget(_options.leading, 0, Qt::AlignVCenter);
    }
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("recordTileTitle"));
    _title->setWordWrap(true);
    sharedDrawerStyle(_title, 16, 400, _options.selected ? colors.accent : colors.text);
    column->addWidget(_title);
    // Trimming comes before the blank test, so a text of spaces makes no label. _meta and _body
    // then stay null, and so may metaLabel() and bodyLabel().
    const QString meta = TextRules::trim(_options.meta);
    const QString body = TextRules::trim(_options.body);
    if (!meta.isEmpty()) {
        column->addSpacing(4);
        _meta = new QLabel(this);
        _meta->setObjectName(QStringLiteral("recordTileMeta"));
        sharedDrawerStyle(_meta, 12, 400, colors.mutedText);
        column->addWidget(_meta);
    }
    if (!body.isEmpty()) {
        column->addSpacing(2);
        _body = new QLabel(this);
        _body->setObjectName(QStringLiteral("recordTileBody"));
        _body->setWordWrap(true);
        sharedDrawerStyle(_body, 13, 400, colors.text);
        column->addWidget(_body);
    }
    row->addLayout(column, 1);
    if (_options.trailing) {
        row->addWidget(_options.trailing, 0, Qt::AlignVCenter);
    }
    // Recolours the picture of any label inside the tile. It has to follow the adding of leading
    // and trailing, because findChildren sees them only once the layout has made them children of
    // the tile.
    if (_options.selected) {
        for (QLabel *label : findChildren<QLabel *>()) {
            if (!label->pixmap().isNull()) {
                label->setPixmap(sharedTintedIcon(QIcon(label->pixmap()), colors.accent, label->pixmap().width()).pixmap(label->pixmap().size()));
            }
        }
    }
    // The trimmed texts replace the given ones, as _elide reads them from the options each time.
    _options.meta = meta;
    _options.body = body;
    _elide();
    _focusColor = colors.accent;
    // Only a tap callback brings focus and the accessible button; a tile with just a long press
    // answers the mouse alone.
    if (_options.onTap) {
        setFocusPolicy(Qt::StrongFocus);
        SharedAccessibleLook look;
        if (_options.selected) look.state = [](QAccessible::State &state) { state.selected = true; };
        // A copy: the tap may rebuild the list and delete this tile.
        const std::function<void()> tap = _options.onTap;
        sharedExposeAs(this, tap, std::move(look));
    }
}

void SharedDrawerRecordTile::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    // Auto-repeat is skipped, so holding the key down taps once.
    if (_options.onTap && !event->isAutoRepeat() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        // Accepted before the call, and nothing of the tile is used after it.
        event->accept();
        const std::function<void()> tap = _options.onTap;
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The outline is drawn only while the tile has focus, so gaining and losing it both need a
// repaint.
void SharedDrawerRecordTile::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    update();
}

void SharedDrawerRecordTile::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    update();
}

void SharedDrawerRecordTile::paintEvent(QPaintEvent *) {
    if (!hasFocus()) return;
    // Where the keyboard is.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(_focusColor, 2));
    painter.setBrush(Qt::NoBrush);
    // The 2-pixel pen reaches 1 pixel to each side of its path, so an inset of 2 puts the outline
    // between 1 and 3 pixels from the edge, unclipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10, 10);
}

// Cuts from the texts in _options and not from what the labels show, so a tile that grows wider
// gets its words back. The floor of 120 serves the first call, made before the layout has sized
// the labels.
void SharedDrawerRecordTile::_elide() {
    const int width = std::max(_title->width(), 120);
    _title->setText(sharedDrawerElide(_options.title, _title->font(), width, _options.titleMaxLines));
    if (_meta) {
        _meta->setText(QFontMetrics(_meta->font()).elidedText(_options.meta, Qt::ElideRight, std::max(_meta->width(), 120)));
    }
    if (_body) {
        _body->setText(sharedDrawerElide(_options.body, _body->font(), std::max(_body->width(), 120), 2));
    }
}

void SharedDrawerRecordTile::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Qt passes the resize to the layout before this handler, so the labels already have their new
    // widths.
    _elide();
}

void SharedDrawerRecordTile::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        _pressedAt = QDateTime::currentMSecsSinceEpoch();
    }
    QWidget::mousePressEvent(event);
}

void SharedDrawerRecordTile::mouseReleaseEvent(QMouseEvent *event) {
    // Counts only a left release inside the tile that follows a left press on it; dragging off
    // before letting go cancels.
    if (event->button() == Qt::LeftButton && _pressedAt >= 0 && rect().contains(event->position().toPoint())) {
        const qint64 held = QDateTime::currentMSecsSinceEpoch() - _pressedAt;
        const int longPress = QGuiApplication::styleHints()->mousePressAndHoldInterval();
        // The choice falls at release, not while the button is down. If the interval is 800 ms, a
        // hold of 900 ms runs onLongPress, or onTap when no long press was given.
        if (held >= longPress && _options.onLongPress) {
            _options.onLongPress();
        } else if (_options.onTap) {
            _options.onTap();
        }
    }
    _pressedAt = -1;
    QWidget::mouseReleaseEvent(event);
}

SharedDrawerEmpty::SharedDrawerEmpty(const SharedDrawerColors &colors, const QString &message, QWidget *parent)
    : QLabel(message, parent) {
    // Markup in the message is shown as typed.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignTop | Qt::AlignLeft);
    setContentsMargins(20, 18, 20, 28);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colors.mutedText);
    setPalette(palette);
}

SharedDrawerIconBadge::SharedDrawerIconBadge(const SharedDrawerColors &colors, const QIcon &icon, bool highlighted,
                                             QWidget *parent)
    : QWidget(parent), _color(highlighted ? colors.accent : colors.mutedText), _icon(icon),
      _fillAlpha(highlighted ? 0.14 : 0.1) {
    setFixedSize(38, 38);
}

void SharedDrawerIconBadge::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::atAlpha(_color, _fillAlpha));
    painter.drawRoundedRect(rect(), 14, 14);
    const QIcon tinted = sharedTintedIcon(_icon, _color, 20);
    // (38 - 20) / 2 = 9 centres the 20-pixel icon in the badge.
    tinted.paint(&painter, QRect(9, 9, 20, 20));
}

SharedDrawerTextBadge::SharedDrawerTextBadge(const QString &text, const QColor &color, double fillAlpha, QWidget *parent)
    : QWidget(parent), _text(text), _color(color), _fillAlpha(fillAlpha) {
    _fit();
}

// The ground is not painted; it feeds fill() and through it ink(), so a repaint is enough and the
// size stays.
void SharedDrawerTextBadge::setGround(const QColor &ground) {
    _ground = ground;
    update();
}

namespace {

// Measuring and drawing share this font, which keeps the badge's width true to its text.
QFont badgeFont(QFont font) {
    font.setPixelSize(15);
    font.setWeight(QFont::ExtraBold);
    return font;
}

} // namespace

QFont SharedDrawerTextBadge::textFont() const { return badgeFont(font()); }

// A text 20 pixels wide needs 20 + 16 = 36 and gets the minimum of 38; one of 30 gets 46.
int SharedDrawerTextBadge::widthFor(const QString &text, const QFont &base) {
    return std::max(side, QFontMetrics(badgeFont(base)).horizontalAdvance(text) + 2 * padding);
}

QColor SharedDrawerTextBadge::fill() const {
    // An invalid _ground means none was set.
    const QColor ground = _ground.isValid() ? _ground : palette().color(QPalette::Window);
    return AppColors::over(AppColors::atAlpha(_color, _fillAlpha), ground);
}

// Worked out on each call, so a new palette or ground counts from the next paint.
QColor SharedDrawerTextBadge::ink() const { return AppThemeContrast::readableOn(_color, {fill()}, minimumContrast); }

void SharedDrawerTextBadge::_fit() {
    setFixedSize(widthFor(_text, font()), side);
}

void SharedDrawerTextBadge::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The text's width depends on the inherited font, so the fixed size must be taken again.
    if (event->type() == QEvent::FontChange) _fit();
}

void SharedDrawerTextBadge::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Painted translucent over what lies behind; fill() gives the blended colour for the contrast
    // check.
    painter.setBrush(AppColors::atAlpha(_color, _fillAlpha));
    painter.drawRoundedRect(rect(), 14, 14);
    painter.setFont(textFont());
    painter.setPen(ink());
    painter.drawText(rect(), Qt::AlignCenter, _text);
}

} // namespace inkvale
