#include "app/shell/app_sheet.h"

#include "app/platform/platform_profile.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace inkvale {

namespace {
QWidget *sheetWindowOf(QWidget *context) {
    if (context) return context->window();
    return QApplication::activeWindow();
}

double sheetScreenHeight(const QWidget *context) {
    if (context && context->window()) return context->window()->height();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) return screen->availableGeometry().height();
    return 800;
}

QWidget *buildSheetHeader(AppSheetFrame &frame, const QString &title) {
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("appSheetHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 8, 8, 4);
    auto *label = new QLabel(title, header);
    label->setObjectName(QStringLiteral("appSheetTitle"));
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.15);
    font.setWeight(QFont::Bold);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(label, 1);
    auto *close = new QToolButton(header);
    close->setObjectName(QStringLiteral("appSheetClose"));
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    close->setToolTip(QApplication::translate("QDialogButtonBox", "Close"));
    QObject::connect(close, &QToolButton::clicked, &frame, &AppSheetFrame::requestClose);
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}
} // namespace

AppSheetFrame::AppSheetFrame(QWidget *window, AppSheetForm form, bool dismissible)
    : QDialog(window, Qt::FramelessWindowHint | Qt::Dialog), _form(form), _dismissible(dismissible) {
    setObjectName(QStringLiteral("appSheetFrame"));
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    if (window) setGeometry(window->geometry());
}

void AppSheetFrame::setSurface(QWidget *surface, int maxWidth, std::optional<int> minHeight, std::optional<int> maxHeight) {
    _surface = surface;
    _maxWidth = maxWidth;
    _minHeight = minHeight;
    _maxHeight = maxHeight;
    surface->setParent(this);
    surface->setObjectName(surface->objectName().isEmpty() ? QStringLiteral("appSheetSurface") : surface->objectName());
    surface->setAutoFillBackground(true);
    _placeSurface();
}

void AppSheetFrame::_placeSurface() {
    if (!_surface) return;
    const int width = _form == AppSheetForm::dialog ? std::min(_maxWidth, this->width() - 48) : this->width();
    int height = _surface->sizeHint().height();
    if (_surface->layout()) height = _surface->layout()->totalHeightForWidth(width) > 0
                                         ? _surface->layout()->totalHeightForWidth(width)
                                         : height;
    if (_minHeight) height = std::max(height, *_minHeight);
    const int limit = _maxHeight ? *_maxHeight : this->height() - (_form == AppSheetForm::dialog ? 48 : 0);
    height = std::min(height, limit);
    const int x = (this->width() - width) / 2;
    const int y = _form == AppSheetForm::dialog ? (this->height() - height) / 2 : this->height() - height;
    _surface->setGeometry(x, y, width, height);
}

void AppSheetFrame::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    _placeSurface();
}

void AppSheetFrame::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 0x66));
    if (_surface) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF r = _surface->geometry().adjusted(-1, -1, 1, 1);
        path.addRoundedRect(r, 28, 28);
        painter.fillPath(path, palette().color(QPalette::Base));
    }
}

