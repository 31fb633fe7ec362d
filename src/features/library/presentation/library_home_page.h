#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/story/domain/plumet_chapter.h"
#include "features/story/domain/plumet_types.h"
#include "features/story/domain/plumet_work.h"
#include "features/story/data/story_list_watch.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace inkvale {

class CheckinRepository;
class LibraryEmptyState;
class LibraryHomeStatsSection;
class LibraryPageFrame;
class ModelEssayImporter;
class SharedText;
class StatsRepository;
class StoryWorkspaceRepository;
class UserSessionController;

struct LibraryHomePageServices {
    std::shared_ptr<StoryWorkspaceRepository> repository;
    std::shared_ptr<StatsRepository> stats;
    std::shared_ptr<CheckinRepository> checkin;
    std::shared_ptr<UserSessionController> session;
    // Installs or brings up to date the sample work once per page; none installs nothing.
    std::shared_ptr<ModelEssayImporter> importer;
};

// What the featured work's progress line shows.
struct LibraryFeaturedProgress {
    qint64 chapterNumber = 0;
    QString chapterTitle;
    qint64 todayWords = 0;
};

// The progress line's chapter label: a title that is itself a chapter heading ("第十二章 …")
// alone, else "Chapter 12" and the title, else "Chapter 12".
QString libraryProgressChapterLabel(const LibraryFeaturedProgress &progress);

// One line under the featured work: the latest chapter and today's words in it.
class LibraryFeaturedProgressLine : public QWidget {
    Q_OBJECT
public:
    explicit LibraryFeaturedProgressLine(QWidget *parent = nullptr);
    // None: the empty line of a load not yet done (or failed).
    void setProgress(std::optional<LibraryFeaturedProgress> progress);
    const std::optional<LibraryFeaturedProgress> &progress() const { return _progress; }
    // The line's text as drawn, before any ellipsis; empty before the load.
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<LibraryFeaturedProgress> _progress;
};

// A row of the home that opens something: icon badge, title, subtitle, an optional count and
// a chevron, pressed like a button.
class LibraryHomeRow : public QPushButton {
    Q_OBJECT
public:
    LibraryHomeRow(const QString &key, const QString &icon, QColor badge, bool roundBadge, QWidget *parent = nullptr);
    void setTexts(const QString &title, const QString &subtitle);
    void setCount(std::optional<int> count);
    std::optional<int> count() const { return _count; }
    QString title() const;

private:
    void _restyle();

    QString _icon;
    QColor _badge;
    bool _roundBadge;
    std::optional<int> _count;
    QWidget *_badgeBox;
    SharedText *_title;
    SharedText *_subtitle;
    SharedText *_countText;
};

// The library's first page on phones and tablets, at "/home": today's figures, the works
// changed last with the way back into the latest chapter, the four genres with their counts,
// and the library's management rows. Every list on it is a live query. Built hidden on a
// desktop, it still does its first-show work (the sample-work install and the figures' first
// load) as it is built; everything below the figures waits for its first real show.
class LibraryWorkspaceHomePage : public QWidget {
    Q_OBJECT
public:
    explicit LibraryWorkspaceHomePage(LibraryHomePageServices services, QWidget *parent = nullptr);
    ~LibraryWorkspaceHomePage() override;

    static constexpr int recentStripLimit = 7;

    LibraryPageFrame *frame() const { return _frame; }
    LibraryHomeStatsSection *statsSection() const { return _stats; }
    QPushButton *createMenuButton() const { return _createButton; }
    // The sample-work install this page started; none before the first show's work.
    bool importStarted() const { return _importStarted; }
    bool importFinished() const { return _importFinished; }
    // The recent works, genres and management rows exist (from the first real show on).
    bool bodyBuilt() const { return _bodyBuilt; }
    // The featured work, the strip's works and the sample work shown, by id.
    std::optional<QString> featuredWorkId() const { return _featuredId; }
    QStringList stripWorkIds() const { return _stripIds; }
    std::optional<QString> sampleWorkId() const { return _sampleId; }
    LibraryEmptyState *emptyState() const { return _empty; }
    LibraryFeaturedProgressLine *progressLine() const { return _progressLine; }
    LibraryHomeRow *genreRow(PlumetGenre genre) const { return _genreRows.value(int(genre)); }
    LibraryHomeRow *utilityRow(const QString &key) const;

    // The page's navigation, by route name.
    void openWork(const QString &workId, const std::optional<QString> &tab = std::nullopt);
    void openGenre(PlumetGenre genre);
    void openNewWork(PlumetGenre genre);
    UiTask<> continueWriting(QString workId);
    UiTask<> openReader(QString workId);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _firstShow();
    void _buildBody();
    void _onRecent(const QList<PlumetWork> &works);
    void _onSamples(const QList<PlumetWork> &works);
    void _renderRecent();
    QWidget *_buildFeatured(const PlumetWork &work);
    QWidget *_buildMiniCard(const PlumetWork &work);
    QWidget *_buildSampleCard(const PlumetWork &work);
    UiTask<> _loadProgress(PlumetWork work);
    QWidget *_buildGenreSection();
    QWidget *_buildUtilitySection();
    void _retranslate();
    void _retranslateBody();
    void _push(const QString &name, const QHash<QString, QString> &parameters,
               const QList<std::pair<QString, QString>> &query = {});

    LibraryHomePageServices _services;
    LibraryPageFrame *_frame = nullptr;
    LibraryHomeStatsSection *_stats = nullptr;
    QPushButton *_createButton = nullptr;
    QVBoxLayout *_bodyColumn = nullptr;
    bool _bodyBuilt = false;
    QWidget *_recentBody = nullptr;
    QVBoxLayout *_recentColumn = nullptr;
    QList<QWidget *> _recentShown;
    LibraryEmptyState *_empty = nullptr;
    LibraryFeaturedProgressLine *_progressLine = nullptr;
    std::unique_ptr<StoryListWatch<PlumetWork>> _recentWatch;
    std::unique_ptr<StoryListWatch<PlumetWork>> _sampleWatch;
    std::unique_ptr<StoryListWatch<PlumetWork>> _archiveWatch;
    std::unique_ptr<StoryListWatch<PlumetWork>> _trashWatch;
    std::vector<std::unique_ptr<StoryListWatch<PlumetWork>>> _genreWatches;
    std::optional<QList<PlumetWork>> _recent;
    std::optional<QList<PlumetWork>> _samples;
    std::optional<QString> _featuredId;
    QStringList _stripIds;
    std::optional<QString> _sampleId;
    // The progress of the featured work, kept while the same work stays featured.
    QString _progressWorkId;
    std::optional<LibraryFeaturedProgress> _progress;
    AppGeneration _progressGeneration;
    QHash<int, LibraryHomeRow *> _genreRows;
    QHash<QString, LibraryHomeRow *> _utilityRows;
    QList<SharedText *> _groupTitles;
    QList<class LibrarySection *> _sections;
    bool _importStarted = false;
    bool _importFinished = false;
};

} // namespace inkvale
