#pragma once

#include "features/editor/domain/editor_ai_text_anchor.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

enum class EditorAiWriteStatus { skipped, wholeChapterDraft, applied, conflict };

// Writes one accepted AI result through its plan and tells the author what happened.
class EditorAiResultWriter {
public:
    static constexpr int appliedMessageMs = 1000;

    EditorAiResultWriter(QPointer<EditorState> editorState, QString chapterId, QPointer<QWidget> messenger = {},
                         QPointer<QWidget> overlay = {});

    // A chapter-scope plan only shows its result as a draft; the text stays as it was.
    QCoro::Task<EditorAiWriteStatus> write(QString actionLabel, std::shared_ptr<EditorAiApplyPlan> plan,
                                           QString result);
    QCoro::Task<> showResultDialog(QString text, QString title);

private:
    QPointer<EditorState> _editorState;
    QString _chapterId;
    QPointer<QWidget> _messenger;
    QPointer<QWidget> _overlay;
};

// A modal dialog over `overlay` with the title, the text and one close button; completes
// when it closes, at once when there is no overlay.
QCoro::Task<> showEditorAiResultDialog(QString text, QPointer<QWidget> overlay, QString title,
                                       bool selectable = false);

} // namespace inkvale
