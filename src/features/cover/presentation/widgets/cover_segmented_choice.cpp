/*
 * Builds a row of checkable buttons whose marks follow _selected alone. A click restores the marks
 * and reports a differing value; the mark moves once the owner answers with setSelected. _buttons
 * and _segments run parallel by index.
 */
#include "features/cover/presentation/widgets/cover_segmented_choice.h"

#include "app/app_theme_tokens.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace inkvale {

CoverSegmentedChoice::CoverSegmentedChoice(QList<Segment> segments, QString selected,
                                           std::function<void(const QString &)> onChosen,
                                           const SharedPanelColors &colors, int fontPixelSize, QWidget *parent)
    : QWidget(parent), _segments(std::move(segments)), _selected(std::move(selected)), _onChosen(std::move(onChosen)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const QString base = QStringLiteral("QToolButton { border: 1px solid %1; padding: 5px 12px; color: %2;"
                                        " background: transparent; font-size: %5px; %6 }"
                                        "QToolButton:checked { background: %3; color: %4; font-weight: 600; }"
                                        "QToolButton:focus { border-color: %4; }");
    for (qsizetype i = 0; i < _segments.size(); ++i) {
        QString corners;
        // A lone segment is both first and last and gets all four corners rounded.
        if (i == 0) corners += QStringLiteral("border-top-left-radius: 14px; border-bottom-left-radius: 14px;");
        if (i == _segments.size() - 1) corners += QStringLiteral("border-top-right-radius: 14px; border-bottom-right-radius: 14px;");
        // Neighbours share one line: each later segment drops its left border and uses the right
        // border of the one before.
        if (i > 0) corners += QStringLiteral("border-left: none;");
        auto *button = new QToolButton(this);
        button->setText(_segments[i].label);
        button->setAccessibleName(_segments[i].label);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(base.arg(AppColors::css(colors.outline), AppColors::css(colors.text),
                                       AppColors::css(AppColors::atAlpha(colors.accent, 0.16)),
                                       AppColors::css(colors.accent), QString::number(fontPixelSize), corners));
        const QString value = _segments[i].value;
        // Clicked, unlike toggled, is not emitted by setChecked, so _mark needs no guard here.
        connect(button, &QToolButton::clicked, this, [this, value] {
            // The click has already flipped the button, so the marks are restored before the owner
            // hears of it. Clicking the chosen segment thus changes and reports nothing.
            _mark();
            if (value != _selected && _onChosen) _onChosen(value);
        });
        row->addWidget(button);
        _buttons.append(button);
    }
    _mark();
}

// Reports nothing; a value that matches no segment leaves the row unmarked.
void CoverSegmentedChoice::setSelected(const QString &value) {
    _selected = value;
    _mark();
}

// The first match wins, and an unknown value gives a null pointer.
QToolButton *CoverSegmentedChoice::segment(const QString &value) const {
    for (qsizetype i = 0; i < _segments.size(); ++i) {
        if (_segments[i].value == value) return _buttons[i];
    }
    return nullptr;
}

void CoverSegmentedChoice::_mark() {
    for (qsizetype i = 0; i < _segments.size(); ++i) _buttons[i]->setChecked(_segments[i].value == _selected);
}

} // namespace inkvale
