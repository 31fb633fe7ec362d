#pragma once

#include "shared/data/json_support.h"
#include "shared/domain/app_exception.h"

#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// Cash earnings from academy roles. Every amount is in fen (a hundredth of a yuan), as the
// server counts it; nothing here converts money into other units.

enum class CashWithdrawStatus { pending, approved, rejected, paid };
// "approved", "rejected" and "paid" exactly; everything else is pending.
CashWithdrawStatus cashWithdrawStatusFromWire(const QString &text);

enum class CashWithdrawBlockedReason { none, belowMinimum, alreadyRequested, rejectedThisMonth };
CashWithdrawBlockedReason cashWithdrawBlockedReasonFromWire(const std::optional<QString> &text);

struct CashWithdrawRequest {
    QString id;
    qint64 amountFen = 0;
    CashWithdrawStatus status = CashWithdrawStatus::pending;
    std::optional<QString> reviewNote;
    // As sent.
    QString createdAt;

    bool operator==(const CashWithdrawRequest &) const = default;
};

struct CashWithdrawPlan {
    qint64 minAmountFen = 10000;
    qint64 shortfallFen = 0;
    bool canSubmit = false;
    CashWithdrawBlockedReason blockedReason = CashWithdrawBlockedReason::none;
    // "YYYY-MM" when the server keeps to its form.
    std::optional<QString> monthKey;
    std::optional<CashWithdrawRequest> currentMonthRequest;

    bool operator==(const CashWithdrawPlan &) const = default;
};

struct CashRoleShare {
    std::optional<QString> communityName;
    // Never empty.
    QString roleLabel;
    qint64 amountFen = 0;

    bool operator==(const CashRoleShare &) const = default;
};

struct CashSummary {
    qint64 balanceFen = 0;
    qint64 lockedFen = 0;
    qint64 monthShareFen = 0;
    qint64 pendingShareFen = 0;
    qint64 lifetimeEarnedFen = 0;
    qint64 openRefundAdjustmentFen = 0;
    QList<CashRoleShare> byRole;
    CashWithdrawPlan withdraw;
    // The server cut the role list short.
    bool attributionTruncated = false;

    bool operator==(const CashSummary &) const = default;
};

struct CashLedgerItem {
    QString id;
    QString type = QStringLiteral("debit");
    qint64 amountFen = 0;
    QString source = QStringLiteral("unknown");
    std::optional<QString> note;
    QString createdAt;
    std::optional<QString> roleLabel;
    std::optional<QString> orderNo;
    std::optional<QString> communityName;

    bool isCredit() const { return type == QLatin1String("credit"); }
    bool hasAttribution() const;
    bool operator==(const CashLedgerItem &) const = default;
};

struct CashLedgerPage {
    QList<CashLedgerItem> items;
    int page = 1;
    int pageSize = 20;
    std::optional<qint64> total;
};

enum class CashSettlementKind { share, refundAdjustment };

struct CashSettlementItem {
    QString id;
    CashSettlementKind kind = CashSettlementKind::share;
    QString status;
    QString orderNo;
    std::optional<QString> communityName;
    std::optional<QString> roleLabel;
    qint64 amountFen = 0;
    qint64 adjustmentFen = 0;
    std::optional<qint64> payableFen;
    std::optional<qint64> remainingFen;
    std::optional<QString> eligibleAt;
    QString createdAt;

    // Not settled yet: "pending_settlement" or "partial".
    bool isPending() const;
    bool operator==(const CashSettlementItem &) const = default;
};

struct CashSettlementPage {
    QList<CashSettlementItem> items;
    int page = 1;
    int pageSize = 20;
    qint64 total = 0;
    bool truncated = false;
};

enum class CashWithdrawSubmitError { amountBelowMinimum, insufficientBalance, alreadyRequestedThisMonth, unknown };

// A withdrawal the server refused. Its text form names the reason
// ("CashWithdrawSubmitException(insufficientBalance)").
class CashWithdrawSubmitException : public AppException {
public:
    explicit CashWithdrawSubmitException(CashWithdrawSubmitError error, std::optional<int> httpStatus = std::nullopt);
    static CashWithdrawSubmitException fromErrorCode(const std::optional<QString> &code,
                                                     std::optional<int> httpStatus = std::nullopt);

    CashWithdrawSubmitError error() const { return _error; }
    QString toString() const override;

private:
    CashWithdrawSubmitError _error;
};

// Tolerant readers: missing keys take their defaults. The withdrawal request reader is strict
// about its text keys and raises a MalformedResponseError (an AppException) when one holds
// anything but a string or null.
CashSummary parseCashSummary(const Json &json);
CashWithdrawRequest parseCashWithdrawRequest(const Json &json);
CashLedgerItem parseCashLedgerItem(const Json &json);
CashSettlementItem parseCashSettlementItem(const Json &json);

// The amount a user typed in yuan as fen: plain ASCII digits with an optional "." and
// digits, rounded half away from zero on the dropped digits, in integers. Nothing for
// anything else (signs, exponents, separators, other digits, more than 13 integer digits).
std::optional<qint64> parseYuanAmountFen(const QString &text);

namespace cashjson {

// An integer as is, another number truncated, a string of a decimal integer; else `fallback`.
qint64 readInt(const Json &object, const char *key, qint64 fallback = 0);
std::optional<qint64> readNullableInt(const Json &object, const char *key);
// A string of at least one character, as sent (spaces count).
std::optional<QString> readText(const Json &object, const char *key);
// A string whose trimmed form is not empty; the untrimmed string is kept.
std::optional<QString> readNullableText(const Json &object, const char *key);

} // namespace cashjson

} // namespace inkvale
