#pragma once

#include "app/shell/app_sheet.h"
#include "features/ai/data/backend_ai_service.h"
#include "features/ai/domain/chapter_title_generation.h"
#include "features/ai/presentation/ai_sheet_services.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace inkvale {

class StoryRepository;

// Asks the AI for title ideas for one chapter and gives the chapter the one the author picks,
// keeping its numbering prefix. Every run is stored as a proposed suggestion. The sheet owns
// its AI client and disposes of it when it closes; an apply under way still completes.
class ChapterTitleGenerationSheet : public QWidget {
    Q_OBJECT
public:
    ChapterTitleGenerationSheet(std::shared_ptr<StoryRepository> repository, QString workId, QString chapterId,
                                std::function<void(const QString &title)> onApplied, AiSheetServices services,
                                AppSheetFrame *frame, QWidget *parent = nullptr);
    ~ChapterTitleGenerationSheet() override;

    bool isLoading() const { return _loading; }
    bool isGenerating() const { return _generating; }
    bool isApplying() const { return _applying; }
    const std::optional<ChapterTitleGenerationDraft> &draft() const { return _draft; }
    const std::optional<ChapterTitleGenerationRunResult> &result() const { return _result; }
    const ChapterTitleGenerationPreferences &preferences() const { return _preferences; }
    std::optional<QString> error() const { return _error; }

    // The title as shown and written: the prefix and one space before a title that does not
    // start with it already.
    static QString displayTitle(const QString &prefix, const QString &title);
    // The message key of a candidate's style; "balanced" for any style not known.
    static QString styleLabelKey(const QString &style);

private:
    bool _isOpen() const { return !_closed; }
    bool _hasResult() const { return _result && _draft; }
    bool _busy() const { return _generating || _applying; }
    bool _allowed() const { return _draft && _draft->preflight.canGenerate(); }
    QString _displayTitle(const QString &title) const;
    void _onClosed();
    void _close(QVariant result = {});
    void _backToForm();
    void _setLength(int low, int high);

    static QCoro::Task<> _loadDraft(QPointer<ChapterTitleGenerationSheet> self);
    static QCoro::Task<> _generate(QPointer<ChapterTitleGenerationSheet> self);
    static QCoro::Task<> _applyCandidate(QPointer<ChapterTitleGenerationSheet> self, ChapterTitleCandidate candidate);

    void _rebuild();
    QWidget *_buildFormView();
    QWidget *_buildPreferenceControls();
    QWidget *_buildResultView(const ChapterTitleGenerationRunResult &result);
    QWidget *_buildBottomToolbar();

    std::shared_ptr<StoryRepository> _repository;
    QString _workId;
    QString _chapterId;
    std::function<void(const QString &)> _onApplied;
    AiSheetServices _services;
    QPointer<AppSheetFrame> _frame;

    std::optional<ChapterTitleGenerationDraft> _draft;
    std::optional<ChapterTitleGenerationRunResult> _result;
    std::shared_ptr<BackendAiService> _service;
    // The code of the last failure.
    std::optional<QString> _error;
    ChapterTitleGenerationPreferences _preferences;
    bool _loading = true;
    bool _generating = false;
    bool _applying = false;
    bool _closed = false;

    QVBoxLayout *_headerSlot = nullptr;
    QWidget *_header = nullptr;
    QVBoxLayout *_bodySlot = nullptr;
    QWidget *_body = nullptr;
    QVBoxLayout *_toolbarSlot = nullptr;
    QWidget *_toolbar = nullptr;
    QLabel *_lengthValue = nullptr;
    // Kept across rebuilds: the author's hint.
    QPlainTextEdit *_hint = nullptr;
};

// The sheet's configuration: header-less, 620 wide, both heights the content share.
AppSheetConfig chapterTitleGenerationSheetConfig(QWidget *context);

// Shows the sheet over `context`; the applied title, or nothing when none was applied.
QCoro::Task<std::optional<QString>> showChapterTitleGenerationSheet(QWidget *context, QString chapterId,
                                                                    std::shared_ptr<StoryRepository> repository,
                                                                    QString workId,
                                                                    std::function<void(const QString &)> onApplied,
                                                                    AiSheetServices services);

} // namespace inkvale
