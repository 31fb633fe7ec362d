#pragma once

#include "app/platform/ui_task.h"
#include "features/story/domain/plumet_types.h"
#include "features/story/domain/plumet_work.h"
#include "features/story/data/story_list_watch.h"
#include "shared/presentation/work_card_data.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QToolButton;
class QVBoxLayout;

namespace inkvale {

class LibraryEmptyState;
class LibraryOpenWorkCloser;
class LibraryWorkCover;
class SharedText;
class LibraryWorkCardView;
class StoryWorkspaceRepository;

enum class LibraryWorkListMode { active, archive, trash, staticList };
// The menu entries a list offers on each work.
enum class WorkListActions { none, active, archive, trash };
// One entry of a work's menu.
enum class LibraryWorkAction { archive, restore, moveToTrash, deletePermanently };

struct LibraryWorkListBodyConfig {
    LibraryWorkListMode mode = LibraryWorkListMode::active;
    std::shared_ptr<StoryWorkspaceRepository> repository;
    // Needed by `active` only.
    PlumetGenre genre = PlumetGenre::longNovel;
    // Called with the tapped work's id.
    std::function<void(const QString &workId)> onOpen;
    bool grid = false;
    // The works of `staticList`, in their order.
    QList<PlumetWork> fixedWorks;
    // Closes a work's editors before its status changes or it goes; none: nothing to close.
    std::shared_ptr<LibraryOpenWorkCloser> closer;
};

// The works of one library list: the genre's active works, the archive, the trash (each
// following the repository's watched list, newest change first) or a fixed list. It shows
// how many there are, then an empty state or the works as rows or as a two-column grid, each
// keyed "work-card-<id>", with a menu of the list's actions. It does not scroll: the page
// around it does. Every change goes through the repository; the list changes when the watched
// query emits again. A failed change leaves the list as stored and says so in a snack bar.
class LibraryWorkListBody : public QWidget {
    Q_OBJECT
public:
    explicit LibraryWorkListBody(LibraryWorkListBodyConfig config, QWidget *parent = nullptr);
    ~LibraryWorkListBody() override;

    LibraryWorkListMode mode() const { return _config.mode; }
    WorkListActions actionSet() const { return _actions; }
    // The grid flag in use; the static list never shows a grid.
    bool isGrid() const { return _grid; }
    void setGrid(bool grid);

    // The latest list; none before the first one arrives.
    const std::optional<QList<PlumetWork>> &works() const { return _works; }
    SharedText *countLine() const { return _count; }
    LibraryEmptyState *emptyState() const { return _empty; }
    // The rows or cells shown now; none while the empty state shows. Only the works in or
    // near the page's view have their row or cell built.
    LibraryWorkCardView *cardList() const;
    // The menu button of a work whose row or cell is built; none for the action set none.
    QToolButton *actionsButton(const QString &workId) const;
    // The entries of a list's menu, in order.
    static QList<LibraryWorkAction> _entriesFor(WorkListActions actions);
    static WorkListActions _actionSetFor(LibraryWorkListMode mode);
    // Thumbnail reads the covers shown now have made since they were built.
    int thumbnailReads() const;

    // Runs one entry of a work's menu, as choosing it does: delete-permanently asks first,
    // each entry first closes what shows the work, and a failure shows a snack bar.
    UiTask<> _runAction(LibraryWorkAction action, QString workId);

signals:
    // A new list is shown (also a change between list and grid).
    void contentChanged();
    // An entry's run has ended, whatever came of it.
    void actionFinished();

private:
    void _onWorks(const QList<PlumetWork> &works);
    void _rebuild();
    QWidget *_cover(const WorkCardData &card);
    QWidget *_metaTags(const WorkCardData &card);
    QWidget *_workActions(const WorkCardData &card, bool overCover);
    void _retranslate();
    QString _emptyText() const;

    LibraryWorkListBodyConfig _config;
    WorkListActions _actions;
    bool _grid = false;
    std::unique_ptr<StoryListWatch<PlumetWork>> _watch;
    std::optional<QList<PlumetWork>> _works;
    QHash<QString, PlumetWork> _byId;
    SharedText *_count = nullptr;
    LibraryEmptyState *_empty = nullptr;
    LibraryWorkCardView *_cards = nullptr;
    QVBoxLayout *_column = nullptr;
    // Covers outlive a rebuild, so a work's thumbnail is read once; the keeper holds them
    // between two lists and while their rows are not built.
    QWidget *_coverKeeper = nullptr;
    QHash<QString, QPointer<LibraryWorkCover>> _covers;
    QHash<QString, QPointer<QToolButton>> _menuButtons;
};

} // namespace inkvale
