#pragma once

#include "app/desktop/desktop_work_panels.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

namespace inkvale {

// An icon button of the tool rail: 36 x 36, icon 19, corners of radius 9. A pointer-down is
// reported with its global position before any press is recognised, also while disabled.
class DesktopRailButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 36;
    static constexpr int iconSide = 19;
    static constexpr double radius = 9;

    DesktopRailButton(QString tooltip, QString icon, QWidget *parent = nullptr);

    void setTooltip(const QString &tooltip);
    bool selected() const { return _selected; }
    void setSelected(bool selected);
    void setDisabled(bool disabled) { setEnabled(!disabled); }
    std::function<void(QPointF globalPosition)> onPointerDown;

    QSize sizeHint() const override { return {side, side}; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString _icon;
    bool _selected = false;
};

// The frame's tool rail, 52 wide: the panel buttons, the cover button and the open chapter's
// more-actions button.
class DesktopWorkRightRail : public QWidget {
    Q_OBJECT
public:
    explicit DesktopWorkRightRail(QWidget *parent = nullptr);

    std::function<void(DesktopWorkPanel)> onSelectPanel;
    std::function<void()> onCoverPressed;
    std::function<void()> onMoreActions;
    std::function<void(QPointF)> onMorePointerDown;

    void setActivePanel(std::optional<DesktopWorkPanel> panel);
    void setHasChapter(bool hasChapter);
    // Panels whose content is not available yet: their buttons stay disabled.
    void setUnavailablePanels(const QList<DesktopWorkPanel> &panels);
    void setCoverAvailable(bool available);

    DesktopRailButton *buttonFor(DesktopWorkPanel panel) const { return _panelButtons.value(panel); }
    DesktopRailButton *coverButton() const { return _cover; }
    DesktopRailButton *moreActionsButton() const { return _more; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _refresh();

    QHash<DesktopWorkPanel, DesktopRailButton *> _panelButtons;
    DesktopRailButton *_cover = nullptr;
    DesktopRailButton *_more = nullptr;
    std::optional<DesktopWorkPanel> _activePanel;
    bool _hasChapter = false;
    QList<DesktopWorkPanel> _unavailable;
    bool _coverAvailable = true;
};

} // namespace inkvale
