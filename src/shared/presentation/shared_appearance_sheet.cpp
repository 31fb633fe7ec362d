/*
 * Builds a sheet on which the user picks a theme, a page background and a background strength,
 * previewing each choice in the sheet's own colours. The sheet holds three working values, the
 * theme id, the path and the opacity; cards and slider write them through its handlers, and
 * painting reads them back. A handler changes the value first, then redraws, then calls the
 * matching callback in the config, so the caller hears of a choice after the sheet already shows
 * it. Construction has to build the widgets before restyling, because restyling writes to them
 * directly. The closing function wraps the sheet in an app sheet and feeds it a fresh config when
 * the app theme changes.
 */
#include "shared/presentation/shared_appearance_sheet.h"

#include "app/app_theme.h"
#include "app/app_theme_presets.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "shared/presentation/cover_resolved_image.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_horizontal_scroll.h"
#include "shared/presentation/shared_ink_box.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_painted_layer.h"
#include "shared/presentation/shared_panels.h"
#include "shared/presentation/shared_pressable_accessible.h"
#include "shared/presentation/shared_text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

namespace {

// Both kinds of card use this size, and the strip takes its fixed height from it, so a taller card
// needs no second change there.
constexpr int appearanceCardWidth = 96;
constexpr int appearanceCardHeight = 68;
constexpr int appearanceSliderSteps = 20;

// The disc is 18 wide and sits 6 from the top and right edges: on a card 96 wide it spans x 72 to
// 90. Taking 3 off each side leaves 12 by 12 for the tick, the size its pixmap is requested at.
// The tick colour is derived from the accent so that it stands out on light and dark accents
// alike.
void appearanceCheckBadge(QPainter &painter, const QRectF &card, const QColor &accent) {
    const QRectF badge(card.right() - 6 - 18, card.top() + 6, 18, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawEllipse(badge);
    painter.drawPixmap(badge.toRect().adjusted(3, 3, -3, -3),
                       sharedLineIcon(QStringLiteral("check"), AppThemeContrast::preferredOnColor(accent), 12).pixmap(12, 12));
}

void appearanceBorder(QPainter &painter, const QRectF &card, bool selected, const QColor &text, const QColor &border) {
    const qreal width = selected ? 2 : 1;
    painter.setPen(QPen(selected ? text : border, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card.adjusted(width / 2, width / 2, -width / 2, -width / 2), 16, 16);
}

// Half of the icon's 24 is taken from the centre on both axes, so the offset of 12 has to change
// together with the icon size.
void appearanceIcon(QPainter &painter, const QRectF &card, const QString &name, const QColor &color) {
    const QPixmap icon = sharedLineIcon(name, color, 24).pixmap(24, 24);
    painter.drawPixmap(QPointF(card.center().x() - 12, card.center().y() - 12), icon);
}

// The strips hold more cards than fit: a thin scroll bar under the cards shows it and lets
// a mouse drag them along.
constexpr int appearanceStripBarHeight = 6;

// Lays the given cards in one row inside a horizontal scroller and returns that scroller. The
// cards become children of the strip here, which is why they can be created without a parent; the
// caller's list keeps plain pointers for later repaints.
QWidget *appearanceStrip(const QList<QWidget *> &cards, QWidget *parent) {
    auto *scroll = new SharedHorizontalScroll(
        [&cards](QWidget *context) {
            auto *strip = new QWidget;
            auto *row = new QHBoxLayout(strip);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(10);
            for (QWidget *card : cards) row->addWidget(card);
            // Takes up spare width, so that a few cards in a wide sheet stay together at the
            // leading edge instead of spreading out.
            row->addStretch(1);
            return sharedStripScrollArea(context, strip, true);
        },
        parent);
    // The view is looked up after construction because the bar's policy and style belong to the
    // scroll area, not to the wrapper around it.
    if (QAbstractScrollArea *area = scroll->scrollView()) {
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        area->horizontalScrollBar()->setObjectName(QStringLiteral("appearanceStripScrollBar"));
        area->horizontalScrollBar()->setStyleSheet(
            QStringLiteral("QScrollBar:horizontal { height: %1px; margin-top: 2px; background: transparent; border: none; }"
                           "QScrollBar::handle:horizontal { background: rgba(128, 128, 128, 140); border-radius: 2px; "
                           "min-width: 32px; }"
                           "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; border: none; }"
                           "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }")
                .arg(appearanceStripBarHeight));
    }
    // The bar's height is added to the card's, 68 + 6 = 74, so that showing the bar does not cover
    // the lower edge of the cards.
    scroll->setFixedHeight(appearanceCardHeight + appearanceStripBarHeight);
    return scroll;
}

// Space, Return and Enter choose a card only when no modifier is reported. Other combinations fall
// through to QWidget, which leaves shortcuts such as Ctrl+Return to the widgets above.
bool appearanceChooseKey(const QKeyEvent *event) {
    return event->modifiers() == Qt::NoModifier &&
           (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
}

} // namespace

// One theme: its page colour with three bars of text, or the paint roller for follow-app.
class SharedAppearanceThemeCard : public QWidget {
public:
    // The card reads the sheet's selected theme while painting and when asked for its state, so it
    // keeps no flag of its own that could go stale. The sheet must have its config set before it
    // creates cards, since the label is fetched here once.
    SharedAppearanceThemeCard(SharedAppearanceSheet *sheet, SharedAppearanceThemeOption option)
        : _sheet(sheet), _option(std::move(option)) {
        // SharedAppearanceSheet::themeCard finds the card by this exact prefix and id, so the two
        // strings have to change together.
        setObjectName(QStringLiteral("appearance-theme-") + _option.id);
        setFixedSize(appearanceCardWidth, appearanceCardHeight);
        setCursor(Qt::PointingHandCursor);
        // Painted cards: the label is what a screen reader announces, and the keyboard chooses too.
        setFocusPolicy(Qt::StrongFocus);
        if (sheet->_config.themeLabel) {
            setToolTip(sheet->_config.themeLabel(_option));
            setAccessibleName(sheet->_config.themeLabel(_option));
        }
        // One theme of several: a screen reader hears which is chosen and can choose another.
        SharedAccessibleLook look;
        look.role = QAccessible::RadioButton;
        // Evaluated at each query, so the answer follows the selection without the card being told
        // of a change.
        look.state = [this](QAccessible::State &state) {
            state.checkable = true;
            state.checked = _sheet->_selectedThemeId == _option.id;
        };
        sharedExposeAs(this, [this] { _sheet->_selectTheme(_option.id); }, look);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const SharedAppearancePreviewPalette &palette = _option.palette;
        const bool selected = _sheet->_selectedThemeId == _option.id;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.page);
        painter.drawRoundedRect(card, 16, 16);
        // Follow-app gets an icon in place of the text bars; the other kinds share the drawing
        // below.
        if (_option.kind == SharedAppearanceThemeKind::followApp) {
            appearanceIcon(painter, card, QStringLiteral("paintRoller"), palette.secondaryText);
        } else {
            const double left = 12;
            // On a card 68 high the first bar starts at 68 / 2 - 8 = 26, and the others follow at
            // 36 and 45. The middle bar is as wide as the card less both margins, 96 - 24 = 72.
            const double top = card.height() / 2 - 8;
            painter.setBrush(AppColors::atAlpha(palette.text, 0.78));
            painter.drawRoundedRect(QRectF(left, top, 38, 4), 2, 2);
            painter.setBrush(AppColors::atAlpha(palette.text, 0.16));
            painter.drawRoundedRect(QRectF(left, top + 10, card.width() - 2 * left, 3), 1.5, 1.5);
            painter.setBrush(AppColors::atAlpha(palette.text, 0.12));
            painter.drawRoundedRect(QRectF(left, top + 19, 52, 3), 1.5, 1.5);
        }
        // Drawn after the fill and the bars so that nothing covers the outline, with the badge
        // last on top of it.
        appearanceBorder(painter, card, selected, palette.text, AppColors::atAlpha(palette.border, 0.9));
        if (selected) appearanceCheckBadge(painter, card, palette.accent);
    }

    void mouseReleaseEvent(QMouseEvent *event) override {
        // Choosing on release, and only inside the card, lets the user back out by dragging off
        // before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            _sheet->_selectTheme(_option.id);
        }
    }

    void keyPressEvent(QKeyEvent *event) override {
        if (appearanceChooseKey(event)) {
            _sheet->_selectTheme(_option.id);
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    SharedAppearanceSheet *_sheet;
    SharedAppearanceThemeOption _option;
};

// One page background: its picture, or an icon for follow-app, none and a custom image not
// yet chosen; the custom card shows the chosen custom image under a faint veil.
class SharedAppearanceBackgroundCard : public QWidget {
public:
    // Stacks three layers: the card's own painting with the icons at the bottom, the image child
    // above it, and the overlay child on top. Qt paints children over their parent, and later
    // siblings over earlier ones, so the overlay has to be created after the image.
    SharedAppearanceBackgroundCard(SharedAppearanceSheet *sheet, SharedAppearanceBackgroundOption option)
        : _sheet(sheet), _option(std::move(option)) {
        // SharedAppearanceSheet::backgroundCard searches for this same prefix and id.
        setObjectName(QStringLiteral("appearance-background-") + _option.id);
        setFixedSize(appearanceCardWidth, appearanceCardHeight);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        if (sheet->_config.backgroundLabel) {
            setToolTip(sheet->_config.backgroundLabel(_option));
            setAccessibleName(sheet->_config.backgroundLabel(_option));
        }
        SharedAccessibleLook look;
        look.role = QAccessible::RadioButton;
        look.state = [this](QAccessible::State &state) {
            state.checkable = true;
            // Uses the same test as the overlay's badge, so what is announced and what is drawn
            // agree.
            state.checked = SharedAppearanceSheet::isBackgroundSelected(_option, _sheet->_selectedPath);
        };
        sharedExposeAs(this, [this] { _sheet->_tapBackground(_option); }, look);
        _image = new CoverResolvedImage(this);
        _image->setGeometry(rect());
        // The picture is a widget of its own, so the card's rounded painting does not shape it;
        // the clip gives it the same radius of 16 as the outline.
        _image->setGraphicsEffect(new SharedRoundedClipEffect(16, _image));
        const QColor placeholder = sheet->_config.panelColors.outline;
        _image->setFallback(new SharedPaintedLayer([placeholder](QPainter &painter, const QRectF &box) {
            painter.fillRect(box, placeholder);
        }));
        // The outline and badge live here because anything the card paints itself would be hidden
        // behind the picture.
        _overlay = new SharedPaintedLayer([this](QPainter &painter, const QRectF &box) { _paintOverlay(painter, box); }, this);
        _overlay->setGeometry(rect());
        // Has to come last: it uses both the image and the overlay.
        refresh();
    }

    // Follows the sheet's selection: the custom card shows the chosen custom image.
    void refresh() {
        QString source = _option.previewAsset.value_or(QString());
        if (_option.isCustom) source = customPreview();
        // With no source the image is hidden, which uncovers the icon the card paints beneath it.
        _image->setVisible(!source.isEmpty());
        if (!source.isEmpty()) _image->setSource(source);
        update();
        // The overlay is a separate widget and is asked to repaint itself, since its outline and
        // badge depend on the selection too.
        _overlay->update();
    }

    // Gives the selected path only when it is the user's own image. An empty path, or one that
    // equals the path or preview of a listed option, gives an empty string, and the custom card
    // then shows its add-photo icon.
    QString customPreview() const {
        const QString path = TextRules::trim(_sheet->_selectedPath.value_or(QString()));
        if (path.isEmpty()) return {};
        for (const SharedAppearanceBackgroundOption &option : SharedAppearanceCatalog::allBackgrounds()) {
            if (!option.isCustom && (option.backgroundPath == path || option.previewAsset == path)) return {};
        }
        return path;
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const SharedPanelColors &colors = _sheet->_config.panelColors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card(rect());
        painter.setPen(Qt::NoPen);
        // Custom is tested first and only while it has no image. Options with a picture match none
        // of the branches and paint nothing here, because the image child fills the card.
        if (_option.isCustom && customPreview().isEmpty()) {
            painter.setBrush(colors.surface);
            painter.drawRoundedRect(card, 16, 16);
            appearanceIcon(painter, card, QStringLiteral("addPhoto"), colors.accent);
        } else if (_option.isFollowApp()) {
            painter.setBrush(AppColors::atAlpha(colors.accent, 0.08));
            painter.drawRoundedRect(card, 16, 16);
            appearanceIcon(painter, card, QStringLiteral("wallpaper"), colors.mutedText);
        } else if (_option.isNone()) {
            painter.setBrush(AppColors::atAlpha(colors.accent, 0.08));
            painter.drawRoundedRect(card, 16, 16);
            appearanceIcon(painter, card, QStringLiteral("hideImage"), colors.mutedText);
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            _sheet->_tapBackground(_option);
        }
    }

    void keyPressEvent(QKeyEvent *event) override {
        if (appearanceChooseKey(event)) {
            _sheet->_tapBackground(_option);
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    void _paintOverlay(QPainter &painter, const QRectF &card) {
        const SharedPanelColors &colors = _sheet->_config.panelColors;
        // The black veil has an alpha of 0.12 * 255 = 30.6, rounded to 31, and is drawn only over
        // a custom image, before the outline and badge so that they stay undimmed.
        if (_option.isCustom && !customPreview().isEmpty()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, qRound(0.12 * 255)));
            painter.drawRoundedRect(card, 16, 16);
        }
        const bool selected = SharedAppearanceSheet::isBackgroundSelected(_option, _sheet->_selectedPath);
        appearanceBorder(painter, card, selected, colors.text,
                         _option.isCustom && customPreview().isEmpty() ? AppColors::atAlpha(colors.outline, 0.9)
                                                                       : colors.outline);
        if (selected) appearanceCheckBadge(painter, card, colors.accent);
    }

    SharedAppearanceSheet *_sheet;
    SharedAppearanceBackgroundOption _option;
    CoverResolvedImage *_image;
    SharedPaintedLayer *_overlay;
};

// The order matters: the opacity limit depends on the scene in the stored config, the cards read
// the selection, and restyling needs the finished widgets. An opacity above the limit is cut down
// to it, not rejected.
SharedAppearanceSheet::SharedAppearanceSheet(SharedAppearanceSheetConfig config, QWidget *parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("sharedAppearanceSheet"));
    _selectedThemeId = _config.selectedThemeId;
    _selectedPath = _config.backgroundPath;
    _opacity = std::clamp(_config.backgroundOpacity, 0.0, maxBackgroundOpacity());
    _build();
    _restyle();
}

// The limit comes from the scene, so the same stored opacity can put the slider at a different
// place in another scene.
double SharedAppearanceSheet::maxBackgroundOpacity() const {
    return SharedAppearanceCatalog::configForScene(_config.scene).maxBackgroundOpacity;
}

// Takes over only the values that differ between the old and new config, so a config that lags
// behind does not undo the user's choice. For example, if the config says A, the user picks B and
// the next config still says A, B stays; a config that says C replaces it. The restyle at the end
// runs even when nothing differs, which is how a changed app theme reaches the sheet.
void SharedAppearanceSheet::updateConfig(SharedAppearanceSheetConfig config) {
    const SharedAppearanceSheetConfig previous = _config;
    _config = std::move(config);
    if (_config.selectedThemeId != previous.selectedThemeId) _selectedThemeId = _config.selectedThemeId;
    if (_config.backgroundPath != previous.backgroundPath) _selectedPath = _config.backgroundPath;
    if (_config.backgroundOpacity != previous.backgroundOpacity) {
        _opacity = std::clamp(_config.backgroundOpacity, 0.0, maxBackgroundOpacity());
    }
    for (QWidget *card : _backgroundCards) static_cast<SharedAppearanceBackgroundCard *>(card)->refresh();
    _restyle();
}

// Rounds to a whole percent for display only: an opacity of 0.105 keeps its exact value in the
// sheet.
QString SharedAppearanceSheet::opacityText() const {
    return QString::number(std::llround(_opacity * 100.0)) + QLatin1Char('%');
}

// Strength applies only to a picture chosen here, so the slider is off for a blank path and for
// the follow-app marker.
bool SharedAppearanceSheet::isOpacityEnabled() const {
    const QString path = TextRules::trim(_selectedPath.value_or(QString()));
    return !path.isEmpty() && path != SharedAppearanceCatalog::followAppBackgroundMarker;
}

// Works from the path alone, with blanks trimmed, so cards, accessibility and the reveal step
// share one rule. A missing or blank path selects only the "none" option.
bool SharedAppearanceSheet::isBackgroundSelected(const SharedAppearanceBackgroundOption &option,
                                                 const std::optional<QString> &selectedPath) {
    const QString path = TextRules::trim(selectedPath.value_or(QString()));
    if (option.isCustom) {
        if (path.isEmpty()) return false;
        // Custom means that no listed option claims the path. The search covers the full catalog
        // and not just the current scene, so the path of an option the scene leaves out is not
        // mistaken for a user's image.
        for (const SharedAppearanceBackgroundOption &other : SharedAppearanceCatalog::allBackgrounds()) {
            if (!other.isCustom && (other.backgroundPath == path || other.previewAsset == path)) return false;
        }
        return true;
    }
    if (option.isNone()) return path.isEmpty();
    // This early return also protects the comparison below, where an option without a path or
    // preview turns into an empty string and would otherwise equal an empty path.
    if (path.isEmpty()) return false;
    return TextRules::trim(option.backgroundPath.value_or(QString())) == path ||
           TextRules::trim(option.previewAsset.value_or(QString())) == path;
}

// Can be empty: when the path belongs to an option the scene does not offer, neither that option
// nor the custom one counts as selected.
QStringList SharedAppearanceSheet::selectedBackgroundIds() const {
    QStringList ids;
    for (const SharedAppearanceBackgroundOption &option : SharedAppearanceCatalog::backgroundsForScene(_config.scene)) {
        if (isBackgroundSelected(option, _selectedPath)) ids.append(option.id);
    }
    return ids;
}

// A known theme other than follow-app supplies its own palette. Follow-app and an unknown id both
// fall back to the running app theme, read anew on each call, so the result must not be cached
// across theme changes.
SharedAppearancePreviewPalette SharedAppearanceSheet::previewPalette() const {
    const auto option = SharedAppearanceCatalog::byId(_selectedThemeId);
    if (option && option->kind != SharedAppearanceThemeKind::followApp) {
        return option->palette;
    }
    const AppTheme &theme = ThemeService::instance()->theme();
    // The values fill the palette by position: page, surface, text, secondary text, accent,
    // border. The secondary text falls back to the main text colour when the scheme leaves it
    // unset.
    const AppColorScheme &scheme = theme.scheme;
    return {theme.tokens.pageBackground, scheme.surface, scheme.onSurface,
            scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface, scheme.primary,
            scheme.outlineVariant};
}

// Maps the preview palette to panel colours by position, leaving out the page colour. Only the
// theme section uses these; the background and slider cards keep the colours from the config.
SharedPanelColors SharedAppearanceSheet::_themePanelColors() const {
    const SharedAppearancePreviewPalette palette = previewPalette();
    return {palette.surface, palette.text, palette.secondaryText, palette.accent, palette.border};
}

// Searches all descendants, since the cards sit deep inside the strip. The result is null when the
// scene does not offer that theme.
QWidget *SharedAppearanceSheet::themeCard(const QString &id) const {
    return findChild<QWidget *>(QStringLiteral("appearance-theme-") + id);
}

QWidget *SharedAppearanceSheet::backgroundCard(const QString &id) const {
    return findChild<QWidget *>(QStringLiteral("appearance-background-") + id);
}

// Collects the sections top to bottom in one list, adds the gaps, then hands them to a scrolling
// body. The title and the restore button are created only when the config asks for them, so code
// that runs later has to test those two pointers.
void SharedAppearanceSheet::_build() {
    QList<QWidget *> children;
    if (_config.showTitle) {
        _title = new SharedText(_config.title, sharedTextFont(SharedTextRole::titleLarge, 700), QColor(), 1);
        _title->setObjectName(QStringLiteral("appearanceSheetTitle"));
        children.append(_title);
        auto *gap = new QWidget;
        gap->setFixedHeight(18);
        children.append(gap);
    }
    // The caller creates these widgets, and the sheet's body takes them in with its own sections;
    // they should not be placed in another layout as well.
    for (QWidget *section : _config.leadingSections) children.append(section);
    if (!_config.leadingSections.isEmpty()) {
        auto *gap = new QWidget;
        gap->setFixedHeight(14);
        children.append(gap);
    }

    // The card lists are filled before the strip is made because the strip lays out exactly what
    // is in them, in the catalog's order.
    for (const SharedAppearanceThemeOption &option : SharedAppearanceCatalog::themesForScene(_config.scene)) {
        _themeCards.append(new SharedAppearanceThemeCard(this, option));
    }
    _themeSection = new SharedPanelSectionCard(_themePanelColors(), _config.themeSectionTitle,
                                               appearanceStrip(_themeCards, nullptr));
    _themeSection->setObjectName(QStringLiteral("appearanceThemeSection"));
    children.append(_themeSection);

    for (const SharedAppearanceBackgroundOption &option : SharedAppearanceCatalog::backgroundsForScene(_config.scene)) {
        _backgroundCards.append(new SharedAppearanceBackgroundCard(this, option));
    }
    _backgroundSection = new SharedPanelSectionCard(_config.panelColors, _config.backgroundSectionTitle,
                                                    appearanceStrip(_backgroundCards, nullptr));
    _backgroundSection->setObjectName(QStringLiteral("appearanceBackgroundSection"));
    children.append(_backgroundSection);

    auto *sliderBody = new QWidget;
    auto *sliderColumn = new QVBoxLayout(sliderBody);
    sliderColumn->setContentsMargins(0, 0, 0, 0);
    sliderColumn->setSpacing(2);
    _opacityLabel = new QLabel(_config.opacityLabel, sliderBody);
    _opacityValue = new QLabel(sliderBody);
    _opacityValue->setObjectName(QStringLiteral("appearanceOpacityValue"));
    _slider = new QSlider(Qt::Horizontal, sliderBody);
    _slider->setObjectName(QStringLiteral("appearanceOpacitySlider"));
    _slider->setAccessibleName(_config.opacityLabel);
    _slider->setRange(0, appearanceSliderSteps);
    // Page Up, Page Down and clicks on the groove then move one of the 20 steps; Qt's default page
    // step of 10 would jump half the range.
    _slider->setPageStep(1);
    // Connected before the first sync, so the syncing flag is what keeps that first placement from
    // reaching the caller.
    connect(_slider, &QSlider::valueChanged, this, &SharedAppearanceSheet::_setOpacityFromSlider);
    sliderColumn->addWidget(_opacityLabel);
    sliderColumn->addWidget(_opacityValue);
    sliderColumn->addWidget(_slider);
    _sliderCard = new SharedPanelSliderCard(_config.panelColors, sliderBody);
    _sliderCard->setObjectName(QStringLiteral("appearanceOpacityCard"));
    children.append(_sliderCard);

    // Without a handler there is no button at all, so the reset is offered only when the caller
    // can act on it.
    if (_config.onRestoreDefaults) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addStretch(1);
        _restore = new QPushButton(_config.restoreLabel.value_or(_config.title), row);
        _restore->setObjectName(QStringLiteral("appearanceRestoreButton"));
        _restore->setProperty("appButton", QStringLiteral("outlined"));
        connect(_restore, &QPushButton::clicked, this, &SharedAppearanceSheet::_restoreDefaults);
        line->addWidget(_restore);
        children.append(row);
    }

    // 14 between the sections; the title and the leading sections bring their own gaps.
    QList<QWidget *> spaced;
    for (QWidget *child : children) {
        // The row around the button is known here only as the button's parent, so the button is
        // tested for null before its parent is asked for.
        if (!spaced.isEmpty() && child != children.first() && (child == _backgroundSection || child == _sliderCard ||
                                                                (_restore && child == _restore->parentWidget()))) {
            auto *gap = new QWidget;
            gap->setFixedHeight(14);
            spaced.append(gap);
        }
        spaced.append(child);
    }
    // Caps each section at its preferred height so that spare room goes to the expanding filler
    // below. Widgets with a fixed vertical policy keep it.
    for (QWidget *child : spaced) {
        if (child->sizePolicy().verticalPolicy() != QSizePolicy::Fixed) {
            child->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        }
    }
    // The sections keep their own heights; what is left stays below them.
    auto *rest = new QWidget;
    rest->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    spaced.append(rest);
    auto *body = new SharedPanelSheetBody(spaced, 24, true, this, 0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body);
    _syncSlider();
}

// Brings every visible part in line with the three working values and the config. It calls none of
// the config's change callbacks, so it can run after a user's choice, a reset or a config update
// alike.
void SharedAppearanceSheet::_restyle() {
    const SharedAppearancePreviewPalette palette = previewPalette();
    const SharedPanelColors themeColors = _themePanelColors();
    _themeSection->setColors(themeColors);
    _backgroundSection->setColors(_config.panelColors);
    _sliderCard->setColors(_config.panelColors);

    QPalette colors;
    const auto option = SharedAppearanceCatalog::byId(_selectedThemeId);
    // A theme backed by an app preset gets that preset's complete palette, built at the current
    // text scale, so standard controls look as they would in the app. Themes without one, and
    // unknown ids, start from the running app palette and replace only the roles the preview
    // knows.
    if (option && option->appPresetId) {
        AppAppearanceState appearance = AppAppearanceState::defaults();
        appearance.presetId = *option->appPresetId;
        colors = AppTheme::fromAppearance(appearance, ThemeService::instance()->textScale()).palette();
    } else {
        colors = ThemeService::instance()->theme().palette();
        colors.setColor(QPalette::Base, palette.surface);
        colors.setColor(QPalette::WindowText, palette.text);
        colors.setColor(QPalette::Text, palette.text);
        colors.setColor(QPalette::PlaceholderText, palette.secondaryText);
        colors.setColor(QPalette::Highlight, palette.accent);
        colors.setColor(QPalette::Mid, palette.border);
    }
    // Set after both branches, so the window role matches the page colour the sheet paints behind
    // its content.
    colors.setColor(QPalette::Window, palette.page);
    setPalette(colors);
    if (_title) _title->setColor(palette.text);
    // The labels carry explicit colours, so they have to be set again at each restyle; they do not
    // follow the sheet's palette for their text.
    const QString labelCss = QStringLiteral("color: %1;").arg(palette.text.name(QColor::HexArgb));
    _opacityLabel->setStyleSheet(labelCss + QStringLiteral(" font-weight: 600;"));
    _opacityValue->setStyleSheet(QStringLiteral("color: %1;").arg(palette.secondaryText.name(QColor::HexArgb)));
    if (_restore) {
        _restore->setIcon(sharedLineIcon(QStringLiteral("restart"), palette.accent, 18));
        _restore->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %2; background: transparent; }")
                                    .arg(palette.accent.name(QColor::HexArgb), palette.border.name(QColor::HexArgb)));
    }
    _syncSlider();
    for (QWidget *card : _themeCards) card->update();
    // Background cards need more than a repaint: a new path can change which image the custom card
    // loads or whether it shows one.
    for (QWidget *card : _backgroundCards) {
        auto *background = static_cast<SharedAppearanceBackgroundCard *>(card);
        background->refresh();
    }
    update();
}

