#pragma once

#include "features/community/domain/community_category.h"

#include <QList>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class AppClock;
class CommunityCategoryRepository;

namespace detail {
// The fetch under way, shared by every caller that asks meanwhile.
class CommunityCategoryLoad : public QObject {
    Q_OBJECT
public:
    bool done = false;
    QList<CommunityCategoryOption> options;

signals:
    void finished();
};
} // namespace detail

// The process-wide cache of the community categories: the last list fetched with options,
// fresh for six hours, and one shared fetch at a time. Lookups never fail and never wait.
class CommunityCategoryCatalog {
public:
    static constexpr qint64 freshForMs = 6LL * 60 * 60 * 1000;

    explicit CommunityCategoryCatalog(std::shared_ptr<AppClock> clock);

    static CommunityCategoryCatalog &instance();

    // The cached options while fresh and not empty; else one shared fetch. A failed fetch
    // gives the cached list (possibly empty) and is tried again by the next call.
    QCoro::Task<QList<CommunityCategoryOption>> ensureLoaded(std::shared_ptr<CommunityCategoryRepository> repository);
    // The title of the first cached option of that exact name (its English title when asked
    // for and present); none when no option has that name.
    std::optional<QString> titleFor(const QString &name, bool preferEnglish) const;
    const QList<CommunityCategoryOption> &options() const { return _options; }
    // Tests start from an empty catalogue; a load still under way finishes for its callers only.
    void resetForTesting();

private:
    QCoro::Task<> _fetch(std::shared_ptr<CommunityCategoryRepository> repository,
                         std::shared_ptr<detail::CommunityCategoryLoad> load);

    std::shared_ptr<AppClock> _clock;
    QList<CommunityCategoryOption> _options;
    std::optional<qint64> _loadedAtMs;
    std::shared_ptr<detail::CommunityCategoryLoad> _inFlight;
};

} // namespace inkvale
