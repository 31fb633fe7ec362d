#pragma once

#include "app/platform/ui_task.h"
#include "data/database/story_works_table.h"
#include "features/story/domain/plumet_types.h"
#include "features/story/domain/plumet_work.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace inkvale {

class LibraryPageFrame;
class ModelEssayImporter;
class SharedText;
class StoryWorkspaceRepository;

// The sample works that ship with the application, grouped by genre. Opening the page installs
// the preferred sample work or brings it up to date; a first install shows its progress, a page
// that already has sample works shows them at once and checks them quietly.
class LibraryModelEssayListPage : public QWidget {
    Q_OBJECT
public:
    enum class View { preparing, description, list, error };

    LibraryModelEssayListPage(std::shared_ptr<StoryWorkspaceRepository> repository,
                              std::shared_ptr<ModelEssayImporter> importer, QWidget *parent = nullptr);

    // A stored row as the lists show it.
    static PlumetWork workView(const StoryWork &row);
    // The views by genre (an unknown genre counts as a long novel), groups in the order of the
    // genres' storage names, each keeping the list's order.
    static QList<std::pair<PlumetGenre, QList<PlumetWork>>> groupByGenre(const QList<PlumetWork> &works);

    View view() const { return _view; }
    bool isLoading() const { return _loading; }
    double progress() const { return _progress; }
    // The line under the preparing title, in the current language.
    QString statusText() const;
    QString percentText() const;
    std::optional<QString> errorText() const { return _error; }
    const QList<StoryWork> &works() const { return _works; }
    // The genres of the list's groups, in order.
    QList<PlumetGenre> groupGenres() const { return _groupGenres; }
    QPushButton *retryButton() const { return _retry; }
    LibraryPageFrame *frame() const { return _frame; }
    // Loads finished since the page was built.
    int loadsFinished() const { return _loadsFinished; }

    // Lists, installs and lists again; a call while a load runs is ignored.
    UiTask<> load();

signals:
    void stateChanged();

private:
    UiTask<> _load();
    void _render();
    void _setStatus(QLatin1StringView key);
    void _buildList();
    void _retranslate();

    std::shared_ptr<StoryWorkspaceRepository> _repository;
    std::shared_ptr<ModelEssayImporter> _importer;
    LibraryPageFrame *_frame = nullptr;
    QStackedLayout *_stack = nullptr;
    QWidget *_preparingView = nullptr;
    SharedText *_preparingTitle = nullptr;
    SharedText *_statusLine = nullptr;
    QProgressBar *_bar = nullptr;
    SharedText *_percent = nullptr;
    SharedText *_description = nullptr;
    QScrollArea *_listScroll = nullptr;
    QWidget *_errorView = nullptr;
    SharedText *_errorTitle = nullptr;
    SharedText *_errorLine = nullptr;
    QPushButton *_retry = nullptr;

    QList<StoryWork> _works;
    QList<PlumetGenre> _groupGenres;
    View _view = View::preparing;
    bool _loading = true;
    bool _running = false;
    std::optional<QString> _error;
    // The status line as a message key and its values, shown in whatever language is current.
    QString _statusKey;
    QHash<QString, QString> _statusArgs;
    double _progress = 0;
    int _loadsFinished = 0;
};

} // namespace inkvale