// Places the handle from the stored opacity without changing that opacity. The flag is needed
// because setValue emits valueChanged: with a limit of 0.3, an opacity of 0.1 lands at 6.67,
// rounded to step 7, and the handler would write back 0.105 and report it as a user's change.
void SharedAppearanceSheet::_syncSlider() {
    _syncingSlider = true;
    const double max = maxBackgroundOpacity();
    // A limit of zero puts the handle at the start instead of dividing by it.
    _slider->setValue(max > 0 ? int(std::lround(_opacity / max * appearanceSliderSteps)) : 0);
    _syncingSlider = false;
    _slider->setEnabled(isOpacityEnabled());
    // The text is taken from the opacity, not from the step, so in that example it reads 10%.
    _opacityValue->setText(opacityText());
}

// Tapping the theme that is already selected runs the same path and calls the callback again, so
// the caller's handler should tolerate repeats.
void SharedAppearanceSheet::_selectTheme(const QString &id) {
    _selectedThemeId = id;
    _restyle();
    if (_config.onThemeSelected) _config.onThemeSelected(id);
}

void SharedAppearanceSheet::_tapBackground(const SharedAppearanceBackgroundOption &option) {
    // A tap on the custom card leaves the selection alone until an image has been picked; without
    // a picker the tap does nothing.
    if (option.isCustom) {
        if (_config.onPickCustomBackground) {
            detachTask(this, _pickCustom(QPointer<SharedAppearanceSheet>(this)), QStringLiteral("platform"));
        }
        return;
    }
    // The path wins over the preview picture. An option with neither leaves no path, which reads
    // as "none" everywhere in the sheet.
    _selectedPath = option.backgroundPath ? option.backgroundPath : option.previewAsset;
    _restyle();
    if (_config.onBackgroundPathChanged) _config.onBackgroundPathChanged(_selectedPath);
}

