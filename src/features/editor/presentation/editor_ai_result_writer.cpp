/*
 * Takes an AI result to the chapter text, or to a read-only dialog, and reports what came of it.
 * EditorAiResultWriter::write turns away blank results, sends chapter-scope plans to the dialog,
 * and hands other plans to the apply method that matches their mode. Both the returned status and
 * the snack bar message follow from a single outcome value. The state and the widgets are held
 * through QPointer and tested before use, because the author may close the editor while a result
 * is pending.
 */
#include "features/editor/presentation/editor_ai_result_writer.h"

#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inkvale {

EditorAiResultWriter::EditorAiResultWriter(QPointer<EditorState> editorState, QString chapterId,
                                           QPointer<QWidget> messenger, QPointer<QWidget> overlay)
    : _editorState(std::move(editorState)), _chapterId(std::move(chapterId)), _messenger(std::move(messenger)),
      _overlay(std::move(overlay)) {}

QCoro::Task<EditorAiWriteStatus> EditorAiResultWriter::write(QString actionLabel,
                                                            std::shared_ptr<EditorAiApplyPlan> plan,
                                                            QString result) {
    // A result that trims to nothing ends here with no edit and no message. The trimmed copy
    // serves this test only; the plan gets the text as it came.
    if (!plan || TextRules::trim(result).isEmpty()) co_return EditorAiWriteStatus::skipped;
    if (plan->anchor().scope == AiPanelInputScope::chapter) {
        const QString title = appText(MessageKeys::aiWritingChapterDraft);
        QCoro::Task<> dialog = showResultDialog(result, title);
        // The status comes back only after the dialog has closed, so a caller awaiting write()
        // waits for the author here.
        co_await std::move(dialog);
        co_return EditorAiWriteStatus::wholeChapterDraft;
    }
    // Starting from a failure means that a destroyed or disposed state ends as a conflict, just
    // like a plan that refuses to apply.
    EditorAiApplyResult outcome = EditorAiApplyResult::failure(EditorAiApplyMessages::chapterChanged);
    if (_editorState && !_editorState->isDisposed()) {
        switch (plan->mode()) {
        case AiWritingApplyMode::replaceRange:
            outcome = plan->applyReplacement(_chapterId, *_editorState, result);
            break;
        case AiWritingApplyMode::insertParagraph:
            outcome = plan->applyParagraphInsertion(_chapterId, *_editorState, result);
            break;
        case AiWritingApplyMode::insertInline:
            outcome = plan->applyInlineInsertion(_chapterId, *_editorState, result);
            break;
        }
    }
    if (outcome.applied) {
        if (_messenger) {
            // The count is in UTF-16 code units of the untrimmed result: a letter followed by an
            // emoji outside the basic plane counts as 3.
            AppSnackBar::show(_messenger,
                              appText(MessageKeys::aiWritingApplied,
                                      {{QStringLiteral("action"), actionLabel},
                                       {QStringLiteral("count"), QString::number(result.size())}}),
                              std::chrono::milliseconds(appliedMessageMs));
        }
        co_return EditorAiWriteStatus::applied;
    }
    if (_messenger) {
        AppSnackBar::show(_messenger,
                          appText(MessageKeys::aiWritingApplyConflict, {{QStringLiteral("action"), actionLabel}}));
    }
    co_return EditorAiWriteStatus::conflict;
}

QCoro::Task<> EditorAiResultWriter::showResultDialog(QString text, QString title) {
    QCoro::Task<> dialog = showEditorAiResultDialog(std::move(text), _overlay, std::move(title), true);
    co_await std::move(dialog);
}

// Parameters are taken by value because the coroutine keeps them in its frame while the sheet is
// open; a reference could outlive the caller's object. A hidden overlay completes at once, like a
// missing one.
QCoro::Task<> showEditorAiResultDialog(QString text, QPointer<QWidget> overlay, QString title, bool selectable) {
    if (!overlay || !overlay->isVisible()) co_return;
    AppSheetConfig config;
    config.title = title;
    config.maxWidth = 560;
    const AppSheet::Builder builder = [text, selectable](AppSheetFrame &frame) -> QWidget * {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("editor-ai-result-dialog"));
        auto *layout = new QVBoxLayout(content);
        if (selectable) {
            auto *area = new QPlainTextEdit(text, content);
            area->setObjectName(QStringLiteral("editor-ai-result-text"));
            area->setReadOnly(true);
            area->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            area->setAccessibleName(text.left(80));
            area->setMinimumHeight(220);
            layout->addWidget(area, 1);
        } else {
            auto *scroll = new QScrollArea(content);
            auto *label = new QLabel(text);
            label->setObjectName(QStringLiteral("editor-ai-result-text"));
            label->setWordWrap(true);
            scroll->setWidget(label);
            // Lets the label take the viewport's width, which word wrapping needs to break lines
            // at the visible edge.
            scroll->setWidgetResizable(true);
            scroll->setMinimumHeight(220);
            layout->addWidget(scroll, 1);
        }
        auto *close = new QPushButton(appText(MessageKeys::close), content);
        close->setObjectName(QStringLiteral("editor-ai-result-close"));
        close->setAccessibleName(close->text());
        // The frame is also the connection's context object, so the captured reference is not used
        // once the frame is destroyed.
        QObject::connect(close, &QPushButton::clicked, &frame, [&frame] { frame.pop(); });
        layout->addWidget(close, 0, Qt::AlignRight);
        return content;
    };
    QCoro::Task<std::optional<QVariant>> sheet = AppSheet::show(overlay, config, builder);
    co_await std::move(sheet);
}

} // namespace inkvale
