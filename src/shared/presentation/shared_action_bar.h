#pragma once

#include <QColor>
#include <QIcon>
#include <QPointF>
#include <QPushButton>
#include <QString>
#include <QToolButton>

#include <functional>
#include <optional>

namespace inkvale {

// A filled icon button of a floating action bar: at least 46 high, padding 10 above and
// below, corner radius 14, icon 18.
class SharedIconActionBarButton : public QPushButton {
    Q_OBJECT
public:
    SharedIconActionBarButton(std::function<void()> onPressed, QIcon icon, QString tooltip, QColor foreground,
                              QColor background, QString key = {}, QWidget *parent = nullptr);
};

// The look of a floating action bar.
struct SharedActionBarDecoration {
    QColor fill;
    double radius = 20;
    QColor border;
    double borderWidth = 1;
    QColor shadow;
    QPointF shadowOffset{0, 8};
    double shadowBlur = 18;

    // Paints the fill and border on the widget's style sheet and adds the shadow.
    void applyTo(QWidget *bar) const;
};

// Fill at alpha 0.94, border at 0.92, shadow at 0.06.
SharedActionBarDecoration sharedActionBarDecoration(const QColor &borderColor, const QColor &shadowColor,
                                                    const QColor &fillColor);

// A 40 by 40 tonal icon button of an action bar: the accent at alpha 0.14 behind it when
// active, the base colour at alpha 0.68 when not; the icon in the accent colour.
class SharedActionBarTonalIconButton : public QToolButton {
    Q_OBJECT
public:
    SharedActionBarTonalIconButton(QString tooltip, std::function<void()> onPressed, QIcon icon, QColor accent,
                                   QColor base, bool active, QWidget *parent = nullptr);

    void setActive(bool active);
    QColor backgroundColor() const;

private:
    void _restyle();
    QColor _accent;
    QColor _base;
    bool _active;
};

// The page's main action: a full-width pill, 50 high, label at 16 points, weight 600.
// Without a callback it is disabled.
class AppPrimaryActionButton : public QPushButton {
    Q_OBJECT
public:
    AppPrimaryActionButton(QString label, std::function<void()> onPressed, int height = 50, QWidget *parent = nullptr);
};

// The back arrow of an app bar, with the localized "back" tooltip.
class SharedAppBarBackButton : public QToolButton {
    Q_OBJECT
public:
    SharedAppBarBackButton(std::function<void()> onPressed, std::optional<QColor> color = std::nullopt,
                           QWidget *parent = nullptr);
};

} // namespace inkvale
