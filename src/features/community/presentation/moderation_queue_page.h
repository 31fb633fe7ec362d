#pragma once

#include "app/platform/ui_task.h"
#include "features/community/domain/moderation_item.h"
#include "features/community/presentation/community_governance_views.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace inkvale {

class ModerationRepository;
class SharedFeatureScaffold;

// How a risk level is coloured; the comparison is exact ("HIGH" is neutral).
enum class ModerationRiskTone { danger, warning, calm, neutral };
ModerationRiskTone moderationRiskTone(const QString &riskLevel);
QColor moderationRiskColor(ModerationRiskTone tone);
// The card's second line: the source, " · ", the reason codes joined with ", ".
QString moderationItemDetailLine(const ModerationItem &item);

// The open moderation items of one academy, each approved or ignored. One decision per item
// is under way at a time.
class ModerationQueuePage : public QWidget {
    Q_OBJECT
public:
    ModerationQueuePage(QString communityId, std::shared_ptr<ModerationRepository> repository, QWidget *parent = nullptr);

    UiTask<> _load();
    UiTask<> _handleAction(ModerationItem item, QString action);

    bool isLoading() const { return _loading; }
    const QList<ModerationItem> &items() const { return _items; }
    const QSet<QString> &inFlight() const { return _decisions.inFlight(); }
    const std::optional<QString> &errorText() const { return _errorText; }

signals:
    void loadFinished();

private:
    void _render();

    QString _communityId;
    std::shared_ptr<ModerationRepository> _repository;
    QList<ModerationItem> _items;
    bool _loading = true;
    bool _loadedOnce = false;
    quint64 _loadGeneration = 0;
    std::optional<QString> _errorText;
    CommunityDecisionGuard _decisions;
    SharedFeatureScaffold *_scaffold = nullptr;
};

} // namespace inkvale
