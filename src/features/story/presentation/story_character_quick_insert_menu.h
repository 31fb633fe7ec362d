#pragma once

#include "app/platform/ui_task.h"
#include "features/story/domain/story_character_profile.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace inkvale {

class StoryRepository;

// Mention counts by name, in the editor's order.
using StoryCharacterMentionCounts = QList<QPair<QString, qint64>>;

// One cell of the menu: the character and its badge text ("" for none).
struct StoryCharacterQuickInsertEntry {
    StoryCharacterProfile profile;
    QString badge;
};

// The chapter editor's character menu: the work's formal characters and the names the
// editor found mentioned without a character yet, most mentioned first; a tap hands the
// character to the toolbar, which inserts its name.
class StoryCharacterQuickInsertMenu : public QWidget {
    Q_OBJECT
public:
    StoryCharacterQuickInsertMenu(std::shared_ptr<StoryRepository> repository, QString workId, QString chapterId,
                                  std::function<void(const StoryCharacterProfile &)> onSelected,
                                  StoryCharacterMentionCounts mentionCounts, QWidget *parent = nullptr);

    enum class Shown { loading, empty, grid };
    Shown shown() const { return _shown; }
    const QList<StoryCharacterQuickInsertEntry> &entries() const { return _entries; }

    // The cells for these formal characters, in order (equal counts keep theirs).
    static QList<StoryCharacterQuickInsertEntry> buildEntries(const QList<StoryCharacterProfile> &formal,
                                                              const StoryCharacterMentionCounts &mentionCounts,
                                                              const QString &workId, const QString &chapterId);
    // "" below 1, the number up to 99, "99+" from 100.
    static QString badgeFor(qint64 count);

signals:
    void loaded();

private:
    UiTask<> _load();
    void _show(Shown shown);

    std::shared_ptr<StoryRepository> _repository;
    QString _workId;
    QString _chapterId;
    std::function<void(const StoryCharacterProfile &)> _onSelected;
    StoryCharacterMentionCounts _mentionCounts;
    Shown _shown = Shown::loading;
    QList<StoryCharacterQuickInsertEntry> _entries;
    QVBoxLayout *_column;
    QWidget *_body = nullptr;
};

} // namespace inkvale
