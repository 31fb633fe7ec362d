#pragma once

#include "app/shell/app_sheet.h"
#include "features/ai/data/chapter_prose_generation_coordinator.h"
#include "features/ai/domain/chapter_prose_generation.h"
#include "features/ai/presentation/ai_sheet_services.h"
#include "features/story/domain/story_enumerations.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace inkvale {

class StoryRepository;

// Drafts one chapter's prose from its summary: the author picks length, material and point of
// view, watches the draft stream in with its checks, and writes it only on request. The sheet
// owns its runner and coordinator and disposes of them when it closes.
class ChapterProseGenerationSheet : public QWidget {
    Q_OBJECT
public:
    ChapterProseGenerationSheet(std::shared_ptr<StoryRepository> repository, QString workId, QString chapterId,
                                AiSheetServices services, AppSheetFrame *frame, QWidget *parent = nullptr);
    ~ChapterProseGenerationSheet() override;

    bool isLoading() const { return _loading; }
    bool isRegrouping() const { return _regrouping; }
    bool isGenerating() const { return _generating; }
    bool isWriting() const { return _writing; }
    const std::optional<ChapterProseGenerationDraft> &draft() const { return _draft; }
    const ChapterProseGenerationPreferences &preferences() const { return _preferences; }
    const std::optional<ChapterProseChecks> &checks() const { return _checks; }
    QString generatedText() const { return _generatedText; }
    std::optional<QString> error() const { return _error; }
    QPlainTextEdit *instructionField() const { return _instruction; }

    // The characters of the trimmed text that are not white space, counted as code points.
    static qint64 draftCharCount(const QString &text);

private:
    bool _isOpen() const { return !_closed; }
    bool _hasText() const;
    bool _summaryTooShort() const;
    void _onClosed();
    void _close();
    void _showError(const QString &message);
    // The echo reaches the notifier and, while the sheet is open, a bar under it.
    AiBillingCallback _billingCallback();

    static QCoro::Task<> _load(QPointer<ChapterProseGenerationSheet> self);
    static QCoro::Task<> _regroup(QPointer<ChapterProseGenerationSheet> self, ChapterProseGenerationPreferences preferences);
    static QCoro::Task<> _generate(QPointer<ChapterProseGenerationSheet> self);
    static QCoro::Task<> _write(QPointer<ChapterProseGenerationSheet> self);
    static QCoro::Task<std::optional<ChapterDraftWriteMode>> _chooseWriteMode(QPointer<ChapterProseGenerationSheet> self);
    void _stop();
    void _backToForm();
    void _onChunk(int stream, const QString &text);
    void _onDone(int stream, const QString &fullText);
    void _onError(int stream, const QString &code);
    void _chooseTarget(qint64 target);
    void _chooseProfile(ChapterProseMaterialProfile profile);
    void _choosePov(ChapterProsePov pov);

    // Views, built anew on every change of state.
    void _rebuild();
    QWidget *_buildFormView(const ChapterProseGenerationDraft &draft);
    QWidget *_buildResultView();
    QWidget *_buildChecks(const ChapterProseChecks &checks);
    QWidget *_buildBottomToolbar(const ChapterProseGenerationDraft &draft);
    QString _buildPrimaryLabel(const ChapterProseGenerationDraft &draft, bool hasText) const;
    void _updateStreamingText();

    std::shared_ptr<StoryRepository> _repository;
    QString _workId;
    QString _chapterId;
    AiSheetServices _services;
    QPointer<AppSheetFrame> _frame;

    std::shared_ptr<BackendChapterProseDraftRunner> _runner;
    std::shared_ptr<ChapterProseGenerationCoordinator> _coordinator;
    std::optional<ChapterProseGenerationDraft> _draft;
    ChapterProseGenerationPreferences _preferences;
    std::optional<ChapterProseChecks> _checks;
    std::shared_ptr<CancelToken> _cancelToken;
    QString _generatedText;
    std::optional<QString> _error;
    bool _loading = true;
    bool _regrouping = false;
    bool _generating = false;
    bool _writing = false;
    bool _closed = false;
    // Tells the callbacks of a stopped stream from those of the current one.
    int _stream = 0;

    QVBoxLayout *_headerSlot = nullptr;
    QWidget *_header = nullptr;
    QLabel *_subtitle = nullptr;
    QVBoxLayout *_bodySlot = nullptr;
    QWidget *_body = nullptr;
    QVBoxLayout *_toolbarSlot = nullptr;
    QWidget *_toolbar = nullptr;
    // Kept across rebuilds: the author's instruction and the streamed text.
    QPlainTextEdit *_instruction = nullptr;
    QPlainTextEdit *_textView = nullptr;
    QLabel *_charsLabel = nullptr;
};

// The sheet's configuration: header-less, 620 wide, both heights the content share.
AppSheetConfig chapterProseGenerationSheetConfig(QWidget *context);

// Shows the sheet over `context`; completes when it closes, whatever happened in it.
QCoro::Task<> showChapterProseGenerationSheet(QWidget *context, QString chapterId,
                                              std::shared_ptr<StoryRepository> repository, QString workId,
                                              AiSheetServices services);

} // namespace inkvale
