#include "app/desktop/desktop_bookmark_bar.h"

#include "app/app_theme_tokens.h"
#include "app/desktop/desktop_texts.h"
#include "app/theme_service.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QWindow>

namespace inkvale {

namespace {
constexpr int tabHeight = 36;

QPixmap appIconPixmap(int size, qreal ratio) {
    const QPixmap source(QStringLiteral(":/assets/icon/app_icon.png"));
    QPixmap out(QSize(size, size) * ratio);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    if (source.isNull()) return out;
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
    painter.setClipPath(clip);
    painter.drawPixmap(QRect(0, 0, size, size), source);
    return out;
}

// The caption glyphs: a line, a square, two squares or a cross, drawn 10 pixels wide.
QIcon captionIcon(const QString &kind, const QColor &color) {
    const qreal ratio = 2;
    QPixmap pixmap(QSize(16, 16) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.1));
    if (kind == QLatin1String("minimize")) {
        painter.drawLine(QPointF(3, 8.5), QPointF(13, 8.5));
    } else if (kind == QLatin1String("maximize")) {
        painter.drawRect(QRectF(3.5, 3.5, 9, 9));
    } else if (kind == QLatin1String("restore")) {
        painter.drawRect(QRectF(3.5, 5.5, 7, 7));
        painter.drawPolyline(QPolygonF({QPointF(5.5, 5.5), QPointF(5.5, 3.5), QPointF(12.5, 3.5), QPointF(12.5, 10.5),
                                        QPointF(10.5, 10.5)}));
    } else {
        painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    }
    return QIcon(pixmap);
}

QColor barInk(const SharedSchemeColors &colors) {
    return colors.dark ? AppColors::atAlpha(Qt::white, 0.88) : AppColors::atAlpha(Qt::black, 0.74);
}

void setTip(QWidget *widget, const QString &text) {
    widget->setToolTip(text);
    widget->setAccessibleName(text);
}
} // namespace

DesktopBookmarkTab::DesktopBookmarkTab(const QString &id, bool closable, QWidget *parent)
    : QAbstractButton(parent), _id(id) {
    setObjectName(QStringLiteral("desktop-tab-") + id);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(tabHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _marker = new QLabel(this);
    _marker->setObjectName(QStringLiteral("desktop-tab-save-status-") + id);
    _marker->hide();
    if (closable) {
        _close = new QToolButton(this);
        _close->setObjectName(QStringLiteral("desktop-tab-close-") + id);
        _close->setAutoRaise(true);
        _close->setCursor(Qt::PointingHandCursor);
        _close->setFixedSize(22, 22);
        _close->setIconSize(QSize(14, 14));
        connect(_close, &QToolButton::clicked, this, &DesktopBookmarkTab::closeRequested);
    }
    connectRetranslate(this, [this] { _retranslate(); });
    _retranslate();
}

void DesktopBookmarkTab::_retranslate() {
    if (_close) setTip(_close, desktopText(QStringLiteral("Close work"), QStringLiteral("关闭作品")));
    setSaveStatus(_status);
}

void DesktopBookmarkTab::setLabel(const QString &label) {
    if (text() == label) return;
    setText(label);
    setAccessibleName(label);
    updateGeometry();
    update();
}

void DesktopBookmarkTab::setActive(bool active) {
    if (_active == active) return;
    _active = active;
    update();
}

void DesktopBookmarkTab::setSaveStatus(CloudBackupEditorSaveStatus status) {
    _status = status;
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QString tip;
    QColor color;
    switch (status) {
    case CloudBackupEditorSaveStatus::clean:
        break;
    case CloudBackupEditorSaveStatus::dirty:
        tip = desktopText(QStringLiteral("Unsaved changes"), QStringLiteral("有未保存修改"));
        color = colors.onSurfaceVariant;
        break;
    case CloudBackupEditorSaveStatus::saving:
        tip = desktopText(QStringLiteral("Saving"), QStringLiteral("正在保存"));
        color = colors.primary;
        break;
    case CloudBackupEditorSaveStatus::failed:
        tip = desktopText(QStringLiteral("Save failed"), QStringLiteral("保存失败"));
        color = QColor(0xB3, 0x26, 0x1E);
        break;
    }
    _marker->setVisible(status != CloudBackupEditorSaveStatus::clean);
    if (status != CloudBackupEditorSaveStatus::clean) {
        QPixmap dot(QSize(12, 12) * 2);
        dot.setDevicePixelRatio(2);
        dot.fill(Qt::transparent);
        QPainter painter(&dot);
        painter.setRenderHint(QPainter::Antialiasing);
        if (status == CloudBackupEditorSaveStatus::saving) {
            painter.setPen(QPen(color, 1.6));
            painter.drawArc(QRectF(1.5, 1.5, 9, 9), 90 * 16, -270 * 16);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            const qreal side = status == CloudBackupEditorSaveStatus::dirty ? 6 : 10;
            painter.drawEllipse(QRectF((12 - side) / 2, (12 - side) / 2, side, side));
        }
        painter.end();
        _marker->setPixmap(dot);
        _marker->setFixedSize(12, 12);
        setTip(_marker, tip);
    }
    _place();
    updateGeometry();
}

QSize DesktopBookmarkTab::sizeHint() const {
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    const int textWidth = QFontMetrics(bold).horizontalAdvance(text());
    int width = 12 + 17 + 8 + textWidth + 12;
    if (_marker->isVisibleTo(this)) width += 16;
    if (_close) width += 24;
    const int low = _close ? 96 : 82;
    const int high = _close ? 208 : 120;
    return {std::clamp(width, low, high), tabHeight};
}

QSize DesktopBookmarkTab::minimumSizeHint() const { return {_close ? 96 : 82, tabHeight}; }

void DesktopBookmarkTab::resizeEvent(QResizeEvent *event) {
    QAbstractButton::resizeEvent(event);
    _place();
}

void DesktopBookmarkTab::_place() {
    int right = width() - 8;
    if (_close) {
        _close->move(right - _close->width(), (height() - _close->height()) / 2);
        right -= _close->width() + 2;
    }
    _marker->move(right - _marker->width(), (height() - _marker->height()) / 2);
}

void DesktopBookmarkTab::paintEvent(QPaintEvent *) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || hasFocus()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::atAlpha(colors.onSurface, 0.06));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, -2), 8, 8);
    }
    int x = 12;
    if (_close) {
        painter.drawPixmap(x, (height() - 15) / 2,
                           sharedLineIcon(QStringLiteral("book"), _active ? colors.primary : colors.onSurfaceVariant, 15)
                               .pixmap(15, 15, QIcon::Normal));
        x += 15 + 8;
    } else {
        painter.drawPixmap(x, (height() - 17) / 2, appIconPixmap(17, devicePixelRatioF()));
        x += 17 + 8;
    }
    QFont labelFont = font();
    labelFont.setWeight(_active ? QFont::DemiBold : QFont::Normal);
    painter.setFont(labelFont);
    painter.setPen(_active ? colors.onSurface : colors.onSurfaceVariant);
    int right = width() - 10;
    if (_close) right = _close->x() - 4;
    if (_marker->isVisibleTo(this)) right = _marker->x() - 4;
    const QRect textRect(x, 0, std::max(0, right - x), height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(labelFont).elidedText(text(), Qt::ElideRight, textRect.width()));
    if (_active) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.primary);
        painter.drawRect(QRect(8, height() - 2, width() - 16, 2));
    }
}

