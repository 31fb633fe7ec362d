#pragma once

#include <QMargins>
#include <QString>
#include <QWidget>

class QScrollArea;

namespace inkvale {

// The frame the novel toolbar's menus share: a surface-coloured panel with a faint top
// border, holding its child with padding, in a scroll view when asked.
class NovelToolbarMenuPanel : public QWidget {
    Q_OBJECT
public:
    NovelToolbarMenuPanel(QWidget *child, QMargins padding, bool scrollable, const QString &scrollKey = {},
                          QWidget *parent = nullptr);
    QWidget *child() const { return _child; }
    QScrollArea *scrollArea() const { return _scroll; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *_child;
    QScrollArea *_scroll = nullptr;
};

} // namespace inkvale
