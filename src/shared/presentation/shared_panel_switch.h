#pragma once

#include "shared/presentation/shared_panel_colors.h"

#include <QCheckBox>

#include <functional>

namespace inkvale {

// An on/off switch in the panel colours: a track with a round knob, a check box to the
// keyboard and to screen readers. The colours are asked for at every paint, so a theme
// change shows at once; by default they are the settings pages' colours.
class SharedPanelSwitch : public QCheckBox {
    Q_OBJECT
public:
    explicit SharedPanelSwitch(QWidget *parent = nullptr);
    SharedPanelSwitch(std::function<SharedPanelColors()> colors, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {44, 26}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override { return rect().contains(position); }

private:
    std::function<SharedPanelColors()> _colors;
};

} // namespace inkvale
