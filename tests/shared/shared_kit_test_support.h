#pragma once

#include "l10n/localization_runtime.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

namespace inkvale::test {

// The real message tables in one language, installed for the life of the object (also as
// the interface language the views read).
class LocaleScope {
public:
    explicit LocaleScope(const QString &locale);
    ~LocaleScope();

private:
    LocalizationRuntime *_outer = nullptr;
    std::unique_ptr<LocalizationRuntime> _runtime;
};

// Saves what the widget shows as "<name>.png" in the folder named by INKVALE_SCREENSHOT_DIR,
// when that is set; returns the picture either way.
QImage screenshot(QWidget &widget, const QString &name);

// The colour most pixels of the area have: what lies behind a text drawn there.
QColor groundOf(const QImage &image, const QRect &area);
// The pixel of the area that stands out most against `ground`: the ink of a text drawn there.
QColor inkOn(const QImage &image, const QRect &area, const QColor &ground);

} // namespace inkvale::test
