#pragma once

#include "app/platform/app_asset_bundle.h"
#include "shared/data/app_font_catalog.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

namespace detail {
// One load in flight, shared by every caller asking for the same font meanwhile.
class PendingFontLoad : public QObject {
    Q_OBJECT
public:
    bool done = false;
    std::optional<QString> family;
signals:
    void finished();
};
} // namespace detail

// Registers catalogue fonts with Qt the first time they are asked for. Each font file is
// read and registered at most once per run; a font that failed stays failed until the
// application restarts.
//
// Qt registers a font under the family name written inside the file ("Comic Neue"), not
// under the catalogue's family ("fernhillshouxietiyi") that the theme and the stored
// settings use. After registering, the catalogue family is therefore made a font
// substitution of the real family, so QFont("fernhillshouxietiyi") finds the loaded file.
class RuntimeFontLoader : public QObject {
    Q_OBJECT
public:
    // Registers font bytes and gives the family Qt registered them under.
    using Registrar = std::function<std::optional<QString>(const QByteArray &bytes)>;

    static constexpr QLatin1StringView defaultReadingFontId{"openkai"};

    explicit RuntimeFontLoader(AppFontCatalog *catalog = nullptr, std::shared_ptr<AppAssetBundle> bundle = nullptr,
                               Registrar registrar = {}, QObject *parent = nullptr);

    // The process-wide loader over the shared catalogue.
    static RuntimeFontLoader *instance();

    // The family of the font, loading it first when needed; nothing for the system font,
    // unknown ids and fonts that could not be loaded.
    QCoro::Task<std::optional<QString>> ensureFamily(std::optional<QString> fontId);
    // The family when already loaded; never loads.
    std::optional<QString> familyFor(const std::optional<QString> &fontId) const;

    // The default reading font "openkai" is declared with the application: it is a
    // substitution of the CJK serif that scripts/setup installs (fonts-noto-cjk), so it is
    // there from the start without shipping a 20 MB font file.
    static void declareDefaultReadingFont();
    // Qt's own registration from bytes.
    static std::optional<QString> registerWithFontDatabase(const QByteArray &bytes);

signals:
    // One event per font registered.
    void changed();

private:
    static QCoro::Task<> _load(QPointer<RuntimeFontLoader> self, QString id,
                               std::shared_ptr<detail::PendingFontLoad> pending);

    AppFontCatalog *_catalog;
    std::shared_ptr<AppAssetBundle> _bundle;
    Registrar _registrar;
    // Font id to family; an empty family marks a font that could not be loaded.
    QHash<QString, QString> _families;
    QHash<QString, std::shared_ptr<detail::PendingFontLoad>> _pending;
};

} // namespace inkvale
