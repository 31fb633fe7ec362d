#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/online_store/domain/online_store_work_item.h"

#include <QList>
#include <QWidget>

#include <memory>

class QStackedWidget;

namespace inkvale {

class InkvaleOnlineStoreRepository;
class SharedFeatureScaffold;

// The message for a refused store operation: the three codes the operators can act on, else
// the general failure with the code in parentheses.
QString communityStoreOperationFailureText(const QString &code);

// An academy's works in the online store as its operators run them: daily pick, pin, delist and
// relist. One operation at a time for the whole page; a change moves its tile in place.
class CommunityStoreOperationPage : public QWidget {
    Q_OBJECT
public:
    CommunityStoreOperationPage(QString communityId, std::shared_ptr<InkvaleOnlineStoreRepository> repository, QWidget *parent = nullptr);

    UiTask<> load();
    // The field "isDailyPick" or "isPinned".
    UiTask<> toggle(QString workId, QString field, bool value);
    UiTask<> changeStatus(QString workId, QString status);

    bool isLoading() const { return _loading; }
    bool isBusy() const { return _busy; }
    bool hasFailed() const { return _failed; }
    const QList<OnlineStoreWorkItem> &works() const { return _works; }

signals:
    void loadFinished();
    void operationFinished();

private:
    UiTask<> _run(QString workId, QString reason, bool setRecommended, bool setPinned, QString status, bool value);
    void _render();
    QWidget *_tile(const OnlineStoreWorkItem &work);

    QString _communityId;
    std::shared_ptr<InkvaleOnlineStoreRepository> _repository;
    AppGeneration _loads;
    QList<OnlineStoreWorkItem> _works;
    bool _loading = true;
    bool _failed = false;
    bool _busy = false;

    QStackedWidget *_stack = nullptr;
    SharedFeatureScaffold *_scaffold = nullptr;
};

} // namespace inkvale
