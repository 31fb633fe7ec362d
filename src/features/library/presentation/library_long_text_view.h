#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTimer>

namespace inkvale {

// A read-only view of a text that may run to millions of characters. The document takes the
// first slice at once and the rest slice by slice once the view has been painted, so the view
// shows without waiting for the whole text to be laid into the document. Select-all, moving to
// the end and the context menu first take in the rest, so they act on the whole text.
class LibraryLongTextView : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr qsizetype firstSliceChars = 16 * 1024;
    static constexpr qsizetype sliceChars = 128 * 1024;

    explicit LibraryLongTextView(QString text, QWidget *parent = nullptr);

    const QString &text() const { return _text; }
    bool isFilled() const { return _filled >= _text.size(); }
    // Takes in the rest of the text now.
    void fill();

    // Where a slice from `from` of about `limit` characters ends: after the last line break in
    // it, else after the first one past it, else at the end of the text.
    static qsizetype sliceEnd(const QString &text, qsizetype from, qsizetype limit);

signals:
    void filled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void _appendUpTo(qsizetype end);
    void _fillSlice();

    QString _text;
    qsizetype _filled = 0;
    QTimer _slices;
};

} // namespace inkvale
