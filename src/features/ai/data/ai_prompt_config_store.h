#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class AppDatabase;

// The user's AI settings, one settings row per setting. A light object over the database:
// callers build one when they need it. Reads never fail; a missing or unreadable row gives
// the setting's default.
class AiPromptConfigStore {
public:
    static inline const QString aiEnabledKey = QStringLiteral("ai.enabled");

    explicit AiPromptConfigStore(std::shared_ptr<AppDatabase> database);

    // The "enabled" flag of {"enabled": bool}; true when the row or the flag is missing, the
    // flag is not a boolean or anything fails on the way.
    QCoro::Task<bool> loadAiEnabled();

private:
    std::shared_ptr<AppDatabase> _database;
};

} // namespace inkvale
