#include "app/desktop/desktop_work_right_rail.h"
#include "l10n/localization_runtime.h"

#include "app/theme_service.h"
#include "l10n/app_localizations.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_line_icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace inkvale {

// ---------------------------------------------------------------- button

DesktopRailButton::DesktopRailButton(QString tooltip, QString icon, QWidget *parent) : QAbstractButton(parent), _icon(std::move(icon)) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setTooltip(tooltip);
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { update(); });
}

void DesktopRailButton::setTooltip(const QString &tooltip) {
    setToolTip(tooltip);
    setAccessibleName(tooltip);
}

void DesktopRailButton::setSelected(bool selected) {
    if (_selected == selected) return;
    _selected = selected;
    update();
}

bool DesktopRailButton::event(QEvent *event) {
    // Seen here before the disabled check of QWidget::event and before the press is handled.
    if (event->type() == QEvent::MouseButtonPress && onPointerDown) {
        onPointerDown(static_cast<QMouseEvent *>(event)->globalPosition());
    }
    return QAbstractButton::event(event);
}

void DesktopRailButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    QColor icon = scheme.onSurfaceVariant;
    if (_selected) {
        const QColor container = scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(shape, AppColors::atAlpha(container, 0.5));
        icon = scheme.primary;
    } else if (isEnabled() && (underMouse() || isDown())) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(shape, AppColors::atAlpha(scheme.onSurface, isDown() ? 0.1 : 0.06));
    }
    if (!isEnabled()) icon = AppColors::atAlpha(scheme.onSurface, 0.38);
    if (hasFocus()) {
        painter.setPen(QPen(scheme.primary, 1.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    }
    const int offset = (side - iconSide) / 2;
    sharedLineIcon(_icon, icon, iconSide).paint(&painter, QRect(offset, offset, iconSide, iconSide));
}

// ---------------------------------------------------------------- rail

namespace {
QWidget *railDivider(QWidget *parent) {
    auto *divider = new QWidget(parent);
    divider->setObjectName(QStringLiteral("desktop-work-rail-divider"));
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    return divider;
}
} // namespace

DesktopWorkRightRail::DesktopWorkRightRail(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("desktop-work-right-rail"));
    setFixedWidth(52);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 10);
    column->setSpacing(0);
    const auto add = [&](QWidget *button) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 3, 0, 3);
        row->addStretch();
        row->addWidget(button);
        row->addStretch();
        column->addLayout(row);
    };
    const auto addDivider = [&] {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(9, 4, 9, 4);
        row->addWidget(railDivider(this));
        column->addLayout(row);
    };
    const auto panelButton = [&](DesktopWorkPanel panel) {
        const DesktopWorkPanelInfo &info = DesktopWorkPanelInfo::of(panel);
        auto *button = new DesktopRailButton(info.label(), info.icon, this);
        button->setObjectName(QStringLiteral("desktop-rail-") + desktopWorkPanelKey(panel).mid(19));
        connect(button, &QAbstractButton::clicked, this, [this, panel] {
            if (onSelectPanel) onSelectPanel(panel);
        });
        _panelButtons.insert(panel, button);
        add(button);
    };
    for (const auto panel : {DesktopWorkPanel::chapterAnalysis, DesktopWorkPanel::bookAnalysis,
                             DesktopWorkPanel::aiWorkbench}) {
        panelButton(panel);
    }
    addDivider();
    for (const auto panel : {DesktopWorkPanel::characters, DesktopWorkPanel::relations, DesktopWorkPanel::outline,
                             DesktopWorkPanel::world, DesktopWorkPanel::foreshadowing}) {
        panelButton(panel);
    }
    _cover = new DesktopRailButton(QString(), QStringLiteral("book"), this);
    _cover->setObjectName(QStringLiteral("desktop-cover-source-picker"));
    connect(_cover, &QAbstractButton::clicked, this, [this] {
        if (onCoverPressed) onCoverPressed();
    });
    add(_cover);
    column->addStretch(1);
    addDivider();
    panelButton(DesktopWorkPanel::editorSettings);
    panelButton(DesktopWorkPanel::generalSettings);
    _more = new DesktopRailButton(QString(), QStringLiteral("moreHoriz"), this);
    _more->setObjectName(QStringLiteral("desktop-rail-more-actions"));
    _more->onPointerDown = [this](QPointF position) {
        if (onMorePointerDown) onMorePointerDown(position);
    };
    connect(_more, &QAbstractButton::clicked, this, [this] {
        if (onMoreActions) onMoreActions();
    });
    add(_more);

    _refresh();
    connectRetranslate(this, [this] { _refresh(); });
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _refresh(); });
}

void DesktopWorkRightRail::setActivePanel(std::optional<DesktopWorkPanel> panel) {
    _activePanel = panel;
    _refresh();
}

void DesktopWorkRightRail::setHasChapter(bool hasChapter) {
    _hasChapter = hasChapter;
    _refresh();
}

void DesktopWorkRightRail::setUnavailablePanels(const QList<DesktopWorkPanel> &panels) {
    _unavailable = panels;
    _refresh();
}

void DesktopWorkRightRail::setCoverAvailable(bool available) {
    _coverAvailable = available;
    _refresh();
}

void DesktopWorkRightRail::_refresh() {
    for (auto it = _panelButtons.cbegin(); it != _panelButtons.cend(); ++it) {
        it.value()->setTooltip(DesktopWorkPanelInfo::of(it.key()).label());
        it.value()->setSelected(_activePanel == it.key());
        const bool needsChapter = it.key() == DesktopWorkPanel::chapterAnalysis && !_hasChapter;
        it.value()->setDisabled(needsChapter || _unavailable.contains(it.key()));
    }
    const std::optional<AppLocalizations> l10n = AppLocalizations::of(this);
    _cover->setTooltip(l10n ? l10n->_translate(QStringLiteral("i18nCoverSourceTitle")) : appText(QStringLiteral("desktopSetCover")));
    _cover->setDisabled(!_coverAvailable);
    _more->setTooltip(_hasChapter ? appText(QStringLiteral("desktopMoreActions"))
                                  : appText(QStringLiteral("desktopCreateAChapterFirst")));
    _more->setDisabled(!_hasChapter);
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    setStyleSheet(QStringLiteral("#desktop-work-rail-divider { background: %1; }").arg(AppColors::css(scheme.outlineVariant)));
    update();
}

void DesktopWorkRightRail::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    painter.fillRect(rect(), scheme.surfaceContainerLow.isValid() ? scheme.surfaceContainerLow : scheme.surface);
    // Bordered on the top, bottom and left.
    painter.setPen(QPen(scheme.outlineVariant, 1));
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, 0, -0.5);
    painter.drawLine(box.topRight() + QPointF(1, 0), box.topLeft());
    painter.drawLine(box.topLeft(), box.bottomLeft());
    painter.drawLine(box.bottomLeft(), box.bottomRight() + QPointF(1, 0));
}

} // namespace inkvale
