/*
 * Nests the pill as badge, optional button, framed surface, then emblem and text side by side, and
 * colours it from the current theme. The constructor builds this tree first and styles it last,
 * because the styling step writes to the surface, the text and, where there is one, the button.
 * The same step runs again on a theme change and on a font change of the badge. The text label
 * keeps the full string and cuts it afresh when its width or font changes.
 */
#include "features/growth/presentation/growth_level_badge.h"

#include "app/theme_service.h"
#include "features/growth/presentation/growth_literary_emblem.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace inkvale {

namespace {

// A label on one line that cuts its text with an ellipsis to the room it is given.
class GrowthElidedLabel final : public QLabel {
public:
    explicit GrowthElidedLabel(QString text, QWidget *parent) : QLabel(parent), _full(std::move(text)) {
        // Plain text keeps a title with angle brackets from being read as markup.
        setTextFormat(Qt::PlainText);
        setWordWrap(false);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setMinimumWidth(24);
        _elide();
    }
    // Measures the full text, not the cut one: a hint taken from the cut text would shrink with
    // it, and the label would never ask for its room back.
    QSize sizeHint() const override {
        return QSize(fontMetrics().horizontalAdvance(_full) + 2, QLabel::sizeHint().height());
    }
    QSize minimumSizeHint() const override { return QSize(24, QLabel::minimumSizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        _elide();
    }
    void changeEvent(QEvent *event) override {
        QLabel::changeEvent(event);
        // A new font changes how much text fits even if the width stays the same, and then no
        // resize event comes to redo the cut.
        if (event->type() == QEvent::FontChange) _elide();
    }

private:
    void _elide() {
        const QString shown = fontMetrics().elidedText(_full, Qt::ElideRight, std::max(width(), 24));
        // Setting text makes the layout measure the label again, so an unchanged result is
        // skipped.
        if (shown != text()) setText(shown);
    }
    QString _full;
};

} // namespace

QString GrowthLevelBadge::labelFor(int level, const std::optional<QString> &title) {
    QString label = QStringLiteral("LV") + QString::number(level);
    // An empty title counts as no title, so no separator is left hanging after the number.
    if (title && !title->isEmpty()) label += QStringLiteral(" · ") + *title;
    return label;
}

GrowthLevelBadge::GrowthLevelBadge(int level, std::optional<QString> title, std::function<void()> onTap, bool compact,
                                   QWidget *parent)
    : QWidget(parent), _label(labelFor(level, title)) {
    setObjectName(QStringLiteral("growth-level-badge"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget *holder = this;
    if (onTap) {
        _button = new QPushButton(this);
        _button->setObjectName(QStringLiteral("growth-level-badge-button"));
        _button->setAccessibleName(_label);
        _button->setCursor(Qt::PointingHandCursor);
        _button->setFocusPolicy(Qt::StrongFocus);
        _button->setFlat(true);
        connect(_button, &QPushButton::clicked, this, [onTap] { onTap(); });
        outer->addWidget(_button);
        auto *inner = new QHBoxLayout(_button);
        inner->setContentsMargins(0, 0, 0, 0);
        // A push button sizes itself by its own (empty) text: the pill inside sets its size.
        inner->setSizeConstraint(QLayout::SetFixedSize);
        holder = _button;
    } else {
        setFocusPolicy(Qt::NoFocus);
    }
    _surface = new QFrame(holder);
    _surface->setObjectName(QStringLiteral("growth-level-badge-surface"));
    // A compact emblem with its margins takes 25 + 3 + 3 = 31 pixels, so this floor decides its
    // height; the larger one takes 29 + 6 = 35 and passes it.
    _surface->setMinimumHeight(34);
    // The surface covers the button, so mouse events have to fall through it, and through its
    // children, for the button to see hover and clicks.
    if (_button) _surface->setAttribute(Qt::WA_TransparentForMouseEvents);
    holder->layout() ? holder->layout()->addWidget(_surface) : outer->addWidget(_surface);
    auto *row = new QHBoxLayout(_surface);
    row->setContentsMargins(6, 3, 12, 3);
    row->setSpacing(6);
    _emblem = new GrowthLiteraryEmblem(level, compact ? 25 : 29, _surface);
    row->addWidget(_emblem, 0, Qt::AlignVCenter);
    _text = new GrowthElidedLabel(_label, _surface);
    _text->setObjectName(QStringLiteral("growth-level-badge-label"));
    _text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(_text, 1, Qt::AlignVCenter);
    // Maximum lets a layout squeeze the badge below its hint but not stretch it past the width of
    // its content.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    _style();
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _style(); });
}

QString GrowthLevelBadge::shownText() const { return _text->text(); }

// Restyling sets the font of the text label, not of the badge itself, so it does not send this
// event here again.
bool GrowthLevelBadge::event(QEvent *event) {
    if (event->type() == QEvent::FontChange) _style();
    return QWidget::event(event);
}

void GrowthLevelBadge::_style() {
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    _surface->setStyleSheet(QStringLiteral("QFrame#growth-level-badge-surface { background: %1; border: 1px solid %2;"
                                           " border-radius: 12px; }")
                                .arg(scheme.surfaceContainer.name(QColor::HexArgb), scheme.outlineVariant.name(QColor::HexArgb)));
    if (_button) {
        // The hover tint is the text colour at 8 percent. It must be written with its alpha, as
        // #14 followed by the colour (0.08 of 255 is 20, hex 14); the short form would give a
        // solid fill.
        QColor ink = scheme.onSurface;
        ink.setAlphaF(0.08);
        _button->setStyleSheet(QStringLiteral("QPushButton#growth-level-badge-button { border: none; border-radius: 12px;"
                                              " padding: 0; background: transparent; }"
                                              " QPushButton#growth-level-badge-button:hover,"
                                              " QPushButton#growth-level-badge-button:pressed { background: %1; }"
                                              " QPushButton#growth-level-badge-button:focus { border: 2px solid %2; }")
                                   .arg(ink.name(QColor::HexArgb), scheme.primary.name()));
    }
    // Starts from the label's current font, so family and size carry over and only weight and
    // spacing are set.
    QFont font = _text->font();
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
    _text->setFont(font);
    QPalette palette = _text->palette();
    palette.setColor(QPalette::WindowText, scheme.onSurface);
    _text->setPalette(palette);
    _text->setProperty("appText", QStringLiteral("labelMedium"));
}

} // namespace inkvale
