#pragma once

#include "app/platform/ui_task.h"
#include "features/community/domain/community_category.h"
#include "features/cover/application/work_cover_draft_facade.h"
#include "features/story/domain/plumet_types.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/domain/chapter_numbering.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class AppServiceRegistry;

class AppFilePicker;
class LibraryOpenWorkCloser;
class CommunityCategoryCatalog;
class CommunityCategoryRepository;
class LibraryImportProgressOverlay;
class LibraryNewWorkChoiceTile;
struct ImportedBook;

// The form that creates a work of a genre or edits an existing work's metadata, and that
// turns a whole TXT or EPUB book into a new work. Shown by the routes "library-new-work" and
// "library-edit-work", and embedded in the desktop dialogs, which pass `onCompleted`.
class LibraryNewWorkPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<StoryWorkspaceRepository> repository;
        // None until the community module registers one: the built-in category keys then.
        std::shared_ptr<CommunityCategoryRepository> categories;
        // The shared catalogue when none is given.
        std::shared_ptr<CommunityCategoryCatalog> catalog;
        std::shared_ptr<WorkCoverDraftFacade> covers;
        std::shared_ptr<AppFilePicker> filePicker;
        // Closes a replaced work where it is open before it is deleted; none: nothing to close.
        std::shared_ptr<LibraryOpenWorkCloser> closer;

        // The page's services from the registry; the optional ones as far as they are there.
        static Services fromRegistry(AppServiceRegistry &registry);
    };

    struct ImportProgressState {
        QString message;
        std::optional<int> current;
        std::optional<int> total;

        bool operator==(const ImportProgressState &) const = default;
    };

    static constexpr QLatin1StringView estimatedWordRanges[] = {
        QLatin1StringView("lt-200k"),    QLatin1StringView("200k-400k"),   QLatin1StringView("400k-600k"),
        QLatin1StringView("600k-800k"),  QLatin1StringView("800k-1000k"), QLatin1StringView("1000k-2000k"),
        QLatin1StringView("gte-2000k")};
    static constexpr int wordsPerChapterChoices[] = {1500, 2000, 2500, 3000, 4000, 5000, 6000};
    static constexpr int typePickerWidth = 400;
    // Covers above this many pixels a side are not kept.
    static constexpr int maxCoverSide = 8000;
    static constexpr int coverThumbnailWidth = 360;

    // Without a genre (the edit route opened without one) the work's stored genre is used
    // once it has loaded; until then nothing can be confirmed.
    LibraryNewWorkPage(Services services, std::optional<PlumetGenre> genre, std::optional<QString> workId = std::nullopt,
                       std::function<void(const QString &)> onCompleted = {}, bool embedded = false,
                       QWidget *parent = nullptr);
    ~LibraryNewWorkPage() override;

    // The height of the popover's list for that many options on a screen that high.
    static int pickerListHeight(int optionCount, int screenHeight);
    // The text after the last "." of the name (the whole name without one); else, for an
    // empty name, of the path when it holds a dot; trimmed and lower-cased.
    static QString importExtension(const QString &fileName, const QString &path);

    std::optional<PlumetGenre> genre() const { return _genre; }
    bool isBusy() const { return _busy; }
    bool typesLoading() const { return _typesLoading; }
    bool canCreate() const { return _canCreate(); }
    const QList<CommunityCategoryOption> &typeOptions() const { return _typeOptions; }
    std::optional<QString> typeTag() const { return _typeTag; }
    std::optional<QString> estimatedWords() const { return _estimatedWords; }
    int wordsPerChapter() const { return _wordsPerChapter; }
    bool autoChapterNumbering() const { return _autoChapterNumbering; }
    ChapterNumberStyle chapterNumberStyle() const { return _chapterNumberStyle; }
    const std::optional<ImportProgressState> &importProgress() const { return _importProgress; }
    LibraryImportProgressOverlay *importOverlay() const { return _overlay; }

    // The confirm action: _create without a work id, _update with one, only when allowed.
    UiTask<> submit();
    // The whole book import, from the file dialog to the new work.
    UiTask<> importFromFile();
    // Runs when both the type options and the edited work (if any) are in.
    QCoro::Task<> whenLoaded();

