#pragma once

#include "features/story/domain/plumet_types.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class StoryWorkspaceRepository;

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
    bool showsSamplePicture() const { return !_sample.isEmpty(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap _samplePicture(QSize pixels) const;

    PlumetGenre _genre;
    // The sample work's picture as stored (a few kilobytes), decoded only at the size drawn.
    QByteArray _sample;
    QString _sampleKey;
};

// A picture filled into its box and cropped, centred. The picture is scaled to the box on a
// worker (the network image loader keeps it by box; a network picture is read at that size
// straight away), never while painting: until the scaled picture is there the last one stays,
// or nothing is drawn.
class LibraryCoverPicture : public QWidget {
    Q_OBJECT
public:
    explicit LibraryCoverPicture(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    // A network picture instead: the loader reads it at the box's size once the box is known,
    // and again for a new box. An empty address shows nothing.
    void setAddress(const QString &address);
    QImage image() const { return _image; }
    // The box the picture fills, when it is laid out while hidden (a page of a stack).
    void setBoxSize(QSize size);
    // The picture has a box but is not scaled to it yet. Before it is laid out there is
    // nothing to wait for: it is scaled once it learns its box.
    bool waitsForScaling() const;

signals:
    // The picture scaled to the current box arrived.
    void scaledChanged();
    // The network picture could not be loaded for the current box.
    void loadFailed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSize _boxPixels() const;
    void _requestScaled();
    void _startScaling();
    // Shows the picture kept for the box, when there is one.
    bool _takeKept(QSize pixels);

    QImage _image;
    QString _address;
    QImage _scaled;
    QSize _scaledFor;
    QSize _box;
    quint64 _scaling = 0;
    bool _scalingQueued = false;
};

// What a work's cover is given. Works of other people come with the genre and their remote
// address only, so they never read a stored thumbnail.
struct LibraryWorkCoverInputs {
    PlumetGenre genre = PlumetGenre::longNovel;
    std::shared_ptr<StoryWorkspaceRepository> repository;
    std::optional<QString> workId;
    QString coverUri;
    std::optional<QString> coverImageUrl;
};

// A work's cover inside the user's cover frame. Without any cover address it is the genre
// cover and reads nothing. With a repository that keeps cover files and a work id it reads
// the stored thumbnail (once per repository, work and cover address; the last thumbnail
// stays on screen while a new one is read) and falls back to the address as a network
// picture, then to the genre cover. Otherwise the cover image URL is shown as a network
// picture when the network image loader accepts it (https), else the genre cover. A local
// path or any other address is never read from disk here.
class LibraryWorkCover : public QWidget {
    Q_OBJECT
public:
    enum class Shown { nothing, fallback, thumbnail, networkImage };

    explicit LibraryWorkCover(LibraryWorkCoverInputs inputs, QWidget *parent = nullptr);
    LibraryWorkCover(PlumetGenre genre, const std::optional<QString> &workId, const QString &coverUri,
                     const std::optional<QString> &coverImageUrl, QWidget *parent = nullptr);

    // A rebuild with new inputs: a new repository or work forgets the last thumbnail and
    // reads again, a new cover address reads again keeping it, anything else reads nothing.
    void setInputs(LibraryWorkCoverInputs inputs);
    const LibraryWorkCoverInputs &inputs() const { return _inputs; }

    Shown shown() const { return _shown; }
    // A thumbnail read or a network picture is under way.
    bool isLoading() const { return (_stored && _stored->pending) || _networkLoading; }
    // The network picture while one is in use (loading or shown).
    LibraryCoverPicture *image() const { return _network ? _picture : nullptr; }
    LibraryCoverPicture *picture() const { return _picture; }
    LibraryWorkCoverFallback *fallback() const { return _fallback; }
    // Thumbnail reads this cover started.
    int thumbnailReads() const { return _thumbnailReads; }
    // The address of the network picture in use; empty when none.
    QString networkAddress() const { return _networkAddress; }

    // "|" + cover image URL + "|" + trimmed cover URI: a stored cover reads again when it changes.
    static QString changeKey(const LibraryWorkCoverInputs &inputs);

signals:
    // What is shown changed, or a read or load settled.
    void shownChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct StoredState {
        quint64 read = 0;
        bool pending = false;
        QImage finished;
        QImage last;
    };

    void _apply(bool firstBuild, const LibraryWorkCoverInputs &previous);
    void _startThumbnailRead();
    void _thumbnailArrived(quint64 read, const QImage &image);
    void _showNetwork(const QString &address);
    void _networkFailed();
    void _leaveNetwork();
    void _show(Shown shown);
    bool _usesStoredCover(const LibraryWorkCoverInputs &inputs) const;
    void _followCoverChanges();
    void _pictureScaled();

    LibraryWorkCoverInputs _inputs;
    QMetaObject::Connection _coverChanges;
    // The repository whose cover changes are followed.
    std::weak_ptr<StoryWorkspaceRepository> _followed;
    Shown _shown = Shown::nothing;
    LibraryWorkCoverFallback *_fallback = nullptr;
    LibraryCoverPicture *_picture = nullptr;
    QWidget *_stack = nullptr;
    std::optional<StoredState> _stored;
    bool _network = false;
    bool _networkLoading = false;
    QString _networkAddress;
    quint64 _reads = 0;
    int _thumbnailReads = 0;
};

// A cover of the given width at 3:4 with the edit badge (a pencil, or a padlock when locked)
// centred over it while the pointer is over it or always when asked, and only when it can be
// tapped or is locked. The pointer is a hand over a tappable cover and "not allowed" over a
// locked one.
class LibraryCoverWithHoverEdit : public QWidget {
    Q_OBJECT
public:
    LibraryCoverWithHoverEdit(LibraryWorkCoverInputs inputs, std::function<void()> onTap, bool alwaysShowBadge,
                              bool locked, int width, QWidget *parent = nullptr);

    LibraryWorkCover *cover() const { return _cover; }
    QWidget *badge() const { return _badge; }
    bool isHovered() const { return _hovered; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _refreshBadge();

    LibraryWorkCover *_cover;
    QWidget *_badge;
    std::function<void()> _onTap;
    bool _alwaysShowBadge;
    bool _locked;
    bool _hovered = false;
};

} // namespace inkvale
