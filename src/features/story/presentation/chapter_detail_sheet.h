#pragma once

#include "app/platform/ui_task.h"
#include "features/story/domain/plumet_types.h"
#include "features/story/presentation/chapter_detail_store.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace inkvale {

class AppSheetFrame;

// Opens the AI panel on one chapter for chapter analysis; completes when the panel closes.
using ChapterAnalysisPanelOpener = std::function<QCoro::Task<>(QWidget *context, QString chapterId, QString workId)>;

struct ChapterDetailSheetOptions {
    std::shared_ptr<ChapterDetailStore> repository;
    QString workId;
    // The chapter as it was when the sheet opened.
    StoryChapter chapter;
    // After every reload of the chapter while the sheet is open.
    std::function<void()> onChanged;
    // Drafts the chapter's prose from its summary; without it the draft action explains
    // that drafting is not available here.
    std::function<void(const QString &chapterId)> onOpenProseGeneration;
    // Without it the title-generation button is not shown.
    std::function<void()> onGenerateTitle;
    std::function<void(const QString &chapterId)> onOpenProse;
    bool showEditProseAction = true;
    ChapterAnalysisPanelOpener openAnalysisPanel;
};

class ChapterDetailSaveRun;

// The chapter's numbered title and summary, with the summary edited in place (saved when
// the field is left) and the ways on to its prose, to drafting and to summarising.
class ChapterDetailSheet : public QWidget {
    Q_OBJECT
public:
    ChapterDetailSheet(ChapterDetailSheetOptions options, AppSheetFrame *frame, QWidget *parent = nullptr);
    ~ChapterDetailSheet() override;

    // The heading before it is cut to two lines.
    QString headingText() const { return _heading; }
    const StoryChapter &chapter() const { return _chapter; }
    bool isEditing() const { return _editing; }
    bool isBusy() const { return _busy; }
    QString errorText() const { return _error; }

    // Leaves the field, saves the summary (joining a running save) and ends editing.
    UiTask<> flushSummary();
    // Saves the field's trimmed text when it differs from the last saved summary; a call
    // while a save runs waits for that save instead of starting another.
    UiTask<> saveSummary();

    // "第十二章 · Title", the label alone for a blank title, or the bare title when the
    // chapter gets no number.
    static QString composeHeading(const QString &title, bool autoNumbering, PlumetChapterKind kind, int displayNumber,
                                  const QString &languageCode, ChapterNumberStyle style);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    UiTask<> _loadNumbering();
    UiTask<> _finishEditing();
    UiTask<> _reload();
    UiTask<> _openProse();
    UiTask<> _draftFromSummary();
    UiTask<> _summarizeFromProse();
    void _generateTitle();
    void _startEditing();
    void _setEditing(bool editing);
    void _setBusy(bool busy);
    void _setError(const QString &error);
    void _close();
    void _updateHeading();
    void _updateSummaryCard();
    void _retranslate();
    bool _isOpen() const { return !_closed; }

    ChapterDetailSheetOptions _options;
    QPointer<AppSheetFrame> _frame;
    StoryChapter _chapter;
    ChapterNumberingChoice _numberingChoice;
    ChapterNumbering _numbering;
    QString _lastSavedSummary;
    QString _heading;
    QString _error;
    bool _editing = false;
    bool _busy = false;
    bool _closed = false;
    std::shared_ptr<ChapterDetailSaveRun> _runningSave;

    QLabel *_title = nullptr;
    QToolButton *_generateTitleButton = nullptr;
    QPushButton *_openProseButton = nullptr;
    QLabel *_summaryCard = nullptr;
    QPlainTextEdit *_summaryField = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_errorLabel = nullptr;
    QPushButton *_draftButton = nullptr;
    QPushButton *_summarizeButton = nullptr;
};

// Marks the end of one summary save for the callers that joined it.
class ChapterDetailSaveRun : public QObject {
    Q_OBJECT
public:
    bool done = false;
signals:
    void finished();
};

// Shows the chapter detail sheet; completes when the sheet closes.
QCoro::Task<> showChapterDetailSheet(QWidget *context, ChapterDetailSheetOptions options);

} // namespace inkvale
