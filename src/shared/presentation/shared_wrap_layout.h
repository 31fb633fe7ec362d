#pragma once

#include <QLayout>
#include <QList>

namespace inkvale {

// Lays its items in a row and starts a new run when the next one does not fit.
class SharedWrapLayout : public QLayout {
public:
    SharedWrapLayout(int spacing, int runSpacing, QWidget *parent = nullptr);
    ~SharedWrapLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem *itemAt(int index) const override { return _items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int _arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> _items;
    int _spacing;
    int _runSpacing;
};

} // namespace inkvale
