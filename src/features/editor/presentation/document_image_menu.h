#pragma once

#include "app/platform/ui_task.h"
#include "features/editor/domain/editor_state.h"
#include "shared/data/photo_search_config.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QGridLayout;
class QToolButton;

namespace inkvale {

class AppClipboardService;
class AppFilePicker;
class PhotoSearchClient;
class SharedProgressRing;

// What the image menus reach outside the editor.
struct DocumentImageServices {
    std::shared_ptr<AppClipboardService> clipboard;
    std::shared_ptr<AppFilePicker> filePicker;
    PhotoSearchConfig photoSearch;
};

// The actions an image block offers, shared by its hover bar and the image menu.
namespace DocumentImageActions {
// Puts a non-blank "url" on the clipboard as plain text, then shows `copied` next to `notice`
// while it is still there. False when there was nothing to copy.
QCoro::Task<bool> copyAddress(QPointer<EditorState> state, NodePath path, std::shared_ptr<AppClipboardService> clipboard,
                              QPointer<QWidget> notice);
// Picks a local picture, stores it through the image writer and points the block at it. A
// picture stored after `alive` went is removed again.
QCoro::Task<bool> replaceWithLocalImage(QPointer<EditorState> state, NodePath path,
                                        std::shared_ptr<AppFilePicker> picker, QPointer<QObject> alive);
// The picked picture stored through the image writer; none when nothing was picked.
QCoro::Task<std::optional<QString>> pickAndStoreLocalImage(std::shared_ptr<AppFilePicker> picker);
} // namespace DocumentImageActions

enum class DocumentImageSource { local, url, unsplash };

// One search hit of the image menu.
struct DocumentOnlineImage {
    QString fullUrl;
    QString thumbnailUrl;
    QString name;

    bool operator==(const DocumentOnlineImage &) const = default;
};

// One result of the search grid: the thumbnail cropped to fill, the photographer's name
// along the bottom, a small progress ring while its photo is being inserted.
class DocumentOnlineImageTile : public QAbstractButton {
    Q_OBJECT
public:
    DocumentOnlineImageTile(const DocumentOnlineImage &image, QWidget *parent = nullptr);
    const DocumentOnlineImage &image() const { return _image; }
    void setInserting(bool inserting);
    bool isInserting() const { return _inserting; }
    QSize sizeHint() const override { return {104, 122}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static UiTask<> _load(QPointer<DocumentOnlineImageTile> self, QString address);

    DocumentOnlineImage _image;
    QImage _picture;
    bool _failed = false;
    bool _inserting = false;
    SharedProgressRing *_ring = nullptr;
};

// The image menu of the touch toolbar: inserts a picture from a local file, a web address or
// a photo search at the menu's selection; with the selection on an image block it shows that
// block's actions instead. Work still running when the menu closes changes nothing and leaves
// no file behind.
class DocumentImageMenu : public QWidget {
    Q_OBJECT
public:
    DocumentImageMenu(EditorState *state, const TextSelection &selection, DocumentImageServices services,
                      QWidget *parent = nullptr);
    ~DocumentImageMenu() override;

    DocumentImageSource source() const { return _source; }
    void setSource(DocumentImageSource source);
    const QList<DocumentOnlineImage> &results() const { return _results; }
    bool isLoading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<QString> &insertingAddress() const { return _insertingAddress; }
    // The selection starts on an image block: the menu shows its actions.
    bool showsImageActions() const { return _imagePath.has_value(); }
    QLineEdit *addressField() const { return _addressField; }
    QLineEdit *searchField() const { return _searchField; }

    // The toolbar closed the menu: whatever is still running inserts nothing.
    void closeMenu();

    UiTask<> pickLocal();
    UiTask<> submitAddress();
    UiTask<> search();
    UiTask<> insertPhoto(DocumentOnlineImage image);

signals:
    void stateChanged();

private:
    bool _isOpen() const { return !_closed; }
    void _buildSources();
    void _buildImageActions();
    void _render();
    void _renderResults();

    QPointer<EditorState> _state;
    TextSelection _selection;
    DocumentImageServices _services;
    PhotoSearchClient *_photos = nullptr;
    std::optional<NodePath> _imagePath;
    bool _closed = false;

    DocumentImageSource _source = DocumentImageSource::local;
    QList<DocumentOnlineImage> _results;
    bool _loading = false;
    std::optional<QString> _error;
    std::optional<QString> _insertingAddress;

    QList<QToolButton *> _segments;
    QStackedWidget *_bodies = nullptr;
    QLineEdit *_addressField = nullptr;
    QLabel *_addressError = nullptr;
    QLineEdit *_searchField = nullptr;
    QStackedWidget *_resultsArea = nullptr;
    QLabel *_resultsError = nullptr;
    QWidget *_grid = nullptr;
    QList<DocumentOnlineImageTile *> _tiles;
};

} // namespace inkvale
