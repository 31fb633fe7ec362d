#pragma once

#include "features/library/domain/plumet_types.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace inkvale {

class CoverDisplay;
class CoverResolvedImage;

// The genre's fallback colour and glyph (an icon name of the shared line icons).
struct LibraryGenreLook {
    QColor color;
    QString glyph;

    static LibraryGenreLook of(PlumetGenre genre);
};

// The genre cover: a gradient of the genre colour with its glyph, or the sample work's own
// picture for the built-in sample works.
class LibraryWorkCoverFallback : public QWidget {
    Q_OBJECT
public:
    explicit LibraryWorkCoverFallback(PlumetGenre genre, const std::optional<QString> &workId = std::nullopt,
                                      QWidget *parent = nullptr);

    PlumetGenre genre() const { return _genre; }
    bool showsSamplePicture() const { return !_sample.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PlumetGenre _genre;
    QImage _sample;
};

// A work's cover inside the user's cover frame: the cover image when its address may be
// fetched or names a file inside the application's folders (the avatar rule), else (and when
// it fails) the genre cover. Works of other people give
// only the genre and their remote address. The stored thumbnail of a local work is read by
// the library's own cover (with a workspace repository), not here.
class LibraryWorkCover : public QWidget {
    Q_OBJECT
public:
    LibraryWorkCover(PlumetGenre genre, const std::optional<QString> &workId, const QString &coverUri,
                     const std::optional<QString> &coverImageUrl, QWidget *parent = nullptr);

    // The network picture, when the cover has an http address.
    CoverResolvedImage *image() const { return _image; }
    LibraryWorkCoverFallback *fallback() const { return _fallback; }

private:
    CoverResolvedImage *_image = nullptr;
    LibraryWorkCoverFallback *_fallback = nullptr;
};

} // namespace inkvale
