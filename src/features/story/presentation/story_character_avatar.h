#pragma once

#include "app/platform/ui_task.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/presentation/story_character_visuals.h"

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace inkvale {

// Reads the bytes of a local avatar file; runs on a worker thread.
using StoryCharacterAvatarReader = std::function<std::optional<QByteArray>(const QString &path)>;

// Decoded avatar pictures, already scaled and clipped, keyed by path, side and radius. Bounded
// by the bytes of the pictures it holds; only successful reads enter it.
class StoryCharacterAvatarCache {
public:
    static constexpr qsizetype budgetBytes = 64LL * 1024 * 1024;

    static StoryCharacterAvatarCache &shared();

    std::optional<QImage> find(const QString &key) const;
    void insert(const QString &key, const QImage &picture);
    void clear() { _pictures.clear(); }
    qsizetype totalBytes() const { return _pictures.totalCost(); }

    static QString keyFor(const QString &path, int pixelSide, qreal radius);

private:
    StoryCharacterAvatarCache();
    QCache<QString, QImage> _pictures;
};

// The square picture of a character: its avatar from the avatar folder or an https address,
// else the placeholder of the name's first glyphs in the tier colour, with an optional count
// badge on the top-right corner. Any other address, and every failure, shows the placeholder
// without reading or requesting anything.
class StoryCharacterAvatar : public QWidget {
    Q_OBJECT
public:
    StoryCharacterAvatar(const StoryCharacterProfile &profile, int side, const QString &badgeText, qreal radius,
                         QWidget *parent = nullptr);

    // What the picture part shows.
    enum class Shown { placeholder, nothing, picture };
    Shown shown() const { return _shown; }
    // The square, inside the widget (the badge reaches beyond it).
    QRect squareRect() const;
    // The badge pill, or an empty rectangle without a badge.
    QRect badgeRect() const;
    bool hasBadge() const { return !_badge.isEmpty(); }
    bool isSettled() const { return _settled; }

    // How local files are read; tests count reads. Returns the reader it replaces.
    static StoryCharacterAvatarReader setLocalReader(StoryCharacterAvatarReader reader);

    // True when the address is fetched from the network (parsed scheme "http" or "https").
    static bool isNetworkAddress(const QString &trimmedUri);
    static bool isVectorAddress(const QString &trimmedUri);

signals:
    // The picture part reached its final state (picture or placeholder).
    void settled();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static UiTask<> _resolve(QPointer<StoryCharacterAvatar> self, QString uri, int pixelSide, qreal radius);
    void _show(Shown shown, const QImage &picture = {});
    void _paintPlaceholder(QPainter &painter, const QRectF &square) const;
    void _paintBadge(QPainter &painter) const;

    StoryCharacterAvatarFallback _fallback;
    QColor _tierColor;
    QColor _mutedColor;
    QColor _badgeFill;
    QColor _badgeText;
    int _side;
    qreal _radius;
    QString _badge;
    Shown _shown = Shown::placeholder;
    QImage _picture;
    bool _settled = false;
};

// The picture covering a square of `side` pixels, clipped to the corner radius.
QImage storyCharacterCoverSquare(const QImage &image, int side, qreal radius);

} // namespace inkvale
