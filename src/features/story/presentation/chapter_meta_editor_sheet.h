#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace inkvale {

struct ChapterMetaEdit {
    QString summary;
    QString title;

    bool operator==(const ChapterMetaEdit &) const = default;
};

// The small form for a chapter's title and summary. Save is offered only while the title
// is not blank and gives both texts trimmed.
class ChapterMetaEditor : public QWidget {
    Q_OBJECT
public:
    ChapterMetaEditor(const QString &summary, const QString &title, QWidget *parent = nullptr);

    ChapterMetaEdit result() const;

    // The catalogue's text of the key.
    static QString text(const QString &key, const QWidget *context = nullptr);

signals:
    void saved(const ChapterMetaEdit &edit);
    void cancelled();

private:
    void _retranslate();
    void _updateSave();

    QLabel *_titleLabel = nullptr;
    QLineEdit *_titleField = nullptr;
    QLabel *_summaryLabel = nullptr;
    QPlainTextEdit *_summaryField = nullptr;
    QLabel *_summaryHint = nullptr;
    QDialogButtonBox *_buttons = nullptr;
    QPushButton *_save = nullptr;
};

// The edited (summary, title), or nothing when the sheet was closed without saving.
QCoro::Task<std::optional<ChapterMetaEdit>> showChapterMetaEditorSheet(QWidget *context, QString summary, QString title);

} // namespace inkvale
