#pragma once

#include <QWidget>

namespace inkvale {

// Publishes the height that the shell's chrome covers at the bottom of the page; pages add
// it to their bottom space.
class ShellChromeScope : public QWidget {
    Q_OBJECT
public:
    explicit ShellChromeScope(double bottomOverlap, QWidget *child, QWidget *parent = nullptr);

    double bottomOverlap() const { return _bottomOverlap; }
    // Notifies dependants only when the value differs (a NaN on either side always does).
    void setBottomOverlap(double overlap);

    static ShellChromeScope *of(const QWidget *context);
    // The overlap of the nearest enclosing scope; 0 without one.
    static double bottomOverlapOf(const QWidget *context);

signals:
    void bottomOverlapChanged(double overlap);

private:
    double _bottomOverlap;
};

} // namespace inkvale
