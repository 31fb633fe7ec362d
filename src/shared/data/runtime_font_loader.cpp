/*
 * Turns font ids into family names Qt can use, loading catalogue fonts on demand. ensureFamily
 * answers from the table of results, joins a load in flight or starts _load, which registers the
 * font, stores the outcome and then wakes the waiters. familyFor reads the same table without
 * starting a load. No lock guards the two tables, so calls must stay on one thread.
 */
#include "shared/data/runtime_font_loader.h"

#include "app/platform/app_tasks.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPointer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace inkvale {

// A null bundle stays null here and becomes the shared one at load time, while the catalogue and
// the registrar get their defaults at once.
RuntimeFontLoader::RuntimeFontLoader(AppFontCatalog *catalog, std::shared_ptr<AppAssetBundle> bundle,
                                     Registrar registrar, QObject *parent)
    : QObject(parent), _catalog(catalog ? catalog : &AppFontCatalog::instance()), _bundle(std::move(bundle)),
      _registrar(registrar ? std::move(registrar) : Registrar(&RuntimeFontLoader::registerWithFontDatabase)) {}

RuntimeFontLoader *RuntimeFontLoader::instance() {
    // The application object owns the loader. QPointer turns null when it is destroyed, so a
    // dangling pointer is not returned.
    static QPointer<RuntimeFontLoader> loader;
    if (!loader) {
        loader = new RuntimeFontLoader(nullptr, nullptr, {}, QCoreApplication::instance());
    }
    return loader;
}

void RuntimeFontLoader::declareDefaultReadingFont() {
    static const bool declared = [] {
        QFont::insertSubstitutions(defaultReadingFontId,
                                   {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Serif CJK"),
                                    QStringLiteral("Noto Sans CJK SC")});
        return true;
    }();
    Q_UNUSED(declared);
}

std::optional<QString> RuntimeFontLoader::registerWithFontDatabase(const QByteArray &bytes) {
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    if (id < 0) {
        return std::nullopt;
    }
    // A font file can hold several families; only the first one is used.
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        return std::nullopt;
    }
    return families.front();
}

std::optional<QString> RuntimeFontLoader::familyFor(const std::optional<QString> &fontId) const {
    const auto id = AppFontCatalog::normalizeFontId(fontId);
    if (!id) {
        return std::nullopt;
    }
    if (*id == defaultReadingFontId) {
        return defaultReadingFontId;
    }
    // An id not loaded yet and a failed one both read as empty here, so both give nothing.
    const QString family = _families.value(*id);
    return family.isEmpty() ? std::nullopt : std::optional<QString>(family);
}

QCoro::Task<std::optional<QString>> RuntimeFontLoader::ensureFamily(std::optional<QString> fontId) {
    const auto id = AppFontCatalog::normalizeFontId(fontId);
    if (!id) {
        co_return std::nullopt;
    }
    if (*id == defaultReadingFontId) {
        co_return defaultReadingFontId;
    }
    // A failed font has an entry too, so it is answered with nothing here instead of being loaded
    // again.
    if (_families.contains(*id)) {
        co_return familyFor(id);
    }
    auto pending = _pending.value(*id);
    if (!pending) {
        pending = std::make_shared<detail::PendingFontLoad>();
        // Insert before starting: a QCoro task runs at once up to its first suspension, so _load
        // may already remove this entry before the call returns.
        _pending.insert(*id, pending);
        detachTask(_load(QPointer<RuntimeFontLoader>(this), *id, pending), QStringLiteral("platform"));
    }
    // Waiting after the load has finished would never end, because the signal has already been
    // sent.
    if (!pending->done) {
        co_await qCoro(pending.get(), &detail::PendingFontLoad::finished);
    }
    // QCoro moves from the expression of co_return: hand it a copy, never the shared value.
    std::optional<QString> family = pending->family;
    co_return family;
}

// Static with a guarded pointer, because the loader can be destroyed while this coroutine is
// suspended.
QCoro::Task<> RuntimeFontLoader::_load(QPointer<RuntimeFontLoader> self, QString id,
                                       std::shared_ptr<detail::PendingFontLoad> pending) {
    std::optional<QString> family;
    try {
        const QList<AppFontCatalogEntry> entries = co_await self->_catalog->load();
        if (!self) {
            co_return;
        }
        const AppFontCatalogEntry *entry = nullptr;
        for (const auto &candidate : entries) {
            if (candidate.id == id) {
                entry = &candidate;
                break;
            }
        }
        const auto catalogFamily = entry ? entry->resolvedFamily() : std::nullopt;
        if (entry && !entry->asset.isEmpty() && catalogFamily) {
            const auto bundle = self->_bundle ? self->_bundle : AppAssetBundle::shared();
            const QByteArray bytes = bundle->load(entry->asset);
            const auto registered = self->_registrar(bytes);
            if (registered) {
                if (*registered != *catalogFamily) {
                    QFont::insertSubstitution(*catalogFamily, *registered);
                }
                family = catalogFamily;
            }
        }
    } catch (...) {
        // A font that cannot be loaded is remembered as such for the run; not reported.
        family.reset();
    }
    if (!self) {
        co_return;
    }
    // The table and the pending result are filled before either signal, so slots and resumed
    // waiters see the final state. The local shared pointer keeps the sender alive after its
    // removal from the table.
    self->_families.insert(id, family.value_or(QString()));
    self->_pending.remove(id);
    pending->family = family;
    pending->done = true;
    if (family) {
        emit self->changed();
    }
    emit pending->finished();
}

} // namespace inkvale
