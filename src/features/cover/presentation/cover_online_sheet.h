#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "shared/data/photo_search_client.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;

namespace inkvale {

// Stores picture bytes on the caller's server: the bytes, a file name and a MIME type in; the
// stored picture's address out, or nothing (or a blank address) when it was not stored.
using CoverUploadCallback =
    std::function<QCoro::Task<std::optional<QString>>(QByteArray bytes, QString fileName, QString mimeType)>;

// The content of the online photo sheet: landscape photos of Unsplash or Pixabay in a grid;
// a tapped photo is downloaded (through the network image rules, and decoded, so only a real
// picture is handed on) and given to the upload callback. Only the newest search's answer is
// shown, whatever order answers come in; once the sheet is closed nothing more is reported.
class CoverOnlineSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr QLatin1StringView unsplash{"unsplash"};
    static constexpr QLatin1StringView pixabay{"pixabay"};

    CoverOnlineSheet(CoverUploadCallback onUpload, PhotoSearchConfig config, QWidget *parent = nullptr);
    ~CoverOnlineSheet() override;

    // A picture was stored at this address; the host closes the sheet with it.
    std::function<void(const QString &address)> onUploaded;

    const QString &provider() const { return _provider; }
    const QList<SharedOnlinePicture> &items() const { return _items; }
    bool isLoading() const { return _loading; }
    const std::optional<QString> &errorText() const { return _error; }
    const std::optional<QString> &downloadingUrl() const { return _downloadingUrl; }
    // What the body shows: "loading", "error", "empty" or "grid".
    QString bodyState() const;
    QLineEdit *searchField() const { return _searchField; }
    QToolButton *searchButton() const { return _searchButton; }
    QToolButton *sourceButton() const { return _sourceButton; }
    QList<QWidget *> tiles() const { return _tiles; }
    PhotoSearchClient *client() const { return _client; }

    // The source menu's choice: another provider empties the grid and loads without a query.
    void chooseProvider(const QString &provider);

protected:
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Lifetime {
        bool alive = true;
    };

    void _stop();
    void _load(const QString &query);
    void _tap(const SharedOnlinePicture &picture);
    void _refresh();
    void _rebuildGrid();
    void _retranslate();

    static UiTask<> _runLoad(QPointer<CoverOnlineSheet> self, std::shared_ptr<Lifetime> lifetime,
                                  quint64 generation, PhotoSearchProvider provider, QString query);
    static UiTask<> _runDownload(QPointer<CoverOnlineSheet> self, std::shared_ptr<Lifetime> lifetime,
                                      SharedOnlinePicture picture, QString fileName);

    CoverUploadCallback _onUpload;
    std::shared_ptr<Lifetime> _lifetime = std::make_shared<Lifetime>();
    PhotoSearchClient *_client;

    QString _provider = unsplash;
    QList<SharedOnlinePicture> _items;
    bool _loading = true;
    std::optional<QString> _error;
    std::optional<QString> _downloadingUrl;
    AppGeneration _loadGeneration;

    QLabel *_heading;
    QLabel *_hint;
    QLineEdit *_searchField;
    QToolButton *_searchButton;
    QToolButton *_sourceButton;
    QStackedWidget *_body;
    QLabel *_errorLabel;
    QLabel *_emptyLabel;
    QWidget *_grid;
    QList<QWidget *> _tiles;
};

// Opens the online photo sheet; the stored picture's address, or nothing when the user left.
// The photo services are those of the installation unless a configuration is given.
QCoro::Task<std::optional<QString>> showCoverOnlineSheet(QWidget *context, CoverUploadCallback onUpload,
                                                         std::optional<PhotoSearchConfig> photoSearch = std::nullopt);

} // namespace inkvale
