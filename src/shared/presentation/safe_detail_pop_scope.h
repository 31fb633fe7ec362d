#pragma once

#include "app/navigation/app_pop_scope.h"

#include <QString>

namespace inkvale {

// Wraps a detail page so that going back never strands the user: when nothing is below
// the page (it was opened by a link), back goes to the fallback location instead.
class SafeDetailPopScope : public AppPopScope {
    Q_OBJECT
public:
    SafeDetailPopScope(QString fallbackLocation, QWidget *child, QWidget *parent = nullptr);

    bool canPopNow() const override;
    void onPopInvoked(bool didPop) override;

private:
    QString _fallbackLocation;
};

// The same back step for a page's own back button: pop when something is below the page,
// else go to the fallback location.
void returnFromDetail(QWidget *context, const QString &fallbackLocation);

} // namespace inkvale
