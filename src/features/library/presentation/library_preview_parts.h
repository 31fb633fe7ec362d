#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace inkvale {

class SharedText;

// The parts the work overview's previews share: a fixed-height box of two panes, rows that
// select, rows with a dot and two lines, a pane header and a muted note.

// The box keyed `key`: the left pane (5 shares), a 1-pixel line in the outline colour with
// 10 pixels on each side, the right pane (4 shares).
QWidget *libraryPreviewSplit(const QString &key, int height, QWidget *left, QWidget *right, QWidget *parent = nullptr);
// The rows one under another, 6 apart, scrolling inside its pane; `after` (optional) under them.
QScrollArea *libraryPreviewScroll(const QList<QWidget *> &rows, QWidget *after = nullptr);
// A header line: the title (large label, one line) and, at the right, a small muted text.
QWidget *libraryPreviewHeader(const QString &title, const QString &trailing);
// The right pane: the header, 8 below it the rows scrolling, or the centred note without rows.
QWidget *libraryPreviewDetailPane(const QString &key, const QString &title, const QString &trailing,
                                  const QList<QWidget *> &rows, const QString &emptyNote);
// Small muted body text; centred in its pane when asked.
QLabel *libraryPreviewNote(const QString &text, bool centred);
// The text shown in place of a preview that has nothing: body text in the muted colour with
// 8 pixels above and below.
QWidget *libraryPreviewEmpty(const QString &text);

// A rounded row that answers a tap: tinted with the primary container at 34 % while
// selected, else the low surface container. Its content is laid out by the caller.
class LibraryPreviewRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit LibraryPreviewRow(const QString &key, const QString &accessibleName, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return _selected; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _selected = false;
};

// A row of a detail list: a 6 by 6 dot in the primary colour (4 down, 6 before the text)
// and the title (small body text) over the subtitle (small muted label), each one line.
class LibraryPreviewDotRow : public QAbstractButton {
    Q_OBJECT
public:
    LibraryPreviewDotRow(const QString &key, const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    QString title() const;
    QString subtitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SharedText *_title;
    SharedText *_subtitle;
};

} // namespace inkvale
