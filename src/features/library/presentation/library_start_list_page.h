#pragma once

#include "features/library/domain/plumet_chapter.h"
#include "features/library/domain/plumet_work.h"
#include "features/story/data/story_list_watch.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QPushButton;
class QVBoxLayout;

namespace inkvale {

class LibraryEmptyState;
class LibraryWorkCard;
class SharedText;
class StoryWorkspaceRepository;

// The first page of the library until the bookshelf home exists: the recently changed works
// as cards, each with its chapters, and one button that creates a long novel with its first
// chapter. A chapter opens the chapter route; coming back refreshes the list.
class LibraryStartListPage : public QWidget {
    Q_OBJECT
public:
    // With `openWork`, tapping a work's card opens the work through it (the desktop workspace
    // gives it a tab); without, the card's upper part answers nothing.
    explicit LibraryStartListPage(std::shared_ptr<StoryWorkspaceRepository> repository,
                                  std::function<void(const PlumetWork &)> openWork = {}, QWidget *parent = nullptr);

    QPushButton *createButton() const { return _create; }
    QList<LibraryWorkCard *> cards() const;
    // The chapter rows under a work's card, in chapter order.
    QList<QPushButton *> chapterRows(const QString &workId) const;
    LibraryEmptyState *emptyState() const { return _empty; }

    // Opens the new-work page for a long novel; the list shows the work once it is stored.
    void openNewWork();
    // Reads the chapter first: a chapter that is gone says so; otherwise the chapter route
    // is pushed, and the list is read again once it has been left.
    QCoro::Task<> openChapter(QString workId, QString chapterId);
    // Adds a chapter at the end of the work's body chapters and opens it.
    QCoro::Task<> addChapter(QString workId);
    // Reads every shown work's chapters again.
    QCoro::Task<> refresh();

signals:
    // The works or chapters shown changed.
    void contentChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _showWorks(const QList<PlumetWork> &works);
    void _buildCards();
    void _showChapters(const QString &workId, const QList<PlumetChapter> &chapters);
    void _retranslate();

    std::shared_ptr<StoryWorkspaceRepository> _repository;
    std::function<void(const PlumetWork &)> _openWork;
    std::unique_ptr<StoryListWatch<PlumetWork>> _watch;
    QList<PlumetWork> _works;
    QHash<QString, QPointer<LibraryWorkCard>> _cards;
    QHash<QString, QList<PlumetChapter>> _chapters;
    QPushButton *_create = nullptr;
    bool _addingChapter = false;
    // The works changed while the page was hidden: their cards are built and their chapters
    // read once it shows.
    bool _refreshWhenShown = false;
    SharedText *_title = nullptr;
    LibraryEmptyState *_empty = nullptr;
    QVBoxLayout *_list = nullptr;
    QWidget *_body = nullptr;
};

} // namespace inkvale
