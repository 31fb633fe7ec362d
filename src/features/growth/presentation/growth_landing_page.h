#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/growth/application/growth_providers.h"
#include "shared/presentation/shared_feature_scaffold.h"

#include <QList>
#include <QString>

#include <optional>

class QToolButton;

namespace inkvale {

using GrowthSummaryLoader = GrowthLoader<std::optional<GrowthSummary>>;
using GrowthLedgerLoader = GrowthLoader<std::optional<GrowthLedgerPage>>;
using GrowthRulesLoader = GrowthLoader<std::optional<QList<GrowthRule>>>;

// The signed-in author's level with its emblem, total XP and progress, the last seven days,
// the ways to earn XP and the XP history page by page. Everything is read through the growth
// repository in force; the page's loaders and paging state live as long as the page.
class GrowthLandingPage : public SharedFeatureScaffold {
    Q_OBJECT
public:
    explicit GrowthLandingPage(QWidget *parent = nullptr);
    ~GrowthLandingPage() override;

    GrowthSummaryLoader &summary() { return *_summary; }
    GrowthLedgerLoader &ledger() { return *_ledger; }
    GrowthRulesLoader &rules() { return *_rules; }

    // Drops the extra pages and fetches the three values again; ends when all three have.
    UiTask<> refresh();
    UiTask<> loadMore(QString cursor);

    const QList<GrowthLedgerEntry> &extraEntries() const { return _extraEntries; }
    bool isLoadingMore() const { return _loadingMore; }
    // The next page's cursor: the extra pages' once one was merged, else the first page's.
    std::optional<QString> cursorInForce() const;
    // The rows shown: the first page's items, then the extra entries.
    QList<GrowthLedgerEntry> historyRows() const;

    // The debugging line of the last failure shown (formatGrowthFailure); never logged or shown.
    const QString &failureTrace() const { return _failureTrace; }

    // "<short date> <time>" in local time, or the text as sent when it is no date-time.
    static QString formatOccurredAt(const QString &occurredAt);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _onSummaryChanged();
    void _render();
    QWidget *_body();
    QWidget *_heroCard(const GrowthSummary &summary);
    QWidget *_weeklyCard(const GrowthSummary &summary);
    QWidget *_sectionTitle(const QString &text, const QString &icon);
    QWidget *_buildRules();
    QWidget *_buildHistory();
    QWidget *_ruleRow(const GrowthRule &rule);
    QWidget *_ledgerRow(const GrowthLedgerEntry &entry);
    QWidget *_loadingCard(const QString &name);
    QWidget *_sectionMessage(const QString &name, const QString &text, std::function<void()> retry);
    QWidget *_emptyState(const QString &text, std::function<void()> retry);

    GrowthSummaryLoader *_summary = nullptr;
    GrowthLedgerLoader *_ledger = nullptr;
    GrowthRulesLoader *_rules = nullptr;
    std::optional<GrowthSummary> _lastSummary;
    QList<GrowthLedgerEntry> _extraEntries;
    std::optional<QString> _extraCursor;
    bool _moreLoaded = false;
    bool _loadingMore = false;
    std::optional<QString> _loadMoreFailure;
    // One per refresh: a further page asked under an older one is dropped.
    AppGeneration _pagingGeneration;
    QToolButton *_refreshAction = nullptr;
    QString _failureTrace;
};

} // namespace inkvale