DesktopBookmarkBar::DesktopBookmarkBar(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("desktop-bookmark-bar"));
    setFixedHeight(barHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 6, 7);
    row->setSpacing(0);

    auto *tabRow = _tabRow = new QWidget(this);
    tabRow->setObjectName(QStringLiteral("desktop-top-tab-row"));
    tabRow->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto *tabs = new QHBoxLayout(tabRow);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(5);
    _home = new DesktopBookmarkTab(QStringLiteral("home"), false, tabRow);
    connect(_home, &QAbstractButton::clicked, this, &DesktopBookmarkBar::homeRequested);
    tabs->addWidget(_home);
    _workRow = new QHBoxLayout;
    _workRow->setSpacing(2);
    tabs->addLayout(_workRow);
    tabs->addStretch(1);
    row->addWidget(tabRow, 1);

    auto *divider = _divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("desktop-top-divider-2"));
    divider->setFixedSize(1, 20);
    divider->setAutoFillBackground(true);
    row->addWidget(divider);
    row->addSpacing(6);

    _windowControls = new QWidget(this);
    _windowControls->setObjectName(QStringLiteral("desktop-top-group-window-controls"));
    auto *controls = new QHBoxLayout(_windowControls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(2);
    _minimize = _captionButton(QStringLiteral("desktop-window-minimize"));
    _maximize = _captionButton(QStringLiteral("desktop-window-maximize"));
    _closeWindow = _captionButton(QStringLiteral("desktop-window-close"));
    controls->addWidget(_minimize);
    controls->addWidget(_maximize);
    controls->addWidget(_closeWindow);
    connect(_minimize, &QToolButton::clicked, this, &DesktopBookmarkBar::minimizeRequested);
    connect(_maximize, &QToolButton::clicked, this, &DesktopBookmarkBar::maximizeToggled);
    connect(_closeWindow, &QToolButton::clicked, this, &DesktopBookmarkBar::closeWindowRequested);
    row->addWidget(_windowControls);

    connectRetranslate(this, [this] { _apply(); });
    // The glyphs are drawn in the theme's colours.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _apply(); });
    _apply();
}