UiTask<> SharedAppearanceSheet::_pickCustom(QPointer<SharedAppearanceSheet> self) {
    // Copied into the coroutine, so the callable outlives the wait even if updateConfig replaces
    // the config meanwhile.
    const auto pick = self->_config.onPickCustomBackground;
    const std::optional<QString> picked = co_await pick();
    // A cancelled pick or a blank path keeps the previous background, and the caller is not
    // called.
    if (!picked || TextRules::isBlank(*picked)) co_return;
    self->_selectedPath = *picked;
    self->_restyle();
    if (self->_config.onBackgroundPathChanged) self->_config.onBackgroundPathChanged(self->_selectedPath);
}

// Turns a step back into an opacity: with a limit of 0.3, step 10 gives 10 / 20 * 0.3 = 0.15,
// shown as 15%. It updates only the text, since the slider already stands where the user put it.
void SharedAppearanceSheet::_setOpacityFromSlider(int step) {
    if (_syncingSlider) return;
    const double max = maxBackgroundOpacity();
    _opacity = std::clamp(double(step) / appearanceSliderSteps * max, 0.0, max);
    _opacityValue->setText(opacityText());
    if (_config.onBackgroundOpacityChanged) _config.onBackgroundOpacityChanged(_opacity);
}

// Resets all three values together and reports them through the single restore callback. The
// callbacks for theme, path and opacity stay silent, so the caller has to store the defaults
// itself in that one handler.
void SharedAppearanceSheet::_restoreDefaults() {
    _selectedThemeId = _config.defaultThemeId.value_or(QStringLiteral("classic_light"));
    _selectedPath = _config.defaultBackgroundPath;
    _opacity = std::clamp(_config.defaultBackgroundOpacity, 0.0, maxBackgroundOpacity());
    _restyle();
    if (_config.onRestoreDefaults) _config.onRestoreDefaults();
}

