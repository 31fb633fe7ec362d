/*
 * Keeps the last fetched category list in memory and lets callers that ask at the same time share
 * one request. ensureLoaded answers from the cache or joins the load in _inFlight, starting _fetch
 * when there is none; _fetch updates the cache, frees the slot and wakes the waiters. There is no
 * locking, so everything has to run on one thread.
 */
#include "features/community/data/community_category_catalog.h"

#include "app/platform/app_clock.h"
#include "app/platform/app_tasks.h"
#include "features/community/data/community_category_repository.h"

#include <qcoro/qcorosignal.h>

namespace inkvale {

CommunityCategoryCatalog::CommunityCategoryCatalog(std::shared_ptr<AppClock> clock) : _clock(std::move(clock)) {}

CommunityCategoryCatalog &CommunityCategoryCatalog::instance() {
    static CommunityCategoryCatalog catalog(AppClock::system());
    return catalog;
}

QCoro::Task<QList<CommunityCategoryOption>> CommunityCategoryCatalog::ensureLoaded(
    std::shared_ptr<CommunityCategoryRepository> repository) {
    // The limit is strict: a list 21,599,999 ms old is fresh, one of exactly 21,600,000 ms is not.
    const bool fresh = _loadedAtMs && _clock->nowMs() - *_loadedAtMs < freshForMs;
    // Copies: a returned lvalue would be moved out of the catalogue.
    if (fresh && !_options.isEmpty()) co_return QList<CommunityCategoryOption>(_options);
    std::shared_ptr<detail::CommunityCategoryLoad> load = _inFlight;
    if (!load) {
        load = std::make_shared<detail::CommunityCategoryLoad>();
        // Stored before _fetch starts, because a repository that answers without suspending runs
        // _fetch to its end at once, and the reset there must find this load in the slot.
        _inFlight = load;
        detachTask(_fetch(std::move(repository), load), QStringLiteral("platform"));
    }
    // A signal emitted before the wait began would be missed for good, hence the check of done.
    if (!load->done) co_await qCoro(load.get(), &detail::CommunityCategoryLoad::finished);
    co_return QList<CommunityCategoryOption>(load->options);
}

QCoro::Task<> CommunityCategoryCatalog::_fetch(std::shared_ptr<CommunityCategoryRepository> repository,
                                               std::shared_ptr<detail::CommunityCategoryLoad> load) {
    try {
        QList<CommunityCategoryOption> fetched = co_await repository->fetchCategories();
        _options = std::move(fetched);
        _loadedAtMs = _clock->nowMs();
    } catch (const std::exception &) {
        // The previous list stays, and the next call fetches again.
    }
    // After resetForTesting the slot may hold a newer load, which this one must not clear.
    if (_inFlight == load) _inFlight.reset();
    // Options and done are set before the signal, as waiters read the options when it resumes
    // them.
    load->options = _options;
    load->done = true;
    emit load->finished();
}

void CommunityCategoryCatalog::resetForTesting() {
    _options.clear();
    _loadedAtMs.reset();
    _inFlight.reset();
}

std::optional<QString> CommunityCategoryCatalog::titleFor(const QString &name, bool preferEnglish) const {
    for (const CommunityCategoryOption &option : _options) {
        if (option.name != name) continue;
        // A missing English title falls back to the plain title of the same option; later options
        // of that name are not tried.
        if (preferEnglish && option.titleEn) return *option.titleEn;
        return option.title;
    }
    return std::nullopt;
}

} // namespace inkvale
