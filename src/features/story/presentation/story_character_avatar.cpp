/*
 * Draws a character's square picture, or a placeholder made from its name, with an optional count
 * badge. The constructor settles at once when there is no address, no matching local file or a
 * cached picture; otherwise it starts _resolve, which loads or reads the image, has it scaled and
 * clipped by storyCharacterCoverSquare in a file task and passes the outcome to _show. Local
 * pictures go through the shared StoryCharacterAvatarCache under a key of size, radius and path,
 * while network pictures bypass it. The function that reads local files can be replaced and is
 * guarded by a mutex.
 */
#include "features/story/presentation/story_character_avatar.h"

#include "app/app_theme_tokens.h"
#include "app/platform/ui_task.h"
#include "app/theme_service.h"
#include "features/story/data/character_avatar_binary.h"
#include "shared/data/file_task.h"
#include "shared/data/network_image_loader.h"
#include "shared/domain/text_rules.h"

#include <QFile>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

constexpr int badgeShift = 4;
constexpr int badgeMinWidth = 18;
constexpr int badgeMinHeight = 16;

// Returns nothing when the file cannot be opened or is too large. An empty array is still a value
// here, and _resolve treats it as a failure.
std::optional<QByteArray> readAvatarFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // The size was checked before; a file that grew meanwhile is refused rather than cut.
    QByteArray bytes = file.read(characterAvatarMaxLocalBytes + 1);
    // The read asks for one byte more than the limit, so a file of exactly the limit passes and
    // anything longer shows up as limit + 1.
    if (bytes.size() > characterAvatarMaxLocalBytes) return std::nullopt;
    return bytes;
}

// Guards localReader(). Both are function-local statics, created at first use.
QMutex &readerMutex() {
    static QMutex mutex;
    return mutex;
}

StoryCharacterAvatarReader &localReader() {
    static StoryCharacterAvatarReader reader = readAvatarFile;
    return reader;
}


// Local avatars are small; the decoder's limits still hold for a hostile file in the folder.
NetworkImagePolicy localDecodePolicy() {
    NetworkImagePolicy policy;
    policy.maxBytes = characterAvatarMaxLocalBytes;
    return policy;
}

} // namespace

StoryCharacterAvatarCache::StoryCharacterAvatarCache() : _pictures(budgetBytes) {}

StoryCharacterAvatarCache &StoryCharacterAvatarCache::shared() {
    static StoryCharacterAvatarCache cache;
    return cache;
}

// Returns a copy of the QImage, which shares its pixels, so the picture stays valid for the widget
// even if the cache evicts the entry later.
std::optional<QImage> StoryCharacterAvatarCache::find(const QString &key) const {
    if (const QImage *hit = _pictures.object(key)) return *hit;
    return std::nullopt;
}

// QCache takes ownership of the new image and charges it by its bytes, dropping less recently used
// entries once the budget is passed. A 96 by 96 picture at 4 bytes a pixel costs 36864. QCache is
// not thread-safe and there is no lock here, so keep all cache calls on one thread.
void StoryCharacterAvatarCache::insert(const QString &key, const QImage &picture) {
    if (picture.isNull()) return;
    _pictures.insert(key, new QImage(picture), std::max<qsizetype>(1, picture.sizeInBytes()));
}

// The path comes last, so a '|' or a '%1' inside it can neither blur the fields nor be replaced by
// a later arg call. Side 60 and radius 12 give "60|12|" followed by the path.
QString StoryCharacterAvatarCache::keyFor(const QString &path, int pixelSide, qreal radius) {
    return QStringLiteral("%1|%2|%3").arg(pixelSide).arg(radius).arg(path);
}

