#pragma once

#include "features/reader/domain/reader_records.h"
#include "features/reader/presentation/reader_colors.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace inkvale {

struct ReaderAnnotationComposerResult {
    bool remove = false;
    ReaderAnnotationType type = ReaderAnnotationType::note;
    // Trimmed.
    QString body;

    bool operator==(const ReaderAnnotationComposerResult &) const = default;
};

// Writes or edits the text of an annotation and picks its kind among note, thought and
// underline. A highlight shows the note segment but stays a highlight until a segment is
// picked. Notes and thoughts need a body: save does nothing without one.
class ReaderAnnotationComposerSheet : public QWidget {
    Q_OBJECT
public:
    struct Input {
        QString selectedText;
        std::optional<QString> initialBody;
        ReaderAnnotationType initialType = ReaderAnnotationType::note;
        // Absent: the reader's own hint.
        std::optional<QString> hintText;
        bool allowDelete = false;
        // The reader's own variant: its page colours and its fixed type labels.
        std::optional<ReaderColors> readerColors;
    };

    ReaderAnnotationComposerSheet(Input input, std::function<void(ReaderAnnotationComposerResult)> onDone,
                                  QWidget *parent = nullptr);

    // Opens the sheet over the context's window; nothing when it is dismissed.
    static QCoro::Task<std::optional<ReaderAnnotationComposerResult>> show(QWidget *context, Input input);
    // The sheet options the reader's sheets share: no header, 640 wide, a handle, dismissible.
    static QCoro::Task<std::optional<ReaderAnnotationComposerResult>> showInReader(QWidget *context, Input input);

    ReaderAnnotationType chosenType() const { return _type; }
    QPlainTextEdit *bodyField() const { return _body; }
    QPushButton *saveButton() const { return _save; }
    // nullptr unless deletion is allowed.
    QPushButton *removeButton() const { return _remove; }
    // The segment of a type; nullptr for a highlight (not offered).
    QAbstractButton *segment(ReaderAnnotationType type) const;

    static bool _requiresBody(ReaderAnnotationType type);
    static QString _annotationTypeLabel(ReaderAnnotationType type);

    // Save: closes with the chosen type and the trimmed body, unless a needed body is blank.
    void submit();
    // Closes asking for removal (type note, empty body).
    void requestRemove();

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<std::optional<ReaderAnnotationComposerResult>> _show(QWidget *context, Input input, int maxWidth);
    void _syncSegments();

    std::function<void(ReaderAnnotationComposerResult)> _onDone;
    ReaderAnnotationType _type;
    QButtonGroup *_segments;
    QPlainTextEdit *_body;
    QPushButton *_save;
    QPushButton *_remove = nullptr;
};

// The reader page's variant: same rules and result.
using ReaderAnnotationDraft = ReaderAnnotationComposerResult;

} // namespace inkvale