void SharedAppearanceSheet::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Only the first show scrolls to the selection; hiding and showing the sheet again keeps the
    // place the user scrolled to.
    if (_revealed) return;
    _revealed = true;
    // After the first layout, when the strips know their widths.
    QTimer::singleShot(0, this, &SharedAppearanceSheet::_revealSelection);
}

// Scrolls each strip so that its selected card is in view. A theme or background the scene does
// not offer has no card, and that strip then stays where it is.
void SharedAppearanceSheet::_revealSelection() {
    const auto reveal = [](QWidget *card) {
        if (!card) return;
        // Climbs to the nearest scroll area and stops there, so only that area moves and not one
        // further out. The margin of 24 lets part of the neighbouring card show.
        for (QWidget *up = card->parentWidget(); up; up = up->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(up)) {
                area->ensureWidgetVisible(card, 24, 0);
                return;
            }
        }
    };
    reveal(themeCard(_selectedThemeId));
    const QStringList backgrounds = selectedBackgroundIds();
    if (!backgrounds.isEmpty()) reveal(backgroundCard(backgrounds.first()));
}

void SharedAppearanceSheet::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Follow-app resolves to the running app theme here, so the page colour changes as soon as the
    // sheet repaints.
    painter.setBrush(previewPalette().page);
    painter.drawRoundedRect(QRectF(rect()), 20, 20);
}