QToolButton *DesktopBookmarkBar::_captionButton(const QString &key) {
    auto *button = new QToolButton(this);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setFixedSize(38, 32);
    button->setIconSize(QSize(16, 16));
    return button;
}

QString DesktopBookmarkBar::workLabel(const QString &title) {
    const QString trimmed = TextRules::trim(title);
    if (trimmed.isEmpty() || trimmed == DesktopWorkTab::defaultTitle) {
        return desktopText(QStringLiteral("Work"), QStringLiteral("作品"));
    }
    return title;
}

void DesktopBookmarkBar::setState(const DesktopBookmarkBarState &state) {
    _state = state;
    _apply();
}

void DesktopBookmarkBar::_apply() {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    _home->setLabel(desktopText(QStringLiteral("Home"), QStringLiteral("首页")));
    _home->setActive(_state.homeActive);

    QStringList ids;
    for (const DesktopWorkTab &tab : std::as_const(_state.tabs)) ids << tab.workId;
    for (auto it = _workTabs.begin(); it != _workTabs.end();) {
        if (ids.contains(it.key()) && *it) {
            ++it;
            continue;
        }
        if (*it) (*it)->deleteLater();
        it = _workTabs.erase(it);
    }
    for (int i = 0; i < _state.tabs.size(); ++i) {
        const DesktopWorkTab &tab = _state.tabs.at(i);
        QPointer<DesktopBookmarkTab> &widget = _workTabs[tab.workId];
        if (!widget) {
            widget = new DesktopBookmarkTab(tab.workId, true, _home->parentWidget());
            const QString workId = tab.workId;
            connect(widget, &QAbstractButton::clicked, this, [this, workId] { emit tabSelected(workId); });
            connect(widget, &DesktopBookmarkTab::closeRequested, this, [this, workId] { emit tabCloseRequested(workId); });
            widget->show();
        }
        _workRow->removeWidget(widget);
        _workRow->insertWidget(i, widget);
        widget->setLabel(workLabel(tab.title));
        widget->setActive(_state.activeWorkId == tab.workId);
        widget->setSaveStatus(_state.saveStatuses.value(tab.workId, CloudBackupEditorSaveStatus::clean));
        if (widget->closeButton()) widget->closeButton()->setIcon(sharedLineIcon(QStringLiteral("close"), colors.onSurfaceVariant, 14));
    }

    const QColor ink = barInk(colors);
    _minimize->setIcon(captionIcon(QStringLiteral("minimize"), ink));
    setTip(_minimize, desktopText(QStringLiteral("Minimize"), QStringLiteral("最小化")));
    _maximize->setIcon(captionIcon(_state.windowFullScreen ? QStringLiteral("restore") : QStringLiteral("maximize"), ink));
    setTip(_maximize, _state.windowFullScreen ? desktopText(QStringLiteral("Restore"), QStringLiteral("还原"))
                                              : desktopText(QStringLiteral("Maximize"), QStringLiteral("最大化")));
    _closeWindow->setIcon(captionIcon(QStringLiteral("close"), ink));
    setTip(_closeWindow, desktopText(QStringLiteral("Close window"), QStringLiteral("关闭窗口")));
    update();
}

void DesktopBookmarkBar::setConcealed(bool concealed) {
    if (_concealed == concealed) return;
    _concealed = concealed;
    for (QWidget *part : {_tabRow, _divider, _windowControls}) part->setVisible(!concealed);
    setEnabled(!concealed);
    setAttribute(Qt::WA_TransparentForMouseEvents, concealed);
    update();
}

void DesktopBookmarkBar::paintEvent(QPaintEvent *) {
    if (_concealed) return;
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QPainter painter(this);
    painter.fillRect(rect(), colors.surface);
    painter.fillRect(QRect(0, height() - 1, width(), 1), AppColors::atAlpha(colors.onSurface, 0.08));
    if (auto *divider = findChild<QWidget *>(QStringLiteral("desktop-top-divider-2"))) {
        painter.fillRect(divider->geometry(), AppColors::atAlpha(colors.onSurface, 0.12));
    }
}

void DesktopBookmarkBar::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    QWindow *handle = window()->windowHandle();
    const bool full = window()->isMaximized() || window()->isFullScreen();
    if (full || (handle && handle->startSystemMove())) {
        _dragOffset.reset();
    } else {
        _dragOffset = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
    }
    event->accept();
}

void DesktopBookmarkBar::mouseMoveEvent(QMouseEvent *event) {
    if (_dragOffset && (event->buttons() & Qt::LeftButton)) {
        window()->move(event->globalPosition().toPoint() - *_dragOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void DesktopBookmarkBar::mouseReleaseEvent(QMouseEvent *event) {
    _dragOffset.reset();
    QWidget::mouseReleaseEvent(event);
}

void DesktopBookmarkBar::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        _dragOffset.reset();
        emit maximizeToggled();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace inkvale
