#pragma once

#include "shared/data/json_support.h"
#include "shared/domain/app_exception.h"

#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// A growth answer that does not have the shape the client reads. Nothing of it is accepted.
class GrowthFormatException : public AppException {
public:
    explicit GrowthFormatException(QString message) : AppException(QStringLiteral("growth_format"), std::move(message)) {}
};

// The signed-in author's growth as the server keeps it; the client never computes XP.
struct GrowthSummary {
    int level = 1;
    QString levelTitleKey;
    qint64 xpTotal = 0;
    qint64 currentLevelXpTotal = 0;
    // None at the top level.
    std::optional<qint64> nextLevelXpTotal;
    qint64 xpIntoLevel = 0;
    // None at the top level: the screens take that as the top reached.
    std::optional<qint64> xpToNextLevel;
    qint64 recentSevenDaysXp = 0;

    // 0.0 to 1.0 of the way to the next level; 1.0 at the top.
    double levelProgress() const;
    bool isTopLevel() const { return !xpToNextLevel.has_value(); }

    // None when growth is switched off for this author ("enabled" not exactly true).
    static std::optional<GrowthSummary> tryParse(const Json &object);

    bool operator==(const GrowthSummary &) const = default;
};

struct GrowthLedgerEntry {
    QString id;
    qint64 xpDelta = 0;
    // As sent; the screen parses it for display.
    QString occurredAt;
    QString descriptionKey;
    bool reversed = false;

    static GrowthLedgerEntry fromJson(const Json &object);
};

struct GrowthLedgerPage {
    QList<GrowthLedgerEntry> items;
    // None: no further page.
    std::optional<QString> nextCursor;

    static GrowthLedgerPage fromJson(const Json &object);
};

struct GrowthRule {
    QString descriptionKey;
    qint64 xp = 0;
    // None: no daily cap.
    std::optional<qint64> maxPerUtcDay;
    bool enabled = false;

    static GrowthRule fromJson(const Json &object);
    // None when growth is off; disabled rules stay in the list, in server order.
    static std::optional<QList<GrowthRule>> listFromJson(const Json &object);
};

struct GrowthPublicSummary {
    int level = 1;
    QString levelTitleKey;

    static std::optional<GrowthPublicSummary> tryParse(const Json &object);
};

namespace growthjson {
// A text that is not blank after trimming, returned untrimmed; else "Invalid growth API
// string: <key>".
QString requireString(const Json &object, const char *key);
// A JSON integer (5.0 is not one) that fits 64 bits and, unless signed, is not negative;
// else "Invalid growth API integer: <key>".
qint64 requireInt(const Json &object, const char *key, bool isSigned = false);
} // namespace growthjson

// "+12 XP", "0 XP", "-5 XP".
QString growthSignedXp(qint64 xp);

// One debugging line for a failed read: "stage=<stage> type=<type> error=<text>" and the
// first six non-blank frames of the stack, each as " | <frame>".
QString formatGrowthFailure(const QString &stage, const QString &typeName, const QString &error, const QString &stackTrace);
QString formatGrowthFailure(const QString &stage, std::exception_ptr error);

} // namespace inkvale