signals:
    // Every change of the import progress, the overlay shown exactly while it is set.
    void importProgressChanged();
    // After an update as a route: the page closes with the result true.
    void closedWithResult(bool saved);
    void loaded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _buildUi();
    void _retranslate();
    void _applyGenre();
    void _refreshControls();
    bool _canCreate() const;
    bool _needsChapters() const;
    bool _needsWords() const;
    WorkDraftMetadataUpdate _formSettings() const;
    void _setBusy(bool busy);
    void _setImportProgress(const QString &message, std::optional<int> current = std::nullopt,
                            std::optional<int> total = std::nullopt);
    void _clearImportState();
    void _showMessage(const QString &text);
    void _close();
    void _markLoaded();
    void _rebuildTypeOptions();

    UiTask<> _loadTypeOptions();
    UiTask<> _loadForEdit();
    UiTask<> _create();
    UiTask<> _update();
    QCoro::Task<std::optional<QVariant>> _showSettingPicker(LibraryNewWorkChoiceTile *tile, QVariantList options,
                                                            std::optional<QVariant> selected,
                                                            std::function<QString(const QVariant &)> labelOf);
    UiTask<> _pickFor(LibraryNewWorkChoiceTile *tile);

    // Cover regeneration, also used by the import. The error text when the cover could not be
    // rendered or stored (the work keeps its previous cover), else none.
    QCoro::Task<std::optional<QString>> _generateCover(QString workId, QString title,
                                                       bool useRandomImageTemplate = false);
    // None when the stored design cannot be read: that cover is then left as it is.
    QCoro::Task<std::optional<WorkCoverDraft>> _buildCoverDraftForTitle(QString workId, QString title,
                                                                        bool useRandomImageTemplate);
    QString _newCoverId(const QString &workId) const;
    QString _anonymousAuthor() const;

    // The import steps.
    QCoro::Task<ImportedBook> _parseBook(QString extension, QString path, std::optional<QByteArray> bytes);
    QCoro::Task<bool> _showOverwriteImportDialog(QString existingTitle);
    UiTask<> _saveEpubCover(QString workId, QString title, QByteArray bytes);

    Services _services;
    std::optional<PlumetGenre> _genre;
    std::optional<QString> _workId;
    std::function<void(const QString &)> _onCompleted;
    bool _embedded;

    std::optional<QString> _typeTag;
    std::optional<QString> _estimatedWords;
    int _wordsPerChapter = 2000;
    bool _autoChapterNumbering = false;
    ChapterNumberStyle _chapterNumberStyle = ChapterNumberStyle::chapterArabic;
    QList<CommunityCategoryOption> _typeOptions;
    QList<CommunityCategoryOption> _fetchedCategories;
    bool _typesLoading = true;
    bool _workLoading = false;
    bool _busy = false;
    bool _shownOnce = false;
    std::optional<ImportProgressState> _importProgress;

    QWidget *_topBar = nullptr;
    QLabel *_heading = nullptr;
    QToolButton *_back = nullptr;
    QToolButton *_closeButton = nullptr;
    QToolButton *_moreButton = nullptr;
    QWidget *_body = nullptr;
    QLineEdit *_title = nullptr;
    QWidget *_typeLoadingBox = nullptr;
    QLabel *_typeLoadingText = nullptr;
    LibraryNewWorkChoiceTile *_typeTile = nullptr;
    LibraryNewWorkChoiceTile *_rangeTile = nullptr;
    LibraryNewWorkChoiceTile *_chapterSizeTile = nullptr;
    QLabel *_chapterSizeHint = nullptr;
    QPlainTextEdit *_summary = nullptr;
    QWidget *_advanced = nullptr;
    QToolButton *_advancedToggle = nullptr;
    QWidget *_advancedBody = nullptr;
    QCheckBox *_autoNumbering = nullptr;
    QLabel *_autoNumberingHint = nullptr;
    LibraryNewWorkChoiceTile *_styleTile = nullptr;
    QWidget *_toolbar = nullptr;
    QPushButton *_importButton = nullptr;
    QPushButton *_confirm = nullptr;
    LibraryImportProgressOverlay *_overlay = nullptr;
};

} // namespace inkvale
