/*
 * Draws the small preview of the current appearance: a theme swatch beside a background thumbnail.
 * The selection preview resolves the appearance once, in its constructor, and builds both children
 * from it, so a later change of appearance needs a new preview widget. The swatch paints itself
 * from a preset's palette, while the thumbnail frame paints a border around a child picture or
 * icon.
 */
#include "features/settings/presentation/settings_appearance_previews.h"

#include "app/app_theme_presets.h"
#include "shared/presentation/cover_resolved_image.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_appearance_catalog.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace inkvale {

namespace {

constexpr QSize thumbnailSize(32, 20);

// The theme's page with a surface card and two short text lines.
class SettingsMiniThemePreview : public QWidget {
public:
    explicit SettingsMiniThemePreview(const QString &presetId, QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("settings-mini-theme-preview"));
        setFixedSize(thumbnailSize);
        // An id the catalog does not know leaves the palette empty, and painting then falls back
        // to the widget's own scheme colours.
        if (const auto option = SharedAppearanceCatalog::byId(presetId)) _palette = option->palette;
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const SharedSchemeColors scheme = SharedSchemeColors::of(this);
        const QColor page = _palette ? _palette->page : scheme.surface;
        const QColor surface = _palette ? _palette->surface : scheme.surfaceContainer;
        const QColor ink = _palette ? _palette->text : scheme.onSurface;
        const QColor border = _palette ? _palette->border : scheme.outlineVariant;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(border, 1));
        painter.setBrush(page);
        // The inset of half a pixel puts the border of width 1 in the middle of the outermost
        // pixels: the 32 by 20 rectangle runs from 0.5 to 31.5 and from 0.5 to 19.5, so no half of
        // the line is cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(surface);
        // The card is centred: 5 + 22 + 5 fills the width of 32, and 4 + 12 + 4 the height of 20.
        painter.drawRoundedRect(QRectF(5, 4, 22, 12), 3, 3);
        painter.setBrush(ink);
        painter.drawRoundedRect(QRectF(8, 7, 14, 2), 1, 1);
        painter.drawRoundedRect(QRectF(8, 11, 9, 2), 1, 1);
    }

private:
    std::optional<SharedAppearancePreviewPalette> _palette;
};

// Clips the cover-fitted picture to the thumbnail's rounded shape and draws its border.
class SettingsMiniBackgroundFrame : public QWidget {
public:
    explicit SettingsMiniBackgroundFrame(QWidget *parent) : QWidget(parent) { setFixedSize(thumbnailSize); }

protected:
    // Child widgets are painted over their parent, so a picture placed in the frame has to leave
    // the outer pixel free for this border to show.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(SharedSchemeColors::of(this).outlineVariant, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
};

} // namespace

SettingsAppearanceSelectionPreview::SettingsAppearanceSelectionPreview(const AppAppearanceState &appearance,
                                                                       QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settings-appearance-preview"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new SettingsMiniThemePreview(appearance.presetId, this));

    // The background in force: the stored one, or the theme's own.
    const AppBackgroundSpec background =
        appearance.background ? *appearance.background : AppThemePresets::byId(appearance.presetId).defaultBackground;
    // A missing or blank path counts as no background, even when the spec says it has an image.
    const QString path = background.hasImage() ? TextRules::trim(background.assetPath.value_or(QString())) : QString();
    if (!path.isEmpty()) {
        const auto option = SharedAppearanceCatalog::backgroundByPath(path);
        // A catalog background shows its preview asset when it has one; otherwise, as for a
        // picture the catalog does not list, the path itself is the source.
        _backgroundSource = option && option->previewAsset ? *option->previewAsset : path;
    }
    auto *frame = new SettingsMiniBackgroundFrame(this);
    frame->setObjectName(QStringLiteral("settings-mini-background-preview"));
    // The empty source decides between the two forms, so backgroundSource() always agrees with
    // what the thumbnail was built to show.
    if (_backgroundSource.isEmpty()) {
        auto *icon = new QLabel(frame);
        icon->setGeometry(frame->rect());
        icon->setAlignment(Qt::AlignCenter);
        sharedBindLineIcon(icon, QStringLiteral("hideImage"), [icon] { return SharedSchemeColors::of(icon).onSurfaceVariant; }, 14);
    } else {
        auto *image = new CoverResolvedImage(frame);
        // One pixel less on each side leaves 30 by 18 for the picture, inside the frame's border.
        image->setGeometry(frame->rect().adjusted(1, 1, -1, -1));
        image->setFit(CoverResolvedImage::Fit::cover);
        image->setSource(_backgroundSource);
    }
    row->addWidget(frame);
    // Spoken as the theme's name, as its card in the appearance sheet is.
    setAccessibleName(appText(AppThemePresets::byId(appearance.presetId).labelKey));
}

} // namespace inkvale
