#pragma once

#include "features/settings/domain/app_settings_state.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class AppSettingsRepository;

// The application's settings value: it holds the defaults until seeded, then the settings
// that screens change. Registered by the settings module.
class AppSettingsNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual AppSettingsState value() const = 0;
    virtual void seed(std::shared_ptr<AppSettingsRepository> repository, AppSettingsState state) = 0;
    // Stores the trimmed name and saves the settings.
    virtual QCoro::Task<> updateAccountDisplayName(QString name) = 0;

signals:
    void changed();
};

} // namespace inkvale
