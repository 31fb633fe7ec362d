#pragma once

#include "data/database/story_blocks_table.h"
#include "shared/data/json_support.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include "app/platform/ui_task.h"

#include <qcoro/qcorotask.h>

#include <memory>

class QLabel;
class QVBoxLayout;

namespace inkvale {

class StoryWorkspaceRepository;

// The event blocks of a work, in display order, and the titles of its chapters by id.
struct LibraryEventFeed {
    QList<StoryBlock> events;
    QHash<QString, QString> chapterTitles;
};

// A stored payload as an object: blank, malformed, oversized or non-object text reads as empty.
Json libraryEventPayload(const QString &payloadText);
// The payload's "participantNames" as text: non-blank names joined by "、".
QString libraryEventParticipants(const Json &payload);

// One plot event: title and chapter, summary, participants, consequence and its origin.
class EventTile : public QFrame {
    Q_OBJECT
public:
    EventTile(const StoryBlock &event, const QString &chapterLabel, QWidget *parent = nullptr);

    // The texts shown, from top to bottom.
    QStringList lines() const;

private:
    QList<QLabel *> _labels;
};

// The plot events found by the analysis, read once; no actions.
class LibraryEventsPage : public QWidget {
    Q_OBJECT
public:
    enum class Shown { loading, failed, empty, list };

    LibraryEventsPage(std::shared_ptr<StoryWorkspaceRepository> repository, QString workId, QWidget *parent = nullptr);

    Shown shown() const { return _shown; }
    QList<EventTile *> tiles() const;
    // The failure's text while it shows.
    QString failureText() const;

signals:
    void settled();

private:
    static QCoro::Task<LibraryEventFeed> _load(std::shared_ptr<StoryWorkspaceRepository> repository, QString workId);
    UiTask<> _run();
    void _show(QWidget *content, Shown shown);
    QWidget *_emptyState();
    QWidget *_list(const LibraryEventFeed &feed);

    std::shared_ptr<StoryWorkspaceRepository> _repository;
    QString _workId;
    Shown _shown = Shown::loading;
    QVBoxLayout *_column;
    QWidget *_content = nullptr;
    QLabel *_failure = nullptr;
};

} // namespace inkvale
