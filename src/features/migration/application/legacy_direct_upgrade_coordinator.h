#pragma once

#include <QObject>

namespace inkvale {

// The one-shot upgrade from the legacy product, registered by the legacy-migration module
// where it applies.
class LegacyDirectUpgradeCoordinator : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Legacy data was found (or an upgrade should resume) and the upgrade was neither
    // dismissed nor finished.
    virtual bool shouldStart() const = 0;

signals:
    void changed();
};

} // namespace inkvale