QCoro::Task<> showSharedAppearanceSheet(QWidget *context, SharedAppearanceSheetConfig config) {
    // The sheet lives in its host window, so its height limit comes from that window.
    const QWidget *host = context ? context->window() : QApplication::activeWindow();
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Uses the window's height, then the screen's free height, then 900 when neither exists.
    const double hostHeight = host ? host->height() : screen ? screen->availableGeometry().height() : 900.0;
    AppSheetConfig sheet;
    sheet.title = QString();
    // The sheet body brings its own title: no header row above it, and the same margin of
    // the surface on every side.
    sheet.showHeader = false;
    sheet.headerSpacing = 20;
    sheet.maxWidth = 860;
    // Limits the sheet to 760 pixels or 88% of the host, whichever is less. A host 1000 high gives
    // 0.76, one 800 high would give 0.95 and is held at 0.88. The inner maximum avoids dividing by
    // zero for a window without height.
    sheet.maxHeightFraction = std::min(0.88, 760.0 / std::max(1.0, hostHeight));
    sheet.contentKey = QStringLiteral("sharedAppearanceSheetSurface");
    // Shared ownership keeps the builder cheap to copy; the sheet it creates gets its own copy of
    // the config.
    auto shared = std::make_shared<SharedAppearanceSheetConfig>(std::move(config));
    auto refresh = std::move(shared->refresh);
    // The refresh function is held by the builder and by the connection, and is asked for a new
    // config at each theme change. Without one, the sheet is not told when the app theme changes.
    const auto builder = [shared, refresh](AppSheetFrame &) -> QWidget * {
        auto *content = new SharedAppearanceSheet(*shared);
        if (refresh) {
            QPointer<SharedAppearanceSheet> guarded(content);
            // Passing the content as the receiver ends the connection when the sheet is destroyed,
            // so the service does not keep calling into a closed one.
            QObject::connect(ThemeService::instance(), &ThemeService::changed, content, [guarded, refresh] {
                if (guarded) guarded->updateConfig(refresh());
            });
        }
        return content;
    };
    co_await AppSheet::show(context, sheet, builder);
}

} // namespace inkvale
