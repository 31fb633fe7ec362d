#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace inkvale {

// The colours the panel family is drawn with.
struct SharedPanelColors {
    QColor surface;
    QColor text;
    QColor mutedText;
    QColor accent;
    QColor outline;
};

// A rounded section (radius 20) filled and bordered with the outline colour, with an
// optional header row of a title and a trailing view above its content.
class SharedPanelSectionCard : public QWidget {
    Q_OBJECT
public:
    SharedPanelSectionCard(SharedPanelColors colors, QString title, QWidget *trailing, bool showHeader,
                           QWidget *content, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return _title; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SharedPanelColors _colors;
    QLabel *_title = nullptr;
};

} // namespace inkvale
