/*
 * Draws an invite poster with a QR code and wraps it in a card with share and copy buttons. The
 * code text picks the background, the link becomes the QR code, and one _paint() serves both the
 * screen and the exported picture. plateRect(), posterFooter() and _paint() measure the same texts
 * separately, so their fonts, gaps and line heights have to change together. On the card,
 * _shareImage() renders the poster to PNG and then shares it as a file or saves it. The _sharing
 * flag blocks the buttons until that has ended.
 */
#include "features/invite/presentation/invite_qr_card.h"

#include "app/platform/app_paths.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_share_service.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "shared/data/png_device_export.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/qr_code_matrix.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_text.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

namespace {

constexpr QColor moduleColor{0x1A, 0x1A, 0x1A};

QString assetResource(const QString &asset) { return QStringLiteral(":/") + asset; }

// The background pictures, decoded once each.
const QImage &posterBackground(const QString &asset) {
    // Entries stay for the life of the program, and a picture that fails to load is kept as a null
    // image and not tried again. The returned reference may be lost when a later call inserts
    // another picture, so use it before calling again.
    static QHash<QString, QImage> cache;
    auto it = cache.find(asset);
    if (it == cache.end()) it = cache.insert(asset, QImage(assetResource(asset)));
    return *it;
}

// Sizes are logical pixels, as everywhere on the poster.
QFont posterFont(double pixelSize, int weight) {
    return sharedTextFont(SharedTextRole::bodyMedium, weight, pixelSize);
}

// Up to `maxLines` lines of the text, the last one elided, laid out in `width`.
QStringList posterLines(const QString &text, const QFont &font, double width, int maxLines) {
    QStringList lines;
    if (text.isEmpty() || width <= 0) return lines;
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    // Breaking anywhere lets a long run without spaces, such as a code, wrap instead of running
    // past the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetricsF metrics(font);
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width has to be set before textLength() is read, because it decides how much text
        // the line takes.
        line.setLineWidth(width);
        // The last allowed line takes all the remaining text and is cut with an ellipsis. With
        // maxLines 2 and text for three lines, the second entry holds the start of line two and
        // ends in "…".
        if (lines.size() == maxLines - 1) {
            lines << metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

struct TextShadow {
    QColor color;
    QPointF offset;
};

// The lines centred in the width from `top`, with their shadows; returns the height taken.
double drawPosterLines(QPainter &painter, const QStringList &lines, const QFont &font, const QColor &color,
                       double left, double top, double width, double lineHeight, const QList<TextShadow> &shadows = {},
                       double letterSpacing = 0) {
    QFont drawn = font;
    // The spacing goes on a copy of the font before it is measured and drawn. Lines wrapped with
    // spaced letters need the same spacing here, or their width no longer matches the wrapping.
    if (letterSpacing != 0) drawn.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    painter.setFont(drawn);
    const QFontMetricsF metrics(drawn);
    const double step = metrics.height() * lineHeight;
    double y = top;
    for (const QString &line : lines) {
        const QRectF box(left, y, width, step);
        // Shadows go down first so the text lies on top of them.
        for (const TextShadow &shadow : shadows) {
            painter.setPen(shadow.color);
            painter.drawText(box.translated(shadow.offset), Qt::AlignHCenter | Qt::AlignVCenter, line);
        }
        painter.setPen(color);
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += step;
    }
    return y - top;
}

double linesHeight(const QStringList &lines, const QFont &font, double lineHeight) {
    // Has to stay the same sum as in drawPosterLines(), since the layout reserves this height
    // before the lines are drawn. Two lines of a font 20 high at 1.22 take 48.8.
    return lines.size() * QFontMetricsF(font).height() * lineHeight;
}

QString posterCodeLine(const InviteSharePosterContent &content) {
    // Nothing is put between label and code, so the label has to bring its own colon or space.
    return content.codeLabel.value_or(QString()) + TextRules::trim(content.inviteCode);
}

} // namespace

const QList<InviteSharePosterTheme> &inviteSharePosterThemes() {
    // The position in this list decides which codes get which picture: reordering changes the
    // poster of existing codes, and the count has to match the remainder taken in
    // resolveInviteSharePosterThemeIndex().
    static const QList<InviteSharePosterTheme> themes = {
        {QStringLiteral("ink-morning"), QStringLiteral("assets/images/invite_posters/friend_ink_morning.webp"),
         QStringLiteral("assets/images/invite_posters/community_ink_morning.webp")},
        {QStringLiteral("indigo-night"), QStringLiteral("assets/images/invite_posters/friend_indigo_night.webp"),
         QStringLiteral("assets/images/invite_posters/community_indigo_night.webp")},
        {QStringLiteral("paper-mountains"), QStringLiteral("assets/images/invite_posters/friend_paper_mountains.webp"),
         QStringLiteral("assets/images/invite_posters/community_paper_mountains.webp")},
    };
    return themes;
}

quint32 inviteSharePosterThemeHash(const QString &code) {
    // Trimmed and in capitals, so " ab1 " and "AB1" get the same hash and the same picture.
    const QString text = TextRules::trim(code).toUpper();
    quint32 value = 0x811C9DC5u;
    for (const QChar unit : text) {
        // An FNV-1a step over whole UTF-16 units: exclusive-or first, then multiply with 32-bit
        // wraparound. The mask clears the top bit after each unit, and changing that would change
        // the results. An empty text skips the loop and returns the start value unmasked.
        value = quint32((value ^ unit.unicode()) * 0x01000193u) & 0x7FFFFFFFu;
    }
    return value;
}

int resolveInviteSharePosterThemeIndex(const QString &code) {
    // A blank code takes the first theme without hashing.
    if (TextRules::trim(code).isEmpty()) return 0;
    // The remainder is 0, 1 or 2, which fits the three themes, so at() stays in range.
    return int(inviteSharePosterThemeHash(code) % 3);
}

const InviteSharePosterTheme &resolveInviteSharePosterTheme(const QString &code) {
    return inviteSharePosterThemes().at(resolveInviteSharePosterThemeIndex(code));
}

InviteSharePoster::InviteSharePoster(InviteSharePosterContent content, QWidget *parent)
    : QWidget(parent), _content(std::move(content)) {
    setObjectName(QStringLiteral("invite-share-poster"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Lets a layout ask heightForWidth() for the height; the card also fixes the height itself in
    // its resizeEvent().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMaximumWidth(maxWidth);
    setMinimumWidth(160);
    // Read as one picture: its heading and the link it carries.
    setAccessibleName(TextRules::trim(_content.posterTitle) + QStringLiteral(", ") + _content.link);
}

QString InviteSharePoster::backgroundAsset() const {
    const InviteSharePosterTheme &theme = resolveInviteSharePosterTheme(_content.inviteCode);
    return _content.posterType == InviteSharePosterType::community ? theme.communityAsset : theme.friendAsset;
}

// Runs the full encoding and drops the result. _paint() makes the same call, so false here means
// the poster shows the failure text in place of a code.
bool InviteSharePoster::hasCode() const { return QrCodeMatrix::encode(_content.link).has_value(); }

// Keeps the poster at four to five: a width of 360 gives a height of 450.
int InviteSharePoster::heightForWidth(int width) const { return int(std::lround(width * 1.25)); }

QSize InviteSharePoster::sizeHint() const { return {maxWidth, heightForWidth(maxWidth)}; }

namespace {

// The footer's text and height for a poster of this width.
struct PosterFooter {
    QStringList codeLines;
    QStringList appLines;
    QString inviter;
    double height = 0;
};

PosterFooter posterFooter(double width, const InviteSharePosterContent &content) {
    PosterFooter footer;
    // Takes off 24 outside the footer and 12 inside it on either side, as _paint() does, so a
    // poster 360 wide leaves 288 for the text.
    const double footerInner = width - 48 - 24;
    double contentHeight = 0;
    // A blank code drops the whole line, label included, and takes no height.
    if (!TextRules::trim(content.inviteCode).isEmpty()) {
        QFont spaced = posterFont(15, 800);
        // The same 1.15 is handed to drawPosterLines() in _paint(), so the lines are measured as
        // they are drawn.
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.15);
        footer.codeLines = posterLines(posterCodeLine(content), spaced, footerInner, 2);
        contentHeight += linesHeight(footer.codeLines, spaced, 1.0);
    }
    footer.inviter = TextRules::trim(content.inviterLabel.value_or(QString()));
    if (!footer.inviter.isEmpty()) {
        // The inviter's row replaces the app title. It takes a gap of 6 and at least 22, the
        // height of the avatar circle, even when there is no avatar.
        contentHeight += 6 + std::max(22.0, QFontMetricsF(posterFont(11, 600)).height());
    } else {
        footer.appLines = posterLines(content.appTitle, posterFont(11, 400), footerInner, 2);
        contentHeight += linesHeight(footer.appLines, posterFont(11, 400), 1.0);
    }
    footer.height = contentHeight + 18;
    return footer;
}

} // namespace

QRectF InviteSharePoster::plateRect(const QSizeF &size, const InviteSharePosterContent &content) {
    const double width = size.width();
    const double height = size.height();
    const double side = width * plateShare;
    const double inner = width - 48;
    const QStringList title = posterLines(TextRules::trim(content.posterTitle), posterFont(21, 800), inner, 2);
    // This sum is repeated in _paint() to find where the heading starts. If the two differ, the
    // heading moves closer to the plate or further from it.
    double headingHeight = linesHeight(title, posterFont(21, 800), 1.22);
    const QStringList subtitle = posterLines(TextRules::trim(content.posterSubtitle), posterFont(12, 400), inner, 2);
    if (!subtitle.isEmpty()) headingHeight += 6 + linesHeight(subtitle, posterFont(12, 400), 1.35);
    // The block is the heading, a gap of 22 and the square plate, placed as one piece.
    const double block = headingHeight + 22 + side;
    // Centred across, a little below the middle (alignment 0.07); on a narrow poster the block
    // rises so the footer never covers the code.
    const double footerTop = height - height * 0.075 - posterFooter(width, content).height;
    // With height 450, a block of 300 and a footer 60 high, the first value is 150 * 1.07 / 2 =
    // 80.25. The footer's top is at 356.25, which leaves 48.25 for the second, so the block starts
    // at 48.25. The outer max keeps it from starting above the poster.
    const double top = std::max(0.0, std::min((height - block) * (1.0 + 0.07) / 2.0, footerTop - 8 - block));
    return {(width - side) / 2.0, top + headingHeight + 22, side, side};
}

QImage InviteSharePoster::render(double pixelRatio) const {
    // A widget without a size or a ratio of zero or less gives a null image, which callers have to
    // test for.
    if (width() <= 0 || height() <= 0 || pixelRatio <= 0) return {};
    const QSize pixels(int(std::lround(width() * pixelRatio)), int(std::lround(height() * pixelRatio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.fill(Qt::transparent);
    // Set before the painter is made, so _paint() can go on using logical units: at ratio 3 a
    // poster of 360 by 450 fills 1080 by 1350 pixels.
    image.setDevicePixelRatio(pixelRatio);
    QPainter painter(&image);
    _paint(painter, QSizeF(width(), height()), pixelRatio);
    painter.end();
    return image;
}

void InviteSharePoster::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    _paint(painter, QSizeF(width(), height()), devicePixelRatioF());
}

// Both paintEvent() and render() come here, so the exported picture follows the same layout as the
// screen. Positions are logical; pixelRatio matters just for fitting the QR modules to device
// pixels.
void InviteSharePoster::_paint(QPainter &painter, const QSizeF &size, double pixelRatio) const {
    const double width = size.width();
    const double height = size.height();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(), size), 20, 20);
    // The clip stays on for the rest of the drawing, so the picture and the veil both end at the
    // rounded corners.
    painter.setClipPath(clip);

    // 1. The picture, covering the poster.
    const QImage &background = posterBackground(backgroundAsset());
    if (!background.isNull()) {
        // The larger factor fills both directions and the surplus is cut equally from both sides.
        // A picture of 900 by 900 on 360 by 450 gets scale 0.5, shows 720 by 900 of its pixels and
        // starts at x 90.
        const double scale = std::max(width / background.width(), height / background.height());
        const QSizeF shown(width / scale, height / scale);
        const QRectF source((background.width() - shown.width()) / 2, (background.height() - shown.height()) / 2,
                            shown.width(), shown.height());
        painter.drawImage(QRectF(QPointF(), size), background, source);
    } else {
        // Stands in when the picture could not be loaded, so the white heading still has a dark
        // ground.
        painter.fillRect(QRectF(QPointF(), size), QColor(0xFF2A3A4A));
    }
    // 2. The veil.
    QLinearGradient veil(0, 0, 0, height);
    // fromRgba() keeps the alpha in the top byte, which the plain QColor constructor would ignore.
    // The veil is strongest at the top behind the heading, with alpha 101, falls to 16 in the
    // middle and rises to 49 at the bottom.
    veil.setColorAt(0.0, QColor::fromRgba(0x650B1624));
    veil.setColorAt(0.5, QColor::fromRgba(0x100B1624));
    veil.setColorAt(1.0, QColor::fromRgba(0x310B1624));
    painter.fillRect(QRectF(QPointF(), size), veil);

    // 3. Heading and plate.
    const double inner = width - 48;
    const QRectF plate = plateRect(size, _content);
    const QFont titleFont = posterFont(21, 800);
    const QFont subtitleFont = posterFont(12, 400);
    const QStringList title = posterLines(TextRules::trim(_content.posterTitle), titleFont, inner, 2);
    const QStringList subtitle = posterLines(TextRules::trim(_content.posterSubtitle), subtitleFont, inner, 2);
    double headingHeight = linesHeight(title, titleFont, 1.22);
    if (!subtitle.isEmpty()) headingHeight += 6 + linesHeight(subtitle, subtitleFont, 1.35);
    // Works back up from the plate by the same gap and heading height that plateRect() added.
    double y = plate.top() - 22 - headingHeight;
    // The returned height moves y to the end of the title, from where the subtitle starts 6 lower.
    y += drawPosterLines(painter, title, titleFont, Qt::white, 24, y, inner, 1.22,
                         {{QColor::fromRgba(0xD9001428), {0, 2}}, {QColor::fromRgba(0xB3001428), {1, 1}}});
    if (!subtitle.isEmpty()) {
        drawPosterLines(painter, subtitle, subtitleFont, Qt::white, 24, y + 6, inner, 1.35,
                        {{QColor::fromRgba(0xE0001428), {0, 2}}});
    }

    painter.setPen(Qt::NoPen);
    // Three faint rectangles from large to small overlap towards the middle, which gives a soft
    // shadow edge. They are shifted down by 8 and painted before the white plate that covers their
    // centre.
    for (int spread = 3; spread >= 1; --spread) {
        painter.setBrush(QColor(5, 14, 24, 12));
        painter.drawRoundedRect(plate.translated(0, 8).adjusted(-spread * 3, -spread * 2, spread * 3, spread * 3), 16, 16);
    }
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(plate, 14, 14);
    // Leaves a white rim of 8 around the code inside the plate.
    const QRectF codeArea = plate.adjusted(8, 8, -8, -8);
    if (const std::optional<QrCodeMatrix> matrix = QrCodeMatrix::encode(_content.link)) {
        // Whole device pixels per module, never smoothed, centred in the plate.
        const int modules = matrix->size();
        // An area 200 wide at ratio 2 has 400 device pixels. For 33 modules that gives 12 pixels
        // each, 396 in total, with 2 left over on either side.
        const int devicePixels = int(std::floor(codeArea.width() * pixelRatio));
        // At least one pixel per module; if the area has fewer pixels than modules, the code is
        // drawn larger than the area and stays centred on it.
        const int module = std::max(1, devicePixels / modules);
        const int drawn = module * modules;
        // Keeps the render hints and the scale for this block apart, so that restore() brings back
        // smoothing and logical units for the footer.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Cancels the device ratio so one painter unit is one device pixel and the whole-number
        // rectangles below meet without seams.
        painter.scale(1.0 / pixelRatio, 1.0 / pixelRatio);
        const int originX = int(std::lround(codeArea.left() * pixelRatio)) + (devicePixels - drawn) / 2;
        const int originY = int(std::lround(codeArea.top() * pixelRatio)) + (devicePixels - drawn) / 2;
        for (int row = 0; row < modules; ++row) {
            for (int column = 0; column < modules; ++column) {
                // dark() takes the column first and then the row; swapping them would mirror the
                // code along its diagonal.
                if (matrix->dark(column, row)) {
                    painter.fillRect(QRect(originX + column * module, originY + row * module, module, module),
                                     moduleColor);
                }
            }
        }
        painter.restore();
    } else {
        painter.setPen(QColor(0xFF527087));
        painter.setFont(posterFont(10, 600));
        painter.drawText(codeArea, Qt::AlignCenter | Qt::TextWordWrap,
                         AppLocalizations(LocalizationRuntime::current()).invitePosterQrFailed());
    }

    // 4. The footer, its bottom 7.5 % of the height above the edge.
    const double footerInner = inner - 24;
    const QFont codeFont = posterFont(15, 800);
    const QFont labelFont = posterFont(11, 600);
    const QFont appFont = posterFont(11, 400);
    // The same call that plateRect() used to keep clear of the footer, so the height drawn here is
    // the height reserved there.
    const PosterFooter text = posterFooter(width, _content);
    const QStringList &codeLines = text.codeLines;
    const QStringList &appLines = text.appLines;
    const QString &inviter = text.inviter;
    // The URL merely decides whether the circle is shown; no picture is loaded from it here.
    const bool withAvatar = !inviter.isEmpty() && !TextRules::isBlank(_content.inviterAvatarUrl.value_or(QString()));
    const QRectF footer(24, height - height * 0.075 - text.height, inner, text.height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0xEFFFFFFF));
    painter.drawRoundedRect(footer, 12, 12);
    double line = footer.top() + 9;
    if (!codeLines.isEmpty()) {
        // codeFont itself has no letter spacing, so the 1.15 has to be passed here to match the
        // wrapping in posterFooter().
        line += drawPosterLines(painter, codeLines, codeFont, QColor(0xFF18324A), footer.left() + 12, line, footerInner, 1.0,
                                {}, 1.15);
    }
    if (!inviter.isEmpty()) {
        line += 6;
        const QFontMetricsF metrics(labelFont);
        // 29 is the 22 of the circle and a gap of 7, taken off before the label is shortened so
        // that both fit in the row.
        const QString label = metrics.elidedText(inviter, Qt::ElideRight, footerInner - (withAvatar ? 29 : 0));
        const double rowWidth = metrics.horizontalAdvance(label) + (withAvatar ? 29 : 0);
        // Centres circle and label as one group: with 288 available and a label 100 wide, the row
        // is 129 and starts 79.5 in from the padding.
        double x = footer.left() + 12 + (footerInner - rowWidth) / 2;
        // Has to match the row height counted in posterFooter(), or the text would no longer sit
        // evenly in the footer.
        const double rowHeight = std::max(22.0, metrics.height());
        if (withAvatar) {
            // The avatar's circle with the label's first letter.
            painter.setBrush(QColor(0xFFDCE6EE));
            painter.drawEllipse(QRectF(x, line + (rowHeight - 22) / 2, 22, 22));
            painter.setPen(QColor(0xFF354B60));
            painter.setFont(posterFont(9, 700));
            painter.drawText(QRectF(x, line + (rowHeight - 22) / 2, 22, 22), Qt::AlignCenter,
                             TextRules::trim(_content.inviterLabel.value_or(QString())).right(1));
            x += 29;
        }
        // Sets pen and font again, because drawing the avatar's letter changes the font.
        painter.setPen(QColor(0xFF354B60));
        painter.setFont(labelFont);
        painter.drawText(QRectF(x, line, rowWidth, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, label);
    } else {
        drawPosterLines(painter, appLines, appFont, QColor(0xFF527087), footer.left() + 12, line, footerInner, 1.0);
    }
}

InviteQrCard::InviteQrCard(InviteQrCardInputs inputs, QWidget *parent) : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("invite-qr-card"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _poster = new InviteSharePoster(_inputs.poster, this);
    // A starting height for the full width; resizeEvent() corrects it when the card is narrower.
    _poster->setFixedHeight(_poster->heightForWidth(InviteSharePoster::maxWidth));
    column->addWidget(_poster, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    auto *description = new QLabel(_inputs.description, this);
    description->setObjectName(QStringLiteral("invite-qr-description"));
    description->setTextFormat(Qt::PlainText);
    description->setWordWrap(true);
    description->setProperty("appText", QStringLiteral("bodySmall"));
    column->addWidget(description);
    column->addSpacing(12);

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    // No share service, or one that cannot share files, turns the button into a save button.
    // _shareImage() asks the same question again on each click, while this text is chosen once.
    const bool saves = !_inputs.shareService || !_inputs.shareService->canShareFiles();
    const QString primaryText =
        saves ? AppLocalizations(LocalizationRuntime::current()).invitePosterSaveAction() : _inputs.primaryLabel;
    _primary = new QPushButton(primaryText, this);
    _primary->setObjectName(QStringLiteral("invite-qr-primary"));
    _primary->setProperty("appButton", QStringLiteral("outlined"));
    _primary->setAccessibleName(primaryText);
    _primary->setCursor(Qt::PointingHandCursor);
    _primary->setMinimumHeight(40);
    sharedBindLineIcon(_primary, QStringLiteral("qrCode"), [] { return ThemeService::instance()->theme().scheme.primary; }, 18);
    // A layout inside the button holds the spinner at its left edge, over the button's own
    // painting.
    auto *inside = new QHBoxLayout(_primary);
    inside->setContentsMargins(12, 0, 12, 0);
    _primarySpinner = new SharedProgressRing(16, ThemeService::instance()->theme().scheme.primary, _primary);
    _primarySpinner->setObjectName(QStringLiteral("invite-qr-spinner"));
    _primarySpinner->hide();
    inside->addWidget(_primarySpinner, 0, Qt::AlignLeft | Qt::AlignVCenter);
    inside->addStretch(1);
    connect(_primary, &QPushButton::clicked, this, [this] {
        // Clicks during a running share are dropped here, and _shareImage() tests the flag again.
        if (!_sharing) detachTask(this, _shareImage(), QStringLiteral("invite"));
    });
    row->addWidget(_primary, 2);

    const auto iconButton = [this](const QString &name, const QString &icon, const std::optional<QString> &tip,
                                   const std::function<void()> &action) {
        auto *button = new QToolButton(this);
        button->setObjectName(name);
        button->setProperty("appButton", QStringLiteral("outlined"));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setIconSize(QSize(20, 20));
        button->setMinimumHeight(40);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setCursor(Qt::PointingHandCursor);
        sharedBindLineIcon(button, icon, [] { return ThemeService::instance()->theme().scheme.primary; }, 20);
        // Without a tip the button gets neither a tooltip nor an accessible name.
        if (tip) {
            button->setToolTip(sharedPlainToolTip(*tip));
            button->setAccessibleName(*tip);
        }
        // The action is copied into the connection, and an empty one is not connected at all, so
        // calling it needs no further test.
        if (action) connect(button, &QToolButton::clicked, this, [this, action] {
            if (!_sharing) action();
        });
        return button;
    };
    _copyCode = iconButton(QStringLiteral("invite-qr-copy-code"), QStringLiteral("copy"), _inputs.copyCodeTooltip,
                           _inputs.onCopyCode);
    _copyLink = iconButton(QStringLiteral("invite-qr-copy-link"), QStringLiteral("link"), _inputs.copyLinkTooltip,
                           _inputs.onCopyLink);
    row->addWidget(_copyCode, 1);
    row->addWidget(_copyLink, 1);
    // A signed-out card has no code of its own: no dead, unnamed button in its place.
    _copyCode->setVisible(bool(_inputs.onCopyCode));
    _copyLink->setVisible(bool(_inputs.onCopyLink));
    column->addLayout(row);
    // Sets the first enabled state and hides the spinner through the same path that later changes
    // take.
    _updateControls();
}

void InviteQrCard::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The layout gives the poster min(360, width) across; its height follows.
    const int width = std::min(InviteSharePoster::maxWidth, this->width());
    // The comparison avoids setting an unchanged height, which would ask for another layout pass
    // for nothing. A card 300 wide gives a poster 375 high.
    if (width > 0 && _poster->height() != _poster->heightForWidth(width)) _poster->setFixedHeight(_poster->heightForWidth(width));
}

void InviteQrCard::_updateControls() {
    _primary->setEnabled(!_sharing);
    // Both conditions are needed: without the second, the end of a share would enable a button
    // that has no action.
    _copyCode->setEnabled(!_sharing && bool(_inputs.onCopyCode));
    _copyLink->setEnabled(!_sharing && bool(_inputs.onCopyLink));
    _primarySpinner->setVisible(_sharing);
    // The 34 clears the spinner, which starts 12 in and is 16 wide, and leaves a gap of 6 before
    // the text. An empty sheet removes the padding again.
    _primary->setStyleSheet(_sharing ? QStringLiteral("QPushButton { padding-left: 34px; }") : QString());
}

std::optional<QByteArray> InviteQrCard::_capturePng() const {
    if (!_poster) return std::nullopt;
    // A fixed ratio of 3 makes the picture's sharpness independent of the screen; a poster at its
    // full 360 by 450 becomes 1080 by 1350 pixels.
    const QImage image = _poster->render(3.0);
    if (image.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed encoding and an empty result both return nothing, which _shareImage() reports as a
    // failure.
    if (!image.save(&buffer, "PNG") || bytes.isEmpty()) return std::nullopt;
    return bytes;
}

std::optional<QString> InviteQrCard::_writePrivateFile(const QByteArray &bytes, const QString &folder) {
    // The name carries the time in milliseconds; if that name is already taken, the open below
    // fails instead of overwriting the file.
    const QString path = QDir(folder).filePath(QStringLiteral("invite_qr_%1.png").arg(QDateTime::currentMSecsSinceEpoch()));
    QFile file(path);
    // A new file only, readable by this user alone.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        return std::nullopt;
    }
    // A short write or a failed flush, as on a full disk, returns nothing, so a cut-off picture is
    // not passed on.
    if (file.write(bytes) != bytes.size() || !file.flush()) return std::nullopt;
    file.close();
    return path;
}

UiTask<> InviteQrCard::_shareImage() {
    if (_sharing) co_return;
    // Set before the first suspension, so a second click finds the flag and returns at once.
    _sharing = true;
    _updateControls();
    // The copy lives in the coroutine and keeps the services it points to alive while a share or
    // save dialog is open.
    const InviteQrCardInputs inputs = _inputs;
    bool failed = false;
    try {
        const std::optional<QByteArray> bytes = _capturePng();
        if (!bytes) {
            failed = true;
        } else if (inputs.shareService && inputs.shareService->canShareFiles()) {
            // A private folder (0700) that goes with the share.
            QTemporaryDir folder(QDir(AppPaths::temporaryDirectory()).filePath(QStringLiteral("share-XXXXXX")));
            // If the folder could not be created, nothing is written and the share counts as
            // failed.
            const std::optional<QString> path = folder.isValid() ? _writePrivateFile(*bytes, folder.path()) : std::nullopt;
            if (!path) {
                failed = true;
            } else {
                SharePayload payload;
                payload.type = SharePayloadType::file;
                payload.filePaths = {*path};
                payload.subject = inputs.shareSubject;
                payload.mimeType = QStringLiteral("image/png");
                co_await inputs.shareService->share(payload);
            }
        } else {
            // This desktop cannot hand a file to anyone: the author saves it instead.
            const std::shared_ptr<AppFilePicker> picker = inputs.filePicker;
            // The coroutine reads picker from this closure after it has been suspended, so pick
            // has to stay alive until the export below has finished. Without a picker it answers
            // with no path.
            const PngSavePathPicker pick = [picker](QString suggested) -> QCoro::Task<std::optional<QString>> {
                if (!picker) co_return std::nullopt;
                const QStringList extensions(QString::fromLatin1("png"));
                co_return co_await picker->pickSavePath(suggested, extensions);
            };
            const QString name = QStringLiteral("invite_qr_%1.png").arg(QDateTime::currentMSecsSinceEpoch());
            // A false result shows neither the saved message nor the failure message; an exception
            // does lead to the failure message.
            const bool saved = co_await exportPngToDeviceImpl(*bytes, name, pick);
            if (saved) AppSnackBar::show(this, AppLocalizations(LocalizationRuntime::current()).invitePosterSaved());
        }
    } catch (...) {
        failed = true;
    }
    // The catch above takes every exception, so after success and failure alike the run gets here
    // and the buttons are enabled again.
    if (failed) _showFailure();
    _sharing = false;
    _updateControls();
}

void InviteQrCard::_showFailure() { AppSnackBar::show(this, _inputs.failureMessage); }

} // namespace inkvale
