#pragma once

#include <QWidget>

namespace inkvale {

// A page part that has a say in going back. When the router is asked to go back
// (maybePop) it looks for the first scope in the top page: a scope that does not allow
// the pop is told so through onPopInvoked(false) and the page stays.
class AppPopScope : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual bool canPopNow() const { return true; }
    virtual void onPopInvoked(bool didPop) {}
};

} // namespace inkvale
