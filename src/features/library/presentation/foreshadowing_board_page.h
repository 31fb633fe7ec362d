#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/library/application/foreshadowing_board_loader.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class AppPreferences;
class ReaderLocalStateRepository;
class StoryRepository;

enum class ForeshadowingBoardFilter { all, unresolved, paidOff, abandoned };

// Pushes the board of the work ("library-foreshadowing") and ends when it closes.
QCoro::Task<> showForeshadowingBoardPage(QWidget *context, QString workId);

// Every foreshadowing thread of one work: where it was planted and paid off, its status and
// storyline, with an audit against the chapters and the last whole-book analysis. Threads are
// paid off, abandoned with a reason or reopened. Each load also imports the reader's
// underlines as threads. As a route it has an app bar; embedded (the desktop work frame's
// panel) it has none. A refresh button and F5 load it again in every state.
class ForeshadowingBoardPage : public QWidget {
    Q_OBJECT
public:
    static constexpr QLatin1StringView guideDismissedKey{"foreshadowing_board_guide_dismissed_v1"};
    enum class LoadState { loading, failed, loaded };

    // Without preferences the application's store is used.
    ForeshadowingBoardPage(std::shared_ptr<StoryRepository> repository, QString workId, bool embedded,
                           std::shared_ptr<AppPreferences> preferences = nullptr, QWidget *parent = nullptr);

    const QString &workId() const { return _workId; }
    bool isEmbedded() const { return _embedded; }
    LoadState loadState() const { return _state; }
    // The last finished load's data.
    const std::optional<ForeshadowingBoardData> &data() const { return _data; }
    ForeshadowingBoardFilter filter() const { return _filter; }
    QToolButton *refreshButton() const { return _refreshButton; }

    // Loads anew at once (the progress shows until it ends); a newer load's result wins.
    UiTask<> _refresh();
    void _setFilter(ForeshadowingBoardFilter filter);
    void _dismissGuide();
    UiTask<> _markPaidOff(ForeshadowingEntry entry);
    UiTask<> _abandon(ForeshadowingEntry entry);
    UiTask<> _reopen(ForeshadowingEntry entry);
    // "Chapter 3 Title · located" for the anchor; empty without one.
    static QString _anchorLabel(const ForeshadowingBoardData &data, const std::optional<ForeshadowingAnchor> &anchor);
    static bool _matchesFilter(ForeshadowingBoardFilter filter, const ForeshadowingEntry &entry);

signals:
    // A load finished, whether it loaded or failed.
    void loadFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _restoreGuideDismissed();
    void _rebuild();
    QWidget *_buildList(const ForeshadowingBoardData &data);
    QWidget *_buildAudit(const QList<ForeshadowingAuditItem> &items);
    QWidget *_buildFilter(const QList<ForeshadowingEntry> &entries);
    QWidget *_buildCard(const ForeshadowingBoardData &data, const ForeshadowingEntry &entry);
    UiTask<bool> _save(ForeshadowingEntry entry, QString action);
    void _showFailure(const QString &action, std::exception_ptr error);
    void _goBack();

    std::shared_ptr<StoryRepository> _repository;
    std::shared_ptr<ReaderLocalStateRepository> _readerState;
    std::shared_ptr<AppPreferences> _preferences;
    QString _workId;
    bool _embedded;
    bool _started = false;
    bool _guideDismissed = false;
    ForeshadowingBoardFilter _filter = ForeshadowingBoardFilter::all;
    LoadState _state = LoadState::loading;
    QString _failure;
    AppGeneration _generation;
    std::optional<ForeshadowingBoardData> _data;
    QToolButton *_refreshButton = nullptr;
    QScrollArea *_scroll = nullptr;
};

} // namespace inkvale
