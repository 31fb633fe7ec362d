#pragma once

#include "data/database/database_watch.h"
#include "shared/domain/app_exception.h"

#include <QList>
#include <QObject>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

// Wakes a coroutine that waits for a watch's first list or its failure.
class StoryListLatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void fire() { emit fired(); }
signals:
    void fired();
};

// A watched query of the story repository, delivering mapped records: the current list
// once the first run has finished and a new list after every committed write to a table it
// reads. Connect before returning to the event loop; destroying the watch ends it.
template <typename Record>
class StoryListWatch {
public:
    using Mapper = std::function<QList<Record>(const SqlRows &)>;

    StoryListWatch(std::unique_ptr<DatabaseWatch> source, Mapper mapper)
        : _source(std::move(source)), _mapper(std::move(mapper)) {}

    // Calls `receiver` with each list until the watch or `context` is destroyed. A list that
    // cannot be mapped (a damaged row) is reported through `failed` of the source instead.
    QMetaObject::Connection onChanged(QObject *context, std::function<void(const QList<Record> &)> receiver) {
        DatabaseWatch *source = _source.get();
        return QObject::connect(source, &DatabaseWatch::rowsChanged, context,
                                [source, mapper = _mapper, receiver = std::move(receiver)](const SqlRows &rows) {
                                    QList<Record> records;
                                    try {
                                        records = mapper(rows);
                                    } catch (const std::exception &error) {
                                        emit source->failed(describeException(error));
                                        return;
                                    }
                                    receiver(records);
                                });
    }

    // The last list, once the first run has finished.
    std::optional<QList<Record>> current() const {
        if (!_source->rows()) return std::nullopt;
        return _mapper(*_source->rows());
    }

    DatabaseWatch &source() const { return *_source; }

    // The first list; a failed first run fails.
    QCoro::Task<QList<Record>> first() {
        if (std::optional<QList<Record>> now = current()) co_return *now;
        StoryListLatch latch;
        bool failed = false;
        std::optional<QList<Record>> list;
        onChanged(&latch, [&](const QList<Record> &records) {
            if (!list) list = records;
            latch.fire();
        });
        QObject::connect(_source.get(), &DatabaseWatch::failed, &latch, [&] {
            failed = true;
            latch.fire();
        });
        if (!list && !failed) co_await qCoro(&latch, &StoryListLatch::fired);
        if (!list) throw StateError(QStringLiteral("The works could not be read."));
        co_return *list;
    }

private:
    std::unique_ptr<DatabaseWatch> _source;
    Mapper _mapper;
};

} // namespace inkvale
