#pragma once

#include "shared/presentation/shared_panel_colors.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QToolButton;

namespace inkvale {

// A row of joined segments with one chosen. Choosing another segment only reports it: the
// mark moves when the owner sets the value, so a choice that fails to take springs back.
class CoverSegmentedChoice : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString value;
        QString label;
    };

    CoverSegmentedChoice(QList<Segment> segments, QString selected, std::function<void(const QString &)> onChosen,
                         const SharedPanelColors &colors, int fontPixelSize = 13, QWidget *parent = nullptr);

    void setSelected(const QString &value);
    const QString &selected() const { return _selected; }
    QToolButton *segment(const QString &value) const;
    const QList<QToolButton *> &buttons() const { return _buttons; }

private:
    void _mark();

    QList<Segment> _segments;
    QString _selected;
    std::function<void(const QString &)> _onChosen;
    QList<QToolButton *> _buttons;
};

} // namespace inkvale
