#pragma once

#include "features/reader/domain/reader_records.h"
#include "features/reader/presentation/reader_content_view_config.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace inkvale {

class AppClock;
class ReaderBookSession;

// Where the reader is in the book and how it moves: chapter jumps, page turns from the side
// taps and keys, the jump within a chapter, and the pause of the taps after a tap on a mark.
class ReaderNavigator : public QObject {
    Q_OBJECT
public:
    static constexpr int tapSuppressionMs = 450;

    ReaderNavigator(ReaderBookSession &session, std::shared_ptr<AppClock> clock);

    int chapterIndex() const { return _chapterIndex; }
    int pageIndex() const { return _pageIndex; }
    int pageCount() const { return _pageCount; }
    std::optional<qint64> initialSourceOffset() const { return _initialSourceOffset; }
    // The start of the page shown, else where the chapter opened.
    qint64 currentSourceOffset() const;
    // The position in the chapter: page index ÷ (page count − 1), 0 for one page.
    double currentChapterProgress() const;
    // The search hit to mark in the chapter shown.
    std::optional<ReaderTextLocator> searchHighlightLocator() const;
    int chapterNavigationSerial() const { return _chapterNavigationSerial; }
    ReaderTapPageCommand tapPageCommand() const { return _tapPageCommand; }
    int tapPageSerial() const { return _tapPageSerial; }
    int pageJumpTarget() const { return _pageJumpTarget; }
    int pageJumpSerial() const { return _pageJumpSerial; }

    // A book was loaded: it opens at this chapter and offset.
    void open(int chapterIndex, std::optional<qint64> sourceOffset);
    void clampTo(int chapterIndex) { _chapterIndex = chapterIndex; }
    void goToChapter(int index, std::optional<qint64> sourceOffset = std::nullopt,
                     std::optional<ReaderTextLocator> searchHighlightLocator = std::nullopt,
                     bool preserveSearchHighlight = false);
    void goToNextChapter();
    void goToPreviousChapterFromBoundary();
    // A chapter's text arrived: a chapter entered from its successor opens at its end.
    void chapterTextArrived(const QString &chapterId);
    void pageChanged(int pageIndex, int pageCount, qint64 anchor);
    void turnForward();
    void turnBack();
    void jumpToCurrentChapterProgress(double fraction);
    void suppressTaps();
    bool tapsSuppressed() const;

signals:
    // Before the chapter changes: what was read of it is saved.
    void leavingChapter();
    void chapterEntered();
    // A page turn or jump for the view to carry out.
    void commandIssued();
    void positionChanged();

private:
    ReaderBookSession &_session;
    std::shared_ptr<AppClock> _clock;
    int _chapterIndex = 0;
    int _pageIndex = 0;
    int _pageCount = 1;
    std::optional<qint64> _initialSourceOffset;
    std::optional<qint64> _visibleSourceOffset;
    std::optional<ReaderTextLocator> _searchHighlightLocator;
    std::optional<int> _searchHighlightChapterIndex;
    // A previous chapter entered from its successor before its text arrived opens at its end.
    QString _openAtEndChapterId;
    int _chapterNavigationSerial = 0;
    int _pageJumpTarget = 0;
    int _pageJumpSerial = 0;
    ReaderTapPageCommand _tapPageCommand = ReaderTapPageCommand::next;
    int _tapPageSerial = 0;
    std::optional<qint64> _tapsSuppressedUntilMs;
};

} // namespace inkvale
