#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class AppFontCatalog;
class RuntimeFontLoader;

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
// loader. One shared instance serves the whole application.
class CoverFontService : public QObject {
    Q_OBJECT
public:
    explicit CoverFontService(AppFontCatalog *catalog = nullptr, RuntimeFontLoader *loader = nullptr,
                              QObject *parent = nullptr);

    static std::shared_ptr<CoverFontService> shared();

    // Builds the list on the first call; later calls do nothing. A failed read leaves the
    // list empty and is tried again by the next call.
    QCoro::Task<> initialize();
    QList<CoverFontItem> fonts() const { return _fonts; }
    // The font a stored family text stands for: a system family gives the first system
    // font, otherwise the first font of that family.
    std::optional<CoverFontItem> getFontByCode(const QString &family) const;
    // The family to draw a font with, loading its file when needed; none for unknown ids,
    // system fonts and fonts that failed to load.
    QCoro::Task<std::optional<QString>> getOrLoadFontFamily(QString fontId);

private:
    CoverFontItem *_find(const QString &id);

    AppFontCatalog *_catalog;
    QPointer<RuntimeFontLoader> _loader;
    QList<CoverFontItem> _fonts;
    bool _initialized = false;
};

} // namespace inkvale
