#pragma once

#include "data/database/app_database.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "features/library/application/chapter_editor_content.h"
#include "features/library/application/chapter_editor_repository.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"

#include "manual_clock.h"
#include "test_support.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <ostream>
#include <utility>

namespace inkvale::test {

// A latch a scripted repository call waits on until the test opens it.
using ContentGate = std::shared_ptr<detail::ChapterEditorFlight>;
ContentGate makeContentGate();
QCoro::Task<> waitContentGate(ContentGate gate);

// The real chapter editor repository, with hooks to hold or break single calls and a record
// of the body writes and snapshots it was asked for.
class ScriptedChapterRepository : public ChapterEditorRepository {
public:
    using ChapterEditorRepository::ChapterEditorRepository;

    struct Write {
        QString chapterId;
        QString markdown;
    };
    struct Snapshot {
        QString chapterId;
        QString markdown;
        QString reason;
        bool required = false;
    };

    // Body writes asked for (in call order) and those that completed.
    QList<Write> writes;
    int writesDone = 0;
    int failWrites = 0;
    // Held body writes wait on this gate (one per write while set).
    ContentGate holdWrites;
    bool failRename = false;
    int renames = 0;
    QList<Snapshot> snapshots;
    int snapshotsDone = 0;
    // The next getChapter waits on this gate.
    ContentGate holdGetChapter;

    QCoro::Task<std::optional<StoryChapter>> getChapter(QString chapterId) override;
    QCoro::Task<> saveChapterMarkdownDocument(QString chapterId, QString markdown, QString plainText,
                                              std::optional<qint64> wordCount, std::optional<QString> workId) override;
    QCoro::Task<StoryChapter> renameChapter(QString chapterId, QString title) override;
    // Runs before each snapshot is handed to the real repository.
    std::function<void()> beforeSnapshot;

    QCoro::Task<> saveChapterSnapshot(QString chapterId, QString markdown, QString reason, bool required) override;
};

// One work with chapters in a real database and real chapter files in a temporary data root,
// the scripted repository over them and a manual clock that the story repository and the
// content both read.
class ChapterContentFixture {
public:
    // `dataFolder` puts the data root into a folder of that name.
    explicit ChapterContentFixture(const QString &genre = QStringLiteral("long-novel"),
                                   const QString &sourceType = QString(), const QString &dataFolder = QString());
    ~ChapterContentFixture();

    QString addChapter(const QString &title, const std::optional<QString> &body = QString());
    void setSummary(const QString &chapterId, const QString &summary);
    // Replaces the chapter's body file (Markdown unless another format is named).
    void writeBody(const QString &chapterId, const QByteArray &bytes, ChapterContentFormat format = ChapterContentFormat::markdown);
    void removeBody(const QString &chapterId);
    QString bodyPath(const QString &chapterId, const QString &extension = QStringLiteral(".md")) const;
    QString body(const QString &chapterId) const;
    void addSnapshot(const QString &chapterId, const QString &markdown);

    std::unique_ptr<ChapterEditorContent> open(const QString &chapterId, ChapterEditorContentOptions options = {});
    // Loads and waits; fails the test when the load fails.
    std::unique_ptr<ChapterEditorContent> openLoaded(const QString &chapterId, ChapterEditorContentOptions options = {});

    // Types at the end of the first block.
    static void type(ChapterEditorContent &content, const QString &text);
    // Types the text and lets the autosave start; its body write waits on the returned gate
    // (opened with finish).
    ContentGate holdAutosave(ChapterEditorContent &content, const QString &typed);
    static QStringList blockTexts(const ChapterEditorContent &content);
    // Lets the database and file threads finish what the virtual time started.
    static bool settle(const std::function<bool()> &condition) { return waitUntil(condition, 5000); }

    TempDataRoot root;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<StoryRepository> story;
    std::shared_ptr<StoryWorkspaceRepository> workspace;
    std::shared_ptr<ScriptedChapterRepository> repository;
    StoryWork work;
    std::optional<ChapterEditorWorkSetup> setup;
};

// The save reports a content made, in order.
class SaveReports {
public:
    explicit SaveReports(ChapterEditorContent &content);
    QList<std::pair<bool, bool>> all;
};

} // namespace inkvale::test
