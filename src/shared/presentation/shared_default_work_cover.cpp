/*
 * Shows a work's cover picture, or a typographic cover made from the title and author when no
 * picture can be had. SharedDefaultWorkCover puts its layers in one stack: a first image, after
 * its failure a plain ground with a second image for the same address, and after that one fails
 * the text. An address that is not accepted goes straight to the text. SharedCoverTextFallback
 * splits the title into letters once and works out their position from the current size at each
 * paint.
 */
#include "shared/presentation/shared_default_work_cover.h"

#include "app/app_theme_tokens.h"
#include "shared/presentation/cover_display.h"
#include "shared/presentation/cover_resolved_image.h"
#include "shared/data/network_image_loader.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_painted_layer.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/user_avatar.h"

#include <QPainter>
#include <QVBoxLayout>

namespace inkvale {

// Keeps at most the first five graphemes of the trimmed title, one entry each, so a letter built
// from several code units is never split.
SharedCoverTextFallback::SharedCoverTextFallback(const QString &title, const std::optional<QString> &authorName,
                                                 QWidget *parent)
    : QWidget(parent), _author(TextRules::trim(authorName.value_or(QString()))) {
    setObjectName(QStringLiteral("sharedCoverTextFallback"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const QString head = TextRules::graphemePrefix(TextRules::trim(title), 5);
    for (qsizetype at = 0; at < head.size();) {
        const QString letter = TextRules::graphemePrefix(head.mid(at), 1);
        // An empty prefix would not advance the position, and the loop would never end.
        if (letter.isEmpty()) break;
        _letters.append(letter);
        at += letter.size();
    }
}

// The y above which the letters must stay: the author line's height, 8 below it and 2 above it
// come off the cover height. With a line height of 10, a cover 160 high gives 140. Without an
// author the whole height is free.
double SharedCoverTextFallback::authorTop(const QSizeF &size) const {
    if (_author.isEmpty()) return size.height();
    return size.height() - 8 - QFontMetricsF(sharedSizedFont(8)).height() - 2;
}

// Where the column of letters is drawn, scaled down to fit but never enlarged. Five letters need 5
// * 22.5 = 112.5 of height at full size. paintEvent() derives its scale from this rectangle, so
// both must use the same font and line height.
QRectF SharedCoverTextFallback::stackRect(const QSizeF &size) const {
    if (_letters.isEmpty()) return {};
    const QFontMetricsF metrics(sharedSizedFont(18, 700));
    double widest = 0;
    for (const QString &letter : _letters) widest = std::max(widest, metrics.horizontalAdvance(letter));
    const QSizeF stack(widest, 18 * 1.25 * _letters.size());
    const auto fit = [&stack](const QSizeF &room) {
        return std::min({1.0, room.width() / std::max(1.0, stack.width()), room.height() / std::max(1.0, stack.height())});
    };
    double scale = fit(size);
    QPointF centre(size.width() / 2, size.height() / 2);
    // On a small cover the stack would run into the author line: it then fits the band
    // above that line instead.
    const double top = authorTop(size);
    if (centre.y() + stack.height() * scale / 2 > top) {
        const QRectF band(0, 4, size.width(), std::max(1.0, top - 4));
        scale = std::min(scale, fit(band.size()));
        centre = band.center();
    }
    const QSizeF drawn = stack * scale;
    return QRectF(centre.x() - drawn.width() / 2, centre.y() - drawn.height() / 2, drawn.width(), drawn.height());
}

void SharedCoverTextFallback::paintEvent(QPaintEvent *) {
    // Read at each paint, so a repaint after a scheme change picks up the new colours.
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF box(rect());
    QLinearGradient ground(box.topLeft(), box.bottomRight());
    ground.setColorAt(0, colors.primaryContainer);
    ground.setColorAt(1, AppColors::atAlpha(colors.primaryContainer, 0.72));
    painter.fillRect(box, ground);
    painter.fillRect(QRectF(5, 0, 2, box.height()), AppColors::atAlpha(colors.onPrimaryContainer, 0.16));

    if (!_letters.isEmpty()) {
        const QFont font = sharedSizedFont(18, 700);
        const double line = 18 * 1.25;
        const QRectF stack = stackRect(box.size());
        // Recovers the scale chosen by stackRect(). The letters are then laid out in unscaled
        // units, which is why the width is divided by the scale again below.
        const double scale = stack.height() / (line * _letters.size());
        painter.save();
        painter.translate(stack.topLeft());
        painter.scale(scale, scale);
        painter.setFont(font);
        painter.setPen(colors.onPrimaryContainer);
        const double width = stack.width() / scale;
        for (int i = 0; i < _letters.size(); ++i) {
            painter.drawText(QRectF(0, i * line, width, line), Qt::AlignCenter, _letters.at(i));
        }
        // The author line is placed in cover coordinates, so the shift and scale of the letters
        // must be undone first.
        painter.restore();
    }

    const QFont small = sharedSizedFont(8);
    painter.setFont(small);
    painter.setPen(AppColors::atAlpha(colors.onPrimaryContainer, 0.72));
    const QFontMetricsF metrics(small);
    // Starts 10 from the left and ends 8 from the right, hence the 18; a cover narrower than that
    // gives a footer of width 0, not a negative one.
    const QRectF footer(10, box.height() - 8 - metrics.height(), std::max(0.0, box.width() - 18), metrics.height());
    painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(_author, Qt::ElideRight, footer.width()));
}

namespace {
// Cover addresses come from the server and follow the avatar rule: an address that may be
// fetched, or a file inside the application's own folders; anything else is no picture.
QString pictureSourceOf(const std::optional<QString> &coverUrl) {
    const UserAvatarSource source = classifyUserAvatarSource(coverUrl);
    const bool drawable = source.kind == UserAvatarSourceKind::network || source.kind == UserAvatarSourceKind::localFile;
    return drawable ? source.value : QString();
}
} // namespace

SharedDefaultWorkCover::SharedDefaultWorkCover(const std::optional<QString> &coverUrl, const QString &title,
                                               const std::optional<QString> &authorName, QWidget *parent)
    : QWidget(parent), _url(pictureSourceOf(coverUrl)), _title(title), _author(authorName) {
    setObjectName(QStringLiteral("sharedDefaultWorkCover"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _stack = new QWidget;
    SharedStackFill::install(_stack);
    _display = new CoverDisplay(_stack, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_display);
    // Only what the network image loader fetches is tried: another address (a local path,
    // "file:", "httpfoo") is never read and gives the typographic cover.
    if (!NetworkImageLoader::acceptedUrl(_url, NetworkImageLoader::shared().policy())) _url.clear();
    if (_url.isEmpty()) {
        _showPlaceholder();
        return;
    }
    _first = new CoverResolvedImage(_stack);
    // Connected before setSource(), so a load that finishes during that call is noticed too.
    connect(_first, &CoverResolvedImage::loadFinished, this, [this](bool ok) {
        if (!ok) _showPlaceholder();
    });
    _first->setSource(_url);
}

// Serves two cases: with no address it adds the text cover at once, otherwise it starts the second
// attempt, whose failure leads to the text.
void SharedDefaultWorkCover::_showPlaceholder() {
    if (_first) _first->hide();
    if (_url.isEmpty()) {
        _text = new SharedCoverTextFallback(_title, _author, _stack);
        _text->show();
        return;
    }
    // A repeated failure signal from the first image must not stack up another ground and image.
    if (_second) return;
    // The placeholder tries the address once more on a quiet ground before the text cover.
    auto *ground = new SharedPaintedLayer(
        [](QPainter &painter, const QRectF &box) {
            painter.fillRect(box, SharedSchemeColors::current().surfaceContainerLow);
        },
        _stack);
    // Children added to a parent that is already visible stay hidden until shown, and this can run
    // long after the cover appeared.
    ground->show();
    _second = new CoverResolvedImage(_stack);
    connect(_second, &CoverResolvedImage::loadFinished, this, [this](bool ok) {
        // Once the text cover exists, further signals change nothing, so it is created only once.
        if (ok || _text) return;
        _second->hide();
        _text = new SharedCoverTextFallback(_title, _author, _stack);
        _text->show();
    });
    _second->show();
    _second->setSource(_url);
}

// isVisibleTo(this) ignores whether the cover itself is on screen, but leaves out an image hidden
// after it failed.
bool SharedDefaultWorkCover::showsPicture() const {
    return (_first && _first->isVisibleTo(this) && _first->hasPicture()) ||
           (_second && _second->isVisibleTo(this) && _second->hasPicture());
}

} // namespace inkvale
