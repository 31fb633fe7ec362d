#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

namespace inkvale {

// A read-only plain text wrapped to its width, for texts that run long (a path of a thousand
// names). Each distinct word is measured once; breaking into lines for another width is then
// arithmetic, where a word-wrapped label shapes the whole text again at every size query of
// its layout. Lines break at spaces and line breaks, a word wider than the line between its
// characters. Painted in the palette's text colour, only the lines in the exposed area.
class SharedWrappedText : public QWidget {
    Q_OBJECT
public:
    explicit SharedWrappedText(const QString &text, QWidget *parent = nullptr);

    const QString &text() const { return _text; }
    // The lines as drawn at this width, without the spaces they were broken at.
    QStringList linesAt(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Word {
        qsizetype start = 0;
        qsizetype length = 0;
        qreal advance = 0;
        // What one space after it adds: a space takes the font of the text before it, so it is
        // measured there (a space after Chinese text is wider than one after Latin).
        qreal spaceAfter = 0;
        // Spaces before it on the same line; line breaks before it end the line, each further
        // one leaves an empty line.
        int spacesBefore = 0;
        int breaksBefore = 0;
    };
    struct Line {
        qsizetype start = 0;
        qsizetype end = 0;
    };

    void _measure();
    qreal _advanceOf(const QString &piece) const;
    const QList<Line> &_linesFor(int width) const;
    int _lineHeight() const;

    QString _text;
    QList<Word> _words;
    qreal _space = 0;
    mutable QHash<QString, qreal> _advances;
    mutable int _laidWidth = -1;
    mutable QList<Line> _lines;
};

} // namespace inkvale
