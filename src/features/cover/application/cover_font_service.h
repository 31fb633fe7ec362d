#pragma once

#include "shared/data/runtime_font_loader.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class AppFontCatalog;

enum class CoverFontSource { builtIn, other };
enum class CoverFontLoadState { idle, loading, loaded, failed };

// One catalogue font as the cover designer and the editor's font strip offer it.
struct CoverFontItem {
    QString id;
    // The resolved family, else the id.
    QString family;
    QString name;
    QString englishName;
    CoverFontSource source = CoverFontSource::builtIn;
    std::optional<QString> assetPath;
    std::optional<QString> previewSvg;
    std::optional<QString> previewSvgZh;
    std::optional<QString> previewSvgEn;
    bool isSystem = false;
    // System fonts and fonts with an asset.
    bool cached = false;
    CoverFontLoadState loadState = CoverFontLoadState::idle;
    // The family Qt registered the file under, once loaded.
    std::optional<QString> loadedFamily;

    bool operator==(const CoverFontItem &) const = default;
};

// The catalogue fonts, read once, and their loading on demand through the runtime font
// loader. One shared instance serves the whole application. Concurrent requests for one font
// share one load; a state change replaces the item and fires fontsChanged() once.
class CoverFontService : public QObject {
    Q_OBJECT
public:
    explicit CoverFontService(AppFontCatalog *catalog = nullptr, RuntimeFontLoader *loader = nullptr,
                              QObject *parent = nullptr);
    ~CoverFontService() override;

    static std::shared_ptr<CoverFontService> shared();

    // Builds the list on the first call; later calls do nothing. A failed read leaves the
    // list empty and is tried again by the next call.
    QCoro::Task<> initialize();
    QList<CoverFontItem> fonts() const { return _fonts; }
    // The font of an id, through the catalogue's aliases; none before initialize.
    std::optional<CoverFontItem> getFont(const QString &fontId) const;
    // The font a stored family text stands for: a system family gives the first system
    // font, otherwise the first font of that family.
    std::optional<CoverFontItem> getFontByCode(const QString &family) const;
    // The family to draw a font with, loading its file once when needed; none for unknown
    // ids, system fonts and fonts that failed to load.
    QCoro::Task<std::optional<QString>> getOrLoadFontFamily(QString fontId);
    QCoro::Task<std::optional<QString>> getOrLoadFontFamilyByCode(QString code);

    // Replaces the item of that id with the new state (and, where given, family and cache
    // flag), then fires fontsChanged() once; an unknown id changes nothing.
    void _updateFontState(const QString &fontId, CoverFontLoadState state,
                          const std::optional<QString> &loadedFamily = std::nullopt,
                          std::optional<bool> cached = std::nullopt);

signals:
    void fontsChanged();

private:
    static QCoro::Task<> _load(QPointer<CoverFontService> self, QPointer<RuntimeFontLoader> loader, QString id,
                               std::shared_ptr<detail::PendingFontLoad> pending);

    AppFontCatalog *_catalog;
    QPointer<RuntimeFontLoader> _loader;
    QList<CoverFontItem> _fonts;
    bool _initialized = false;
    // Loads in flight by font id; each is shared by every caller asking meanwhile.
    QHash<QString, std::shared_ptr<detail::PendingFontLoad>> _pending;
};

} // namespace inkvale