void AppSheetFrame::mousePressEvent(QMouseEvent *event) {
    if (_dismissible && _surface && !_surface->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

void AppSheetFrame::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        if (_dismissible) requestClose();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AppSheetFrame::pop(QVariant result) {
    _result = std::move(result);
    accept();
}

void AppSheetFrame::requestClose() {
    if (canPop && !canPop()) return;
    reject();
}

AppSheetForm AppSheet::formFor(bool desktopSurface, double windowWidth) {
    return desktopSurface || PlatformProfile::formFactorForWidth(windowWidth) != PlatformFormFactor::mobile
               ? AppSheetForm::dialog
               : AppSheetForm::bottomSheet;
}

AppSheetForm AppSheet::formFor(const QWidget *context) {
    const double width = context ? context->window()->width() : 1280;
    return formFor(PlatformProfile::isDesktopSurfaceOf(context), width);
}

double appSheetContentHeightFraction(bool mobile, double screenHeight, double fraction) {
    if (screenHeight <= 0) return std::clamp(fraction, 0.0, 1.0);
    return std::clamp((fraction * screenHeight - (mobile ? 48.0 : 0.0)) / screenHeight, 0.0, 1.0);
}

double appSheetContentHeightFraction(const QWidget *context, double fraction) {
    const bool mobile = AppSheet::formFor(context) == AppSheetForm::bottomSheet;
    return appSheetContentHeightFraction(mobile, sheetScreenHeight(context), fraction);
}

namespace {
QCoro::Task<std::optional<QVariant>> runSheetFrame(QPointer<AppSheetFrame> frame) {
    frame->open();
    co_await qCoro(frame.data(), &QDialog::finished);
    if (!frame) co_return std::nullopt;
    std::optional<QVariant> result = frame->result() ;
    frame->deleteLater();
    co_return result;
}
} // namespace

QCoro::Task<std::optional<QVariant>> AppSheet::show(QWidget *context, AppSheetConfig config, Builder builder) {
    QWidget *window = sheetWindowOf(context);
    const AppSheetForm form = formFor(context ? context : window);
    auto *frame = new AppSheetFrame(window, form, config.dismissible);

    auto *surface = new QWidget;
    if (!config.contentKey.isEmpty()) surface->setObjectName(config.contentKey);
    surface->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (config.showHeader) column->addWidget(buildSheetHeader(*frame, config.title));
    QWidget *content = builder(*frame);
    auto *padding = new QVBoxLayout;
    if (form == AppSheetForm::dialog) {
        padding->setContentsMargins(20, config.headerSpacing, 20, 20);
    } else {
        padding->setContentsMargins(0, config.headerSpacing, 0, 0);
    }
    padding->addWidget(content);
    column->addLayout(padding, 1);

    const double screenHeight = sheetScreenHeight(window);
    std::optional<int> minHeight;
    std::optional<int> maxHeight;
    if (config.minHeightFraction) minHeight = static_cast<int>(*config.minHeightFraction * screenHeight);
    if (config.maxHeightFraction) maxHeight = static_cast<int>(*config.maxHeightFraction * screenHeight);
    frame->setSurface(surface, form == AppSheetForm::dialog ? config.maxWidth : frame->width(), minHeight, maxHeight);
    QPointer<AppSheetFrame> guarded(frame);
    co_return co_await runSheetFrame(guarded);
}

QCoro::Task<std::optional<QVariant>> AppSheet::showContent(QWidget *context, Builder builder, QString contentKey,
                                                           double heightFraction) {
    AppSheetConfig config;
    config.title = QString();
    config.maxWidth = 640;
    config.showDragHandle = true;
    config.showHeader = false;
    const double fraction = appSheetContentHeightFraction(context, heightFraction);
    config.maxHeightFraction = fraction;
    config.minHeightFraction = fraction;
    config.contentKey = contentKey;
    config.dismissible = true;
    config.dragEnabled = true;
    config.headerSpacing = 16;
    co_return co_await show(context, config, std::move(builder));
}

QCoro::Task<std::optional<QVariant>> AppPopover::show(QWidget *context, AppPopoverConfig config, Builder builder,
                                                      bool preferDialog) {
    QWidget *window = sheetWindowOf(context);
    const AppSheetForm form = preferDialog ? AppSheetForm::dialog : AppSheet::formFor(context ? context : window);
    auto *frame = new AppSheetFrame(window, form, true);
    auto *surface = new QWidget;
    surface->setObjectName(QStringLiteral("appPopoverSurface"));
    auto *column = new QVBoxLayout(surface);
    if (form == AppSheetForm::dialog) {
        column->setContentsMargins(24, 20, 24, 16);
        auto *title = new QLabel(config.title, surface);
        title->setObjectName(QStringLiteral("appPopoverTitle"));
        QFont font = title->font();
        font.setPointSizeF(font.pointSizeF() * 1.2);
        title->setFont(font);
        column->addWidget(title);
    } else {
        column->setContentsMargins(0, 12, 0, 0);
    }
    column->addWidget(builder(*frame));
    const double screenHeight = sheetScreenHeight(window);
    frame->setSurface(surface, form == AppSheetForm::dialog ? config.maxWidth : frame->width(), std::nullopt,
                      form == AppSheetForm::bottomSheet ? std::optional<int>(static_cast<int>(0.9 * screenHeight))
                                                        : std::nullopt);
    QPointer<AppSheetFrame> guarded(frame);
    co_return co_await runSheetFrame(guarded);
}

} // namespace inkvale
