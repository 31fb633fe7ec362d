#pragma once

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

namespace inkvale {

class CoverDisplay;
class CoverResolvedImage;

// The typographic cover: the first five characters of the title stacked on a tinted ground,
// a spine line and the author along the bottom.
class SharedCoverTextFallback : public QWidget {
    Q_OBJECT
public:
    SharedCoverTextFallback(const QString &title, const std::optional<QString> &authorName, QWidget *parent = nullptr);

    // The characters stacked on the cover, one per line.
    QStringList letters() const { return _letters; }
    QString author() const { return _author; }
    // Where the stacked characters are drawn in a box of the given size, and the top of the
    // author line (the box height when there is no author).
    QRectF stackRect(const QSizeF &size) const;
    double authorTop(const QSizeF &size) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList _letters;
    QString _author;
};

// The cover of a work without a cover view of its own, inside the user's cover frame: the
// picture of the cover address, which comes from the server and so follows the avatar rule
// (an address that may be fetched, or a file inside the application's folders); when that
// fails, the same address once more on a quiet ground; when that fails too (or there is no
// usable address), the typographic cover.
class SharedDefaultWorkCover : public QWidget {
    Q_OBJECT
public:
    SharedDefaultWorkCover(const std::optional<QString> &coverUrl, const QString &title,
                           const std::optional<QString> &authorName, QWidget *parent = nullptr);

    CoverDisplay *display() const { return _display; }
    // The typographic cover once it is shown (nothing before).
    SharedCoverTextFallback *textFallback() const { return _text; }
    bool showsPicture() const;

private:
    void _showPlaceholder();

    QString _url;
    QString _title;
    std::optional<QString> _author;
    CoverDisplay *_display = nullptr;
    QWidget *_stack = nullptr;
    QPointer<CoverResolvedImage> _first;
    QPointer<CoverResolvedImage> _second;
    QPointer<SharedCoverTextFallback> _text;
};

} // namespace inkvale
