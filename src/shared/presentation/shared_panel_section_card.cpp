/*
 * Lays out an optional header above the content and paints the rounded box behind them. The
 * colours are copied at construction and used for both the title and every paint, so a card keeps
 * the ones it was given.
 */
#include "shared/presentation/shared_panel_section_card.h"

#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace inkvale {

SharedPanelSectionCard::SharedPanelSectionCard(SharedPanelColors colors, QString title, QWidget *trailing,
                                               bool showHeader, QWidget *content, QWidget *parent)
    : QWidget(parent), _colors(std::move(colors)) {
    setObjectName(QStringLiteral("sharedPanelSectionCard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(0);
    // Without a header the title label is never created, so titleLabel() returns null, and the
    // trailing widget is not placed.
    if (showHeader) {
        auto *header = new QHBoxLayout;
        header->setContentsMargins(0, 0, 0, 0);
        _title = new QLabel(title, this);
        QFont font = _title->font();
        font.setPointSizeF(15);
        font.setWeight(QFont::ExtraBold);
        _title->setFont(font);
        QPalette palette = _title->palette();
        palette.setColor(QPalette::WindowText, _colors.text);
        _title->setPalette(palette);
        // The title takes all the spare width, which pushes the trailing widget to the right edge.
        header->addWidget(_title, 1);
        if (trailing) header->addWidget(trailing);
        layout->addLayout(header);
        layout->addSpacing(14);
    }
    if (content) layout->addWidget(content);
}

void SharedPanelSectionCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(sharedWithAlpha(_colors.outline, 0.84), 1));
    // The fill uses the outline colour at a much lower opacity than the border, so the edge still
    // stands out.
    painter.setBrush(sharedWithAlpha(_colors.outline, 0.26));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

} // namespace inkvale
