#pragma once

#include "app/platform/ui_task.h"
#include "shared/data/photo_search_client.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace inkvale {

class SharedText;
struct CoverLegacyCatalogItem;

struct SharedImagePickerConfig {
    // Called once per choice: presets with their asset path alone, photos with the stored
    // path, the credit and the credit address.
    std::function<void(const QString &path, const std::optional<QString> &credit, const std::optional<QString> &creditUrl)>
        onSelected;
    // Stores downloaded bytes for the caller: where they were stored, or nothing.
    std::function<QCoro::Task<std::optional<QString>>(QByteArray bytes, QString mimeType)> persistImageBytes;
    // "preset", "unsplash" or "pixabay".
    QString initialFilter = QStringLiteral("preset");
    // The photo services' settings; those of the installation when not given.
    std::optional<PhotoSearchConfig> photoSearch;
};

// The content of a sheet in which the author picks a picture for a cover layer: the preset
// pictures of the cover catalogue, or photo search on the two photo services with download.
// The sheet does not close itself and shows the credit of the photo last applied. Search
// answers are tied to the search that asked (a later search or a change of source drops the
// earlier answer); a newer tap on a photo supersedes the download of the previous one; once
// the sheet is closed or hidden (its host sheet closing), downloads stop and nothing more is
// reported.
class SharedImagePickerSheet : public QWidget {
    Q_OBJECT
public:
    static QString defaultQuery() { return QStringLiteral("封面 背景"); }
    static constexpr int contentHeight = 420;

    explicit SharedImagePickerSheet(SharedImagePickerConfig config, QWidget *parent = nullptr);
    ~SharedImagePickerSheet() override;

    // What the sheet holds, for the screens that host it and for tests.
    const QString &filter() const { return _filter; }
    const QList<SharedOnlinePicture> &results() const { return _results; }
    int page() const { return _page; }
    bool hasMore() const { return _hasMore; }
    bool isLoading() const { return _loading; }
    const std::optional<QString> &errorText() const { return _errorText; }
    const QString &lastQuery() const { return _lastQuery; }
    const std::optional<QString> &downloadingUrl() const { return _downloadingUrl; }
    const std::optional<QString> &appliedCredit() const { return _appliedCredit; }
    PhotoSearchClient *client() const { return _client; }

    QToolButton *sourceButton(const QString &filter) const;
    QLineEdit *searchField() const { return _searchField; }
    QToolButton *searchButton() const { return _searchButton; }
    QScrollArea *onlineScroll() const { return _onlineScroll; }
    // The photo cells in result order, and the preset cells in catalogue order (first left out).
    QList<QWidget *> photoCells() const { return _photoCells; }
    QList<QWidget *> presetCells() const { return _presetCells; }
    // What the online body shows: "loading", "error", "grid" or "empty".
    QString onlineBodyState() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Lifetime {
        bool alive = true;
    };

    // Stops downloads and searches and reports nothing more.
    void _stop();
    void _setFilter(const QString &filter);
    void _doSearch(bool loadMore = false);
    void _downloadAndApply(const SharedOnlinePicture &picture);
    void _onScroll(int value);
    void _refresh();
    void _rebuildPhotoGrid();
    void _layoutPhotoGrid();
    void _showPresets(const QList<CoverLegacyCatalogItem> &items);
    void _showPresetFailure(const QString &error);

    static UiTask<> _runSearch(QPointer<SharedImagePickerSheet> self, std::shared_ptr<Lifetime> lifetime,
                                    quint64 generation, QString filter, QString query, int page);
    static UiTask<> _runDownload(QPointer<SharedImagePickerSheet> self, std::shared_ptr<Lifetime> lifetime,
                                      quint64 generation, SharedOnlinePicture picture);
    static UiTask<> _loadPresets(QPointer<SharedImagePickerSheet> self, std::shared_ptr<Lifetime> lifetime);

    SharedImagePickerConfig _config;
    std::shared_ptr<Lifetime> _lifetime = std::make_shared<Lifetime>();
    PhotoSearchClient *_client;

    QString _filter;
    QString _lastQuery = defaultQuery();
    QList<SharedOnlinePicture> _results;
    bool _loading = false;
    std::optional<QString> _errorText;
    int _page = 1;
    bool _hasMore = false;
    std::optional<QString> _downloadingUrl;
    std::optional<QString> _appliedCredit;
    quint64 _searchGeneration = 0;
    quint64 _downloadGeneration = 0;
    bool _started = false;

    QButtonGroup *_sources;
    SharedText *_credit;
    QWidget *_searchRow;
    QLineEdit *_searchField;
    QToolButton *_searchButton;
    QStackedWidget *_bodies;
    QWidget *_presetPage;
    QStackedWidget *_onlineStates;
    QLabel *_onlineError;
    QScrollArea *_onlineScroll;
    QWidget *_photoGrid;
    QWidget *_moreCell = nullptr;
    QList<QWidget *> _photoCells;
    QList<QWidget *> _presetCells;
};

// Opens the picker as the content of a sheet with the caller's title; closing the sheet
// closes the picker.
QCoro::Task<> showSharedImagePickerSheet(QWidget *context, QString title, SharedImagePickerConfig config);

} // namespace inkvale