// Colours are copied from the theme here, so a widget keeps the ones it was built with. Where it
// settles inside the constructor, settled() is not emitted, as nobody could be connected yet;
// callers have to check isSettled() first.
StoryCharacterAvatar::StoryCharacterAvatar(const StoryCharacterProfile &profile, int side, const QString &badgeText,
                                           qreal radius, QWidget *parent)
    : QWidget(parent), _side(side), _radius(radius) {
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    _fallback = StoryCharacterVisuals::buildFallback(profile.characterName);
    _tierColor = StoryCharacterVisuals::tierColor(scheme, profile.roleTier);
    _mutedColor = scheme.onSurfaceVariant;
    _badgeFill = scheme.primary;
    _badgeText = scheme.onPrimary;
    if (!TextRules::isBlank(badgeText)) _badge = badgeText;
    // The badge sits 4 pixels beyond the square's top and right edges; the widget reserves
    // them so the badge is never clipped.
    const int extra = _badge.isEmpty() ? 0 : badgeShift;
    setFixedSize(side + extra, side + extra);
    // Mouse events pass through to whatever lies beneath, so the avatar does not swallow clicks
    // meant for its row or button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const QString name = TextRules::trim(profile.characterName);
    const QString shownName = name.isEmpty() ? _fallback.leading : name;
    setAccessibleName(_badge.isEmpty() ? shownName : shownName + QLatin1Char(' ') + TextRules::trim(_badge));

    const QString uri = TextRules::trim(profile.avatarUri.value_or(QString()));
    if (uri.isEmpty()) {
        _settled = true;
        return;
    }
    // Pictures are prepared in device pixels, and the radius grows by the same factor. Side 40 at
    // a ratio of 1.5 with radius 8 gives 60 pixels and radius 8 * 60 / 40 = 12. Both values enter
    // the cache key, so find here and insert in _resolve must use the same pair.
    const int pixelSide = std::max(1, static_cast<int>(std::ceil(side * devicePixelRatioF())));
    const qreal pixelRadius = radius * pixelSide / std::max(1, side);
    if (!isNetworkAddress(uri)) {
        if (const std::optional<QString> path = characterAvatarLocalFile(uri)) {
            if (const std::optional<QImage> hit =
                    StoryCharacterAvatarCache::shared().find(StoryCharacterAvatarCache::keyFor(*path, pixelSide, pixelRadius))) {
                _shown = Shown::picture;
                _picture = *hit;
                _settled = true;
                return;
            }
        } else {
            _settled = true;
            return;
        }
    }
    // The square stays empty while a network picture loads. Local files and addresses ending in
    // .svg keep the placeholder from the start until _show replaces it.
    if (isNetworkAddress(uri) && !isVectorAddress(uri)) _shown = Shown::nothing;
    detachTask(this, _resolve(QPointer<StoryCharacterAvatar>(this), uri, pixelSide, pixelRadius), QStringLiteral("platform"));
}

bool StoryCharacterAvatar::isNetworkAddress(const QString &trimmedUri) {
    const QUrl url(trimmedUri);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Looks at the end of the whole address, so "a.SVG" counts and "a.svg?size=2" does not.
bool StoryCharacterAvatar::isVectorAddress(const QString &trimmedUri) {
    return trimmedUri.toLower().endsWith(QLatin1String(".svg"));
}

// An empty reader restores the normal file reader. The replaced one is returned, so a caller can
// put it back afterwards.
StoryCharacterAvatarReader StoryCharacterAvatar::setLocalReader(StoryCharacterAvatarReader reader) {
    QMutexLocker lock(&readerMutex());
    StoryCharacterAvatarReader previous = localReader();
    localReader() = reader ? std::move(reader) : StoryCharacterAvatarReader(readAvatarFile);
    return previous;
}

// Each path ends in exactly one _show call, with either a picture or the placeholder, so a widget
// that starts this task is settled by it.
UiTask<> StoryCharacterAvatar::_resolve(QPointer<StoryCharacterAvatar> self, QString uri, int pixelSide,
                                             qreal radius) {
    if (isNetworkAddress(uri)) {
        // The loader refuses anything but https (and loopback http where the back end itself is
        // local) without sending a request; a refusal is a null picture.
        const QImage image = co_await NetworkImageLoader::shared().load(uri);
        const auto clip = [image, pixelSide, radius] { return storyCharacterCoverSquare(image, pixelSide, radius); };
        const QImage picture = co_await runFileTask(clip);
        self->_show(picture.isNull() ? Shown::placeholder : Shown::picture, picture);
        co_return;
    }
    const std::optional<QString> path = characterAvatarLocalFile(uri);
    if (!path) {
        self->_show(Shown::placeholder);
        co_return;
    }
    StoryCharacterAvatarReader reader;
    {
        // The reader is copied under the lock and called later without it, so a slow read does not
        // block setLocalReader.
        QMutexLocker lock(&readerMutex());
        reader = localReader();
    }
    const QString file = *path;
    // Runs in the file task and captures values only, so it touches no widget. A null image stands
    // for every failure: no bytes, an empty file or data that does not decode.
    const auto readAndDecode = [reader, file, pixelSide, radius]() -> QImage {
        const std::optional<QByteArray> bytes = reader(file);
        if (!bytes || bytes->isEmpty()) return {};
        return storyCharacterCoverSquare(NetworkImageLoader::decode(*bytes, localDecodePolicy()), pixelSide, radius);
    };
    const QImage picture = co_await runFileTask(readAndDecode);
    // Failures are not cached, so a later avatar with the same path tries the file again.
    if (!picture.isNull()) {
        StoryCharacterAvatarCache::shared().insert(StoryCharacterAvatarCache::keyFor(file, pixelSide, radius), picture);
    }
    self->_show(picture.isNull() ? Shown::placeholder : Shown::picture, picture);
}

// The signal comes last, so a slot that asks for shown() or isSettled() sees the final state.
void StoryCharacterAvatar::_show(Shown shown, const QImage &picture) {
    _shown = shown;
    _picture = picture;
    _settled = true;
    update();
    emit settled();
}

// With a badge the square moves down by 4 and keeps x at 0: side 48 gives a widget of 52 by 52 and
// a square at (0, 4).
QRect StoryCharacterAvatar::squareRect() const {
    return QRect(0, _badge.isEmpty() ? 0 : badgeShift, _side, _side);
}

// Grows with the text but never below 18 by 16. For side 48 and the minimum width, x is 48 + 4 -
// 18 = 34, so the pill ends at 52, the widget's right edge. The font must match the one in
// _paintBadge, or the text no longer fits the measured pill.
QRect StoryCharacterAvatar::badgeRect() const {
    if (_badge.isEmpty()) return {};
    QFont font = this->font();
    font.setPixelSize(10);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int width = std::max(badgeMinWidth, metrics.horizontalAdvance(_badge) + 10);
    const int height = std::max(badgeMinHeight, metrics.height() + 2);
    // Right edge 4 beyond the square's, top edge 4 above it.
    return QRect(_side + badgeShift - width, 0, width, height);
}

void StoryCharacterAvatar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square = squareRect();
    if (_shown == Shown::picture) {
        // The picture has pixelSide pixels and is drawn into the logical square, so it keeps full
        // sharpness on scaled displays. Its corners are already cut.
        painter.drawImage(square, _picture);
    } else if (_shown == Shown::placeholder) {
        _paintPlaceholder(painter, square);
    }
    _paintBadge(painter);
}

