#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/story/domain/story_character_profile.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class AppPreferences;
class CharacterAvatarRepository;
class LibraryCharacterPageFrame;
class StoryWorkspaceRepository;

enum class CharacterLibraryViewMode { grid, list };
enum class CharacterLibraryCreateAction { single, batch };

// The characters of one work by tier, as a grid of tiles or a list of rows, with adding,
// editing, previewing and deleting. Embedded in the desktop work frame it has no app bar and
// opens the create and edit pages in a dialog.
class LibraryCharacterLibraryPage : public QWidget {
    Q_OBJECT
public:
    static constexpr QLatin1StringView viewModeKey{"library_character_library_view_mode"};
    static constexpr QLatin1StringView noticeDismissedKey{"library_character_library_notice_dismissed_v1"};

    enum class LoadState { loading, loaded, notFound, failed };

    // Without preferences the application's store is used.
    LibraryCharacterLibraryPage(std::shared_ptr<StoryWorkspaceRepository> workspace, QString workId, bool embedded = false,
                                std::shared_ptr<CharacterAvatarRepository> avatars = nullptr,
                                std::shared_ptr<AppPreferences> preferences = nullptr, QWidget *parent = nullptr);

    // Tier (lead first), then more mentions first, then name by UTF-16 code units.
    static QList<StoryCharacterProfile> _sortProfiles(QList<StoryCharacterProfile> profiles);
    // Lead, secondary lead and supporting; temporary characters are not shown.
    static QMap<StoryCharacterRoleTier, QList<StoryCharacterProfile>>
    _groupProfiles(const QList<StoryCharacterProfile> &sorted);
    // The editor dialog's box for a window of that size.
    static QSize embeddedEditorSizeFor(const QSize &window);

    bool isEmbedded() const { return _embedded; }
    LoadState loadState() const { return _state; }
    CharacterLibraryViewMode viewMode() const { return _viewMode; }
    bool showsNotice() const { return _showNotice; }
    // The section titles shown, in order.
    QStringList sectionTitles() const { return _sectionTitles; }
    const QList<StoryCharacterProfile> &profiles() const { return _profiles; }

    QToolButton *viewToggle() const { return _viewToggle; }
    QToolButton *backButton() const { return _back; }
    QToolButton *refreshButton() const { return _refresh; }
    QPushButton *batchButton() const { return _batch; }
    QPushButton *singleButton() const { return _single; }

    UiTask<> _handleRefresh();
    void _toggleViewMode();
    void _dismissNotice();
    UiTask<> _handleCreateAction(CharacterLibraryCreateAction action);
    UiTask<> _openEditPage(StoryCharacterProfile profile);
    UiTask<> _openPreviewSheet(StoryCharacterProfile profile);
    UiTask<> _handleDeleteCharacter(StoryCharacterProfile profile);
    void _goBack();

signals:
    // A load finished (with characters, not found or failed).
    void loadFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Snapshot {
        bool workExists = false;
        QList<StoryCharacterProfile> profiles;
    };
    QCoro::Task<Snapshot> _loadSnapshot();
    QCoro::Task<std::optional<bool>> _showEmbeddedEditor(std::function<LibraryCharacterPageFrame *()> build);
    QCoro::Task<std::optional<bool>> _pushForResult(QString route, QHash<QString, QString> parameters);
    void _restoreViewMode();
    void _persistViewMode(CharacterLibraryViewMode mode);
    void _restoreNotice();
    void _rebuildBody();
    QWidget *_buildSections(const QMap<StoryCharacterRoleTier, QList<StoryCharacterProfile>> &groups);
    QWidget *_buildList(const QList<StoryCharacterProfile> &profiles);
    QToolButton *_buildCardMenu(const StoryCharacterProfile &profile);
    void _refreshToggle();
    // The bar's and buttons' texts and the body again, in the language and theme of the moment.
    void _retranslate();

    std::shared_ptr<StoryWorkspaceRepository> _workspace;
    QString _workId;
    bool _embedded;
    std::shared_ptr<CharacterAvatarRepository> _avatars;
    std::shared_ptr<AppPreferences> _preferences;

    CharacterLibraryViewMode _viewMode = CharacterLibraryViewMode::grid;
    bool _showNotice = false;
    bool _started = false;
    AppGeneration _loadGeneration;
    LoadState _state = LoadState::loading;
    QList<StoryCharacterProfile> _profiles;
    QStringList _sectionTitles;

    QToolButton *_back = nullptr;
    QLabel *_title = nullptr;
    QToolButton *_viewToggle = nullptr;
    QToolButton *_refresh = nullptr;
    QScrollArea *_scroll = nullptr;
    QPushButton *_batch = nullptr;
    QPushButton *_single = nullptr;
};

} // namespace inkvale
