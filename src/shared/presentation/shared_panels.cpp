/*
 * Builds the widgets that panels and sheets are assembled from, laid out in their constructors
 * from the texts, icons and child widgets handed in. SharedPanelCard takes its colours from
 * ThemeService and redraws itself when the theme changes; the section card, section title, slider
 * card, segment picker and stepper are given a SharedPanelColors value instead. The picker and the
 * stepper report clicks through callbacks and do not change what they show by themselves: the
 * caller answers with setSelected() or setValueText().
 */
#include "shared/presentation/shared_panels.h"

#include "app/app_theme_tokens.h"
#include "app/theme_service.h"
#include "shared/presentation/shared_panel_sheet_scroll.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

QLabel *sharedPanelText(const QString &text, int pixelSize, int weight, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    // Titles and subtitles may be a work's or a person's own text: shown as written.
    label->setTextFormat(Qt::PlainText);
    // Starts from the label's own font and palette and changes single properties, so the family
    // and the other colour roles stay as inherited.
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

void sharedPanelRecolor(QLabel *label, const QColor &color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

SharedPanelCard::SharedPanelCard(const QString &title, const QString &subtitle, const QIcon &leading,
                                 QWidget *trailing, QWidget *footer, QWidget *parent)
    : SharedRoundedBox(parent) {
    setObjectName(QStringLiteral("sharedPanelCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(14);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    // A null icon leaves _icon null, and _restyle() tests for that. The untinted icon is kept
    // because the label's pixmap has one theme's colour baked in and must be made again from it.
    if (!leading.isNull()) {
        _leading = leading;
        _icon = new QLabel(this);
        row->addWidget(_icon, 0, Qt::AlignVCenter);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    // The invalid colour is a placeholder: _restyle(), at the end of this constructor, sets the
    // real one before the card can be shown.
    _title = sharedPanelText(title, 14, 700, QColor(), this);
    _title->setWordWrap(true);
    texts->addWidget(_title);
    if (!subtitle.isEmpty()) {
        _subtitle = sharedPanelText(subtitle, 12, 400, QColor(), this);
        _subtitle->setWordWrap(true);
        texts->addWidget(_subtitle);
    }
    row->addLayout(texts, 1);
    if (trailing) {
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    // Until now the row belonged to no widget. Joining the column makes the card the parent of a
    // trailing view that was added to it.
    column->addLayout(row);
    if (footer) {
        column->addWidget(footer);
    }
    // Extra height goes below the content, so the title and subtitle stay together.
    column->addStretch(1);
    // With the card as context object, the connection ends when the card is destroyed. The first
    // _restyle() comes last because it uses _title without a null check, and _icon and _subtitle
    // must already be in their final state.
    connect(ThemeService::instance(), &ThemeService::changed, this, &SharedPanelCard::_restyle);
    _restyle();
}

void SharedPanelCard::_restyle() {
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    // A scheme may leave these two roles unset, which shows as an invalid colour. The fill then
    // falls back to surface and the outline to onBackground.
    const QColor fill = scheme.surfaceContainerLow.isValid() ? scheme.surfaceContainerLow : scheme.surface;
    const QColor line = scheme.outlineVariant.isValid() ? scheme.outlineVariant : scheme.onBackground;
    setLook(fill, AppColors::atAlpha(line, 0.5), 20);
    sharedPanelRecolor(_title, scheme.onSurface);
    if (_icon) {
        _icon->setPixmap(sharedTintedIcon(_leading, scheme.onSurfaceVariant, 24).pixmap(24, 24));
    }
    if (_subtitle) {
        sharedPanelRecolor(_subtitle, scheme.onSurfaceVariant);
    }
}

SharedPanelSectionCard::SharedPanelSectionCard(const SharedPanelColors &colors, const QString &title,
                                               QWidget *content, QWidget *trailing, bool showHeader, QWidget *parent)
    : SharedRoundedBox(parent) {
    setObjectName(QStringLiteral("sharedPanelSectionCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(14);
    // Without a header _title stays null, so titleLabel() returns null and setColors() has no
    // title to recolour.
    if (showHeader) {
        auto *row = new QHBoxLayout;
        _title = sharedPanelText(title, 15, 800, colors.text, this);
        row->addWidget(_title, 1);
        if (trailing) {
            row->addWidget(trailing);
        }
        column->addLayout(row);
    }
    if (content) {
        column->addWidget(content);
    }
    setColors(colors);
}

// The fill and the border are the same outline colour at two strengths, so whatever lies behind
// the card shows through. Nothing here listens to ThemeService: after a theme change the owner has
// to call this again.
void SharedPanelSectionCard::setColors(const SharedPanelColors &colors) {
    setLook(AppColors::atAlpha(colors.outline, 0.26), AppColors::atAlpha(colors.outline, 0.84), 20);
    if (_title) {
        sharedPanelRecolor(_title, colors.text);
    }
}

SharedPanelSectionTitle::SharedPanelSectionTitle(const QString &text, const SharedPanelColors &colors, QWidget *parent)
    : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    // The qualified call is needed: the new variable is already in scope here and hides the method
    // of the same name.
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Bold);
    setFont(font);
    sharedPanelRecolor(this, colors.text);
}

// Asks for the full height of the content at its real width, so a sheet can grow to fit before it
// has to scroll. With a viewport 360 wide and content that needs 500 at that width, the hint is
// 500 high plus the margins; the hint's width stays the content's own.
QSize SharedPanelSheetScroll::sizeHint() const {
    QWidget *content = widget();
    if (!content) return QScrollArea::sizeHint();
    const QMargins margins = contentsMargins();
    QSize size = content->sizeHint();
    // Before its first layout the area has a default few pixels of width, and the height
    // for that would wrap every line: the content's own width is the better guess then.
    const int width = testAttribute(Qt::WA_Resized) ? viewport()->width() : size.width();
    // Content whose height does not depend on its width, such as a column without wrapping text,
    // keeps the height of its plain size hint.
    if (content->hasHeightForWidth() && width > 0) size.setHeight(content->heightForWidth(width));
    return size.grownBy(margins);
}

SharedPanelSheetBody::SharedPanelSheetBody(const QList<QWidget *> &children, int bottomPadding, bool scrollable,
                                           QWidget *parent, int spacing)
    : QWidget(parent) {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(20, 8, 20, bottomPadding);
    if (spacing >= 0) {
        layout->setSpacing(spacing);
    }
    // When the column is taller than its children need, they stay together at the top instead of
    // being spread over the extra height.
    layout->setAlignment(Qt::AlignTop);
    for (QWidget *child : children) {
        layout->addWidget(child);
    }
    if (scrollable) {
        auto *scroll = new SharedPanelSheetScroll(this);
        scroll->setFrameShape(QFrame::NoFrame);
        // The column follows the viewport's width, so text wraps to the sheet and no horizontal
        // bar is needed. It also makes the viewport's width the right one for sizeHint() to
        // measure with.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(column);
        scroll->viewport()->setAutoFillBackground(false);
        // This has to follow setWidget(), which turns the column's background filling on. Set
        // earlier, it would be undone and the column would paint over the sheet's own background.
        column->setAutoFillBackground(false);
        outer->addWidget(scroll);
    } else {
        column->setParent(this);
        outer->addWidget(column);
    }
}

SharedPanelSliderCard::SharedPanelSliderCard(const SharedPanelColors &colors, QWidget *child, QWidget *parent)
    : SharedRoundedBox(parent) {
    // Can run before the layout exists, because setColors() touches the box's look and no child.
    setColors(colors);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    if (child) {
        layout->addWidget(child);
    }
}

void SharedPanelSliderCard::setColors(const SharedPanelColors &colors) {
    setLook(AppColors::atAlpha(colors.outline, 0.18), AppColors::atAlpha(colors.outline, 0.58), 20);
}

// Values and icons are paired by position, and _segments gets one button per value in the same
// order; _restyle() relies on that to index them together.
SharedPanelCompactSegmentPicker::SharedPanelCompactSegmentPicker(const QIcon &leading, const SharedPanelColors &colors,
                                                                 const QVariantList &values, const QVariant &selected,
                                                                 const QList<QIcon> &icons,
                                                                 std::function<void(const QVariant &)> onChanged,
                                                                 QWidget *parent)
    : QWidget(parent), _colors(colors), _values(values), _selected(selected), _icons(icons),
      _onChanged(std::move(onChanged)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *lead = new QLabel(this);
    lead->setPixmap(sharedTintedIcon(leading, colors.mutedText, 18).pixmap(18, 18));
    row->addWidget(lead);
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    for (int i = 0; i < values.size(); ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("segment-%1").arg(i));
        button->setIconSize(QSize(18, 18));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const QVariant value = values.at(i);
        connect(button, &QToolButton::clicked, this, [this, value] {
            // A click on the selected segment is ignored, and so is one on a segment with an
            // invalid value. Otherwise the value is only reported: _selected stays as it was until
            // the caller uses setSelected(), so a caller can refuse a choice by doing nothing.
            if (!value.isValid() || value == _selected) {
                return;
            }
            if (_onChanged) {
                _onChanged(value);
            }
        });
        _segments.append(button);
        segments->addWidget(button);
    }
    row->addLayout(segments, 1);
    _restyle();
}

// Does not call _onChanged, so it can be used from inside that callback without a loop. A value
// that matches no segment leaves none highlighted.
void SharedPanelCompactSegmentPicker::setSelected(const QVariant &value) {
    _selected = value;
    _restyle();
}

void SharedPanelCompactSegmentPicker::_restyle() {
    for (int i = 0; i < _segments.size(); ++i) {
        QToolButton *button = _segments.at(i);
        const bool on = _values.at(i) == _selected;
        const QColor foreground = on ? _colors.accent : _colors.text;
        // Reading with value() gives a null icon when there are fewer icons than segments, where
        // at() would be out of range.
        button->setIcon(sharedTintedIcon(_icons.value(i), foreground, 18));
        const QColor fill = on ? _colors.surface : AppColors::atAlpha(_colors.outline, 0.18);
        const QColor line = on ? AppColors::atAlpha(_colors.accent, 0.42) : AppColors::atAlpha(_colors.outline, 0.76);
        const bool first = i == 0;
        const bool last = i == _segments.size() - 1;
        // Only the outer corners are rounded, so the touching buttons read as one strip. Of three
        // segments the first gets 18 on the left and 0 on the right, the middle 0 and 0, the last
        // 0 and 18; a single segment is both first and last and gets 18 on both sides.
        button->setStyleSheet(QStringLiteral("QToolButton { background-color: %1; border: 1px solid %2; padding: 10px 8px; "
                                             "border-top-left-radius: %3px; border-bottom-left-radius: %3px; "
                                             "border-top-right-radius: %4px; border-bottom-right-radius: %4px; }")
                                  .arg(AppColors::css(fill), AppColors::css(line))
                                  .arg(first ? 18 : 0)
                                  .arg(last ? 18 : 0));
        // The style sheet above does not select on this property; it records the state on the
        // button itself.
        button->setProperty("selected", on);
    }
}

SharedPanelQuickStepper::SharedPanelQuickStepper(const QString &label, const QString &value,
                                                 std::function<void()> onDecrease, std::function<void()> onIncrease,
                                                 const SharedPanelColors &colors, const QIcon &decreaseIcon,
                                                 const QIcon &increaseIcon, QWidget *parent)
    : SharedRoundedBox(parent) {
    setLook(AppColors::atAlpha(colors.surface, 0.92), AppColors::atAlpha(colors.outline, 0.84), 18);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(sharedPanelText(label, 12, 700, colors.text, this));
    _value = sharedPanelText(value, 12, 600, colors.mutedText, this);
    texts->addWidget(_value);
    row->addLayout(texts, 1);
    // Capturing colors by reference works because the lambda is used only within this constructor.
    // The click handler outlives it, and therefore owns its callback by value.
    const auto makeButton = [this, &colors](const QIcon &icon, std::function<void()> callback, const char *name,
                                            bool first) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setIcon(sharedTintedIcon(icon, colors.text, 18));
        button->setIconSize(QSize(18, 18));
        // The side's name fills both places marked %3: "left" yields border-top-left-radius and
        // border-bottom-left-radius, so the decrease button is rounded on its left and the
        // increase button on its right.
        button->setStyleSheet(QStringLiteral("QToolButton { background-color: %1; border: 1px solid %2; padding: 8px 10px; "
                                             "border-top-%3-radius: 16px; border-bottom-%3-radius: 16px; }")
                                  .arg(AppColors::css(AppColors::atAlpha(colors.outline, 0.18)),
                                       AppColors::css(AppColors::atAlpha(colors.outline, 0.76)),
                                       first ? QStringLiteral("left") : QStringLiteral("right")));
        connect(button, &QToolButton::clicked, this, [callback = std::move(callback)] {
            // An empty std::function throws when called, so a stepper built without a callback has
            // a button that does nothing.
            if (callback) {
                callback();
            }
        });
        return button;
    };
    _decrease = makeButton(decreaseIcon, std::move(onDecrease), "stepperDecrease", true);
    _increase = makeButton(increaseIcon, std::move(onIncrease), "stepperIncrease", false);
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    segments->addWidget(_decrease);
    segments->addWidget(_increase);
    row->addLayout(segments);
}

void SharedPanelQuickStepper::setValueText(const QString &value) { _value->setText(value); }

} // namespace inkvale