void StoryCharacterAvatar::_paintPlaceholder(QPainter &painter, const QRectF &square) const {
    QPainterPath box;
    box.addRoundedRect(square, _radius, _radius);
    painter.fillPath(box, AppColors::atAlpha(_tierColor, 0.14));

    QFont leadingFont = font();
    // Font sizes follow the side: 48 gives 16 pixels for the leading part and 9 for the trailing
    // part. The floor of 1 is needed because Qt rejects a pixel size of 0.
    leadingFont.setPixelSize(std::max(1, static_cast<int>(std::lround(_side * 0.34))));
    leadingFont.setBold(true);
    QFont trailingFont = font();
    trailingFont.setPixelSize(std::max(1, static_cast<int>(std::lround(_side * 0.18))));
    const QFontMetricsF leading(leadingFont);
    const QFontMetricsF trailing(trailingFont);
    const qreal leadingWidth = leading.horizontalAdvance(_fallback.leading);
    const qreal trailingWidth = _fallback.trailing.isEmpty() ? 0 : trailing.horizontalAdvance(_fallback.trailing);
    // Centres both parts as one run. With widths of 16 and 8 the text starts 12 left of the
    // middle, and the trailing part follows at x + 16.
    const qreal x = square.center().x() - (leadingWidth + trailingWidth) / 2;
    // One line: both glyphs share the larger glyph's baseline, centred in the box.
    const qreal baseline = square.center().y() + (leading.ascent() - leading.descent()) / 2;
    painter.setFont(leadingFont);
    painter.setPen(_tierColor);
    painter.drawText(QPointF(x, baseline), _fallback.leading);
    if (!_fallback.trailing.isEmpty()) {
        painter.setFont(trailingFont);
        painter.setPen(_mutedColor);
        painter.drawText(QPointF(x + leadingWidth, baseline), _fallback.trailing);
    }
}

void StoryCharacterAvatar::_paintBadge(QPainter &painter) const {
    if (_badge.isEmpty()) return;
    const QRectF pill = badgeRect();
    QPainterPath path;
    path.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.fillPath(path, _badgeFill);
    QFont font = this->font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(_badgeText);
    painter.drawText(pill, Qt::AlignCenter, _badge);
}

// Scales until the shorter side fills the square and lets the longer one overhang. A 200 by 100
// image for side 50 becomes 100 by 50 and is drawn at x = -25, which cuts 25 pixels from each end.
// Pixels outside the rounded corners stay transparent. A null image or a side of 0 or less gives a
// null image.
QImage storyCharacterCoverSquare(const QImage &image, int side, qreal radius) {
    if (image.isNull() || side <= 0) return {};
    const QImage scaled = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
    painter.setClipPath(clip);
    painter.drawImage(QPoint((side - scaled.width()) / 2, (side - scaled.height()) / 2), scaled);
    return out;
}

} // namespace inkvale
