#pragma once

#include "shared/data/json_support.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inkvale {

// The author's last writing position in a work.
struct WritingSession {
    QString workId;
    QString chapterId;
    // Child indexes from the document root to the caret's block.
    QList<qint64> nodePath;
    qint64 cursorOffset = 0;
    // The first characters (at most 80 code units) of the caret's paragraph, to find it again
    // when the block at `nodePath` no longer holds it.
    QString paragraphAnchor;
    qint64 firstVisibleBlock = 0;
    // Scroll alignment of the first visible block, 0..1.
    double firstVisibleAlignment = 0.0;
    // Milliseconds since the epoch.
    qint64 updatedAt = 0;

    // Tolerant: anything but a valid version-1 session is none; out-of-range numbers are
    // brought into range.
    static std::optional<WritingSession> decode(const std::optional<QString> &text);
    Json toJson() const;

    // The session's chapter when it is still among the ids, else the last chapter.
    static std::optional<QString> preferredChapter(const QStringList &chapterIds,
                                                   const std::optional<WritingSession> &session);

    bool operator==(const WritingSession &) const = default;
};

namespace detail {
// Completion of one queued preference write; the next write of the work waits for it.
class WritingSessionWriteGate : public QObject {
    Q_OBJECT
public:
    bool isDone() const { return _done; }
    void finish() {
        _done = true;
        emit finished();
    }
signals:
    void finished();

private:
    bool _done = false;
};
} // namespace detail

// Keeps writing sessions in the preferences store under "library.writing_session.v1." and
// the URI-encoded work id. Reads are answered from the sessions written in this run first;
// writes of one work reach the store in call order, and a write superseded by a later one
// before its turn is skipped. Preference failures never reach the caller. UI thread only.
class WritingSessionStore {
public:
    static QCoro::Task<std::optional<WritingSession>> read(QString workId);
    // Ends when this session's preference write, or its skip, is done.
    static QCoro::Task<> write(WritingSession session);

    static QString key(const QString &workId);

    // Forgets the sessions and pending writes of this run.
    static void resetForTesting();
};

} // namespace inkvale
