#pragma once

#include "features/wallet/domain/cash_records.h"
#include "shared/presentation/shared_feature_page.h"

#include <QColor>
#include <QLabel>
#include <QList>
#include <QString>

#include "shared/domain/fen_amount.h"

#include <functional>
#include <utility>

namespace inkvale {

// Fills "{name}" placeholders in one pass: an inserted value is never scanned again, and a
// placeholder the map does not name stays as written.
QString fillTemplate(const QString &text, const QList<std::pair<QString, QString>> &values);
// "2025-03" as the month header ("3/2025"); a key without "-" as it is, a month that is no
// number as sent.
QString formatMonthKey(const QString &monthKey);

enum class CashLedgerFilter { all, share, withdraw, adjust };
bool cashLedgerFilterMatches(CashLedgerFilter filter, const CashLedgerItem &item);

// The colours of the cash views by meaning; each theme gives them their shade.
enum class CashTone { green, red, orange, deepOrange, blue, grey, outline };
QColor cashToneColor(CashTone tone);

namespace cash_view {

struct Look {
    QString title;
    QString icon;
    CashTone tone = CashTone::grey;
};

// What this month's withdrawal plan says: title, subtitle and colour.
struct PlanDescription {
    QString title;
    QString subtitle;
    CashTone tone = CashTone::green;
};

Look settlementLook(const CashSettlementItem &item);
// "¥12.00", or "-¥25.00" for a refund adjustment whatever its sign.
QString settlementAmount(const CashSettlementItem &item);
QString settlementDescription(const CashSettlementItem &item);
QString ledgerTitle(const CashLedgerItem &item);
QString ledgerAmount(const CashLedgerItem &item);
QString ledgerDescription(const CashLedgerItem &item, const QString &languageCode);
// The first seven characters of the time ("2025-03"), or all of it when shorter.
QString ledgerMonthKey(const CashLedgerItem &item);
PlanDescription describePlan(const CashWithdrawPlan &plan);
QString statusLabel(CashWithdrawStatus status);
CashTone statusTone(CashWithdrawStatus status);
// The earlier requests: this month's one is shown in the status section instead.
QList<CashWithdrawRequest> shownHistory(const QList<CashWithdrawRequest> &requests,
                                        const std::optional<CashWithdrawRequest> &currentMonthRequest);

} // namespace cash_view

// A withdrawal's status as a small tinted pill.
class CashStatusChip : public QLabel {
    Q_OBJECT
public:
    explicit CashStatusChip(CashWithdrawStatus status, QWidget *parent = nullptr);
    CashWithdrawStatus status() const { return _status; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CashWithdrawStatus _status;
};

// The balance with the withdraw button (disabled without an action) and the totals.
class CashOverviewSection : public SharedFeatureSectionCard {
    Q_OBJECT
public:
    CashOverviewSection(const CashSummary &summary, std::function<void()> onWithdraw, QWidget *parent = nullptr);
};

// The lifetime share of each role; the page leaves it out when the list is empty.
class CashRoleSection : public SharedFeatureSectionCard {
    Q_OBJECT
public:
    explicit CashRoleSection(const CashSummary &summary, QWidget *parent = nullptr);
};

class CashSettlementSection : public SharedFeatureSectionCard {
    Q_OBJECT
public:
    CashSettlementSection(const QList<CashSettlementItem> &items, bool hasMore, bool loadingMore, bool truncated,
                          std::function<void()> onLoadMore, QWidget *parent = nullptr);
};

// The money movements loaded so far under a filter, in month groups; filtering never loads.
class CashLedgerSection : public SharedFeatureSectionCard {
    Q_OBJECT
public:
    CashLedgerSection(const QList<CashLedgerItem> &items, CashLedgerFilter filter,
                      std::function<void(CashLedgerFilter)> onFilterChanged, bool hasMore, bool loadingMore,
                      std::function<void()> onLoadMore, QWidget *parent = nullptr);
};

class CashWithdrawStatusSection : public SharedFeatureSectionCard {
    Q_OBJECT
public:
    CashWithdrawStatusSection(const CashSummary &summary, std::function<void()> onWithdraw, QWidget *parent = nullptr);
};

class CashWithdrawHistorySection : public SharedFeatureSectionCard {
    Q_OBJECT
public:
    CashWithdrawHistorySection(const QList<CashWithdrawRequest> &requests,
                               const std::optional<CashWithdrawRequest> &currentMonthRequest, QWidget *parent = nullptr);
};

} // namespace inkvale
