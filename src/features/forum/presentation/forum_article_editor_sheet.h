#pragma once

#include "features/forum/domain/forum_models.h"

#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace inkvale {

class AppSheetFrame;

// Writes or edits one article: a title of 2 to 50 characters and a body of 1 to 10,000, checked
// only when the primary button is pressed. The result is trimmed; the draft's ids and tags pass
// through unchanged (tags split at commas). The sheet sends nothing.
class ForumArticleEditorSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxTitleCharacters = 50;
    static constexpr int maxContentCharacters = 10000;

    ForumArticleEditorSheet(AppSheetFrame &frame, ForumArticleDraft draft, bool isEditing, QWidget *parent = nullptr);

    QLineEdit *titleField() const { return _title; }
    QPlainTextEdit *contentField() const { return _content; }
    QLabel *titleError() const { return _titleError; }
    QLabel *contentError() const { return _contentError; }
    QPushButton *submitButton() const { return _submit; }

    // Pieces split at ",", trimmed, empty ones dropped, in their order.
    static QStringList _parseTags(const QString &text);

private:
    void _handleSubmit();
    static std::optional<QString> _titleProblem(const QString &text);
    static std::optional<QString> _contentProblem(const QString &text);

    AppSheetFrame *_frame;
    ForumArticleDraft _draft;
    QString _tagsText;
    QLineEdit *_title = nullptr;
    QPlainTextEdit *_content = nullptr;
    QLabel *_titleError = nullptr;
    QLabel *_contentError = nullptr;
    QPushButton *_submit = nullptr;
};

// The edited draft, or nothing when the author cancels or dismisses the sheet.
QCoro::Task<std::optional<ForumArticleDraft>> showForumArticleEditorSheet(QWidget *context, ForumArticleDraft draft,
                                                                            bool isEditing);

} // namespace inkvale

Q_DECLARE_METATYPE(inkvale::ForumArticleDraft)
