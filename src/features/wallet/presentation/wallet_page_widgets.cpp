#include "features/wallet/presentation/wallet_page_widgets.h"

#include "app/navigation/app_router.h"
#include "app/theme_service.h"
#include "shared/presentation/shared_action_bar.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace inkvale {

QLabel *walletLabel(const QString &text, const char *style, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("appText", QLatin1String(style));
    return label;
}

void walletTint(QLabel *label, const QColor &color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QLabel *walletIcon(const QString &name, const QWidget *context, std::optional<QColor> color) {
    auto *icon = new QLabel;
    icon->setFixedSize(20, 20);
    icon->setPixmap(sharedLineIcon(name, color.value_or(SharedSchemeColors::of(context).primary), 20).pixmap(20, 20));
    return icon;
}

QLabel *walletFigure(const QString &text, std::optional<QColor> color) {
    auto *figure = walletLabel(text, "titleSmall");
    figure->setWordWrap(false);
    QFont bold = figure->font();
    bold.setBold(true);
    figure->setFont(bold);
    if (color) walletTint(figure, *color);
    return figure;
}

QColor walletErrorColor() {
    const QColor error = ThemeService::instance()->theme().scheme.error;
    return error.isValid() ? error : QColor(0xB3, 0x26, 0x1E);
}

QColor walletSuccessColor() {
    const QColor success = ThemeService::instance()->theme().tokens.success;
    return success.isValid() ? success : QColor(0x2E, 0x7D, 0x32);
}

QWidget *walletBackButton(QWidget *page, QWidget *bar, const QString &objectName) {
    const QPointer<QWidget> guard(page);
    auto *back = new SharedAppBarBackButton([guard] {
        if (!guard) return;
        if (AppRouter *router = AppRouter::of(guard); router && router->canPop()) router->pop();
    }, std::nullopt, bar);
    back->setObjectName(objectName);
    back->setAccessibleName(back->toolTip());
    back->hide();
    return back;
}

void walletShowBack(QWidget *page, QWidget *back) {
    const AppRouter *router = AppRouter::of(page);
    back->setVisible(router && router->canPop());
}

QScrollArea *walletScrollArea(QWidget *parent) {
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

void walletSetBody(QScrollArea *scroll, const QList<QWidget *> &sections, bool centred) {
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    if (centred) layout->addStretch(1);
    for (QWidget *section : sections) layout->addWidget(section, 0, centred ? Qt::AlignCenter : Qt::Alignment());
    layout->addStretch(centred ? 2 : 1);
    // The old body may hold the button whose press is running this: it goes afterwards.
    const int scrolled = scroll->verticalScrollBar()->value();
    if (QWidget *old = scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    scroll->setWidget(new SharedFeaturePageBody(column));
    scroll->verticalScrollBar()->setValue(scrolled);
}

WalletMetricTile::WalletMetricTile(const QString &icon, const QString &label, const QString &value, const QString &caption,
                                   std::optional<QColor> valueColor, QWidget *parent)
    : QWidget(parent), _label(label), _valueFull(value) {
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    auto *mark = new QLabel(this);
    mark->setFixedSize(16, 16);
    mark->setPixmap(sharedLineIcon(icon, colors.primary, 16).pixmap(16, 16));
    head->addWidget(mark);
    _name = walletLabel(label, "labelMedium", this);
    _name->setWordWrap(false);
    // One line each, cut to the width the tile gets (see resizeEvent).
    _name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    walletTint(_name, colors.onSurfaceVariant);
    head->addWidget(_name, 1);
    column->addLayout(head);
    _value = walletLabel({}, "headlineSmall", this);
    _value->setWordWrap(false);
    QFont bold = _value->font();
    bold.setBold(true);
    _value->setFont(bold);
    _value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _value->setText(value);
    _value->setToolTip(value);
    if (valueColor) walletTint(_value, *valueColor);
    column->addWidget(_value);
    if (!caption.isEmpty()) {
        auto *small = walletLabel(caption, "bodySmall", this);
        walletTint(small, colors.onSurfaceVariant);
        column->addWidget(small);
    }
    setAccessibleName(label + QStringLiteral(": ") + value + (caption.isEmpty() ? QString() : QLatin1Char(' ') + caption));
}

QString WalletMetricTile::valueText() const { return _valueFull; }

void WalletMetricTile::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const int room = std::max(0, width() - 28);
    _name->setText(_name->fontMetrics().elidedText(_label, Qt::ElideRight, std::max(0, room - 22)));
    _value->setText(_value->fontMetrics().elidedText(_valueFull, Qt::ElideRight, room));
}

void WalletMetricTile::paintEvent(QPaintEvent *) {
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.outlineVariant, 1));
    painter.setBrush(colors.surfaceContainer);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

} // namespace inkvale
