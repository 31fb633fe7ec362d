#pragma once

#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/presentation/chapter_analysis_review_preview.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace inkvale {

class StoryRepository;

// Called for each chapter whose suggestions were applied in the review.
using ChapterAnalysisAppliedCallback = std::function<QCoro::Task<>(QString workId, QString chapterId)>;

// Counts the card actions still running, so the statuses are read only after the last one
// ended, even when the dialog closed before.
class ReviewActionTracker : public QObject {
    Q_OBJECT
public:
    void begin() { ++_running; }
    void end();
    int running() const { return _running; }
    QCoro::Task<> settled();

signals:
    void idle();

private:
    int _running = 0;
};

// One card per listed suggestion: its preview beside what the story holds and its buttons
// by status. Each card's action runs on its own; a card is disabled only while its own runs.
class ChapterAnalysisReviewSheet : public QWidget {
    Q_OBJECT
public:
    enum class Action { accept, apply, reject };

    ChapterAnalysisReviewSheet(std::shared_ptr<StoryRepository> repository, QStringList suggestionIds,
                               std::shared_ptr<ReviewActionTracker> tracker, AppSheetFrame *frame,
                               QWidget *parent = nullptr);

    bool loading() const { return _loading; }
    const QList<StorySuggestion> &suggestions() const { return _suggestions; }
    std::optional<AnalysisSuggestionPreview> preview(const QString &suggestionId) const;
    const QSet<QString> &busyIds() const { return _busy; }
    const std::optional<QString> &errorText() const { return _error; }
    QLabel *titleLabel() const { return _title; }
    QPushButton *doneButton() const { return _done; }
    QWidget *card(const QString &suggestionId) const { return _cards.value(suggestionId); }
    // The button of the card, or none when its status offers no such action.
    QPushButton *button(const QString &suggestionId, Action action) const;

    // Runs one card's action, then reads its row again.
    UiTask<> _runAction(QString suggestionId, Action action);

private:
    UiTask<> _loadSuggestions();
    void _showLoaded();
    void _showError();
    QWidget *_buildCard(const StorySuggestion &suggestion);
    void _replaceCard(const QString &suggestionId);
    // Tab and a screen reader go through the cards as they are shown, then to "Done".
    void _orderFocusChain();
    void _setCardBusy(const QString &suggestionId, bool busy);

    std::shared_ptr<StoryRepository> _repository;
    QStringList _ids;
    std::shared_ptr<ReviewActionTracker> _tracker;
    QPointer<AppSheetFrame> _frame;
    ChapterAnalysisReviewStrings _strings;

    QHash<QString, AnalysisSuggestionPreview> _previews;
    QList<StorySuggestion> _suggestions;
    bool _loading = true;
    QSet<QString> _busy;
    std::optional<QString> _error;

    QLabel *_title = nullptr;
    QLabel *_errorBox = nullptr;
    QStackedWidget *_stack = nullptr;
    QVBoxLayout *_list = nullptr;
    QPushButton *_done = nullptr;
    QHash<QString, QWidget *> _cards;
    // The cards whose action was started from the keyboard inside them: it goes back to them.
    QSet<QString> _focusedWhenBusy;
};

// Shows the review of the listed suggestions as a dialog and, once it closed and its running
// actions ended, reports each chapter with a suggestion applied during the review, once and in
// first-seen order. Nothing is shown when the calling screen is gone; a failing read or
// callback is passed over, so it never fails.
QCoro::Task<> showChapterAnalysisReviewDialog(QWidget *context, ChapterAnalysisAppliedCallback onApplied,
                                              std::shared_ptr<StoryRepository> repository, QStringList suggestionIds);

} // namespace inkvale
