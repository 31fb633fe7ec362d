#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

class QWidget;

namespace inkvale {

class AppSettingsNotifier;

// The font sheet of the settings page: every catalogue font in two columns, the current one
// marked; choosing one stores it (the system entry stores no font) and closes the sheet. An
// unreadable catalogue leaves the sheet empty.
QCoro::Task<> showSettingsFontFamilySheet(QWidget *context, std::shared_ptr<AppSettingsNotifier> settings);

} // namespace inkvale
