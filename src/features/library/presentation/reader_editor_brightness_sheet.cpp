#include "features/library/presentation/reader_editor_brightness_sheet.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/shell/app_snack_bar.h"
#include "features/library/presentation/reader_editor_sheet_controls.h"
#include "features/reader/application/reader_style_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_appearance_sheet.h"
#include "shared/presentation/shared_panels.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

QString brightnessText(QLatin1StringView key) { return appText(QString(key)); }

QCoro::Task<std::optional<QString>> brightnessPickImage(QPointer<ReaderEditorBrightnessSheet> sheet) {
    if (!sheet) co_return std::nullopt;
    co_return co_await sheet->_pickWriterBackgroundImage();
}

} // namespace

QString _writerSharedThemeLabel(const QString &themeId) {
    if (themeId == QLatin1String("follow_app")) return brightnessText(MessageKeys::writerThemeFollowApp);
    if (themeId == QLatin1String("reader_gray")) return brightnessText(MessageKeys::writerThemeGray);
    if (themeId == QLatin1String("reader_sepia")) return brightnessText(MessageKeys::writerThemeSepia);
    if (themeId == QLatin1String("reader_solarized")) return brightnessText(MessageKeys::writerThemeSolarized);
    if (themeId == QLatin1String("reader_gruvbox")) return brightnessText(MessageKeys::writerThemeGruvbox);
    return brightnessText(MessageKeys::writerTheme);
}

QString _writerSharedBackgroundLabel(const QString &optionId) {
    static const QHash<QString, QLatin1StringView> labels = {
        {QStringLiteral("follow_app_background"), MessageKeys::writerThemeFollowApp},
        {QStringLiteral("none"), MessageKeys::writerBackgroundNone},
        {QStringLiteral("concrete"), MessageKeys::writerBackgroundConcrete},
        {QStringLiteral("paper"), MessageKeys::writerBackgroundPaper},
        {QStringLiteral("sand"), MessageKeys::writerBackgroundSand},
        {QStringLiteral("parchment"), MessageKeys::writerBackgroundParchment},
        {QStringLiteral("scrapbook"), MessageKeys::writerBackgroundParchment},
        {QStringLiteral("leaves"), MessageKeys::writerBackgroundLeaves},
        {QStringLiteral("moon"), MessageKeys::writerBackgroundMoon},
        {QStringLiteral("night_sky"), MessageKeys::writerBackgroundNightSky},
        {QStringLiteral("custom"), MessageKeys::editorCustomImage},
    };
    const auto found = labels.constFind(optionId);
    return brightnessText(found == labels.constEnd() ? MessageKeys::writerBackground : *found);
}

ReaderEditorBrightnessSheet::ReaderEditorBrightnessSheet(ReaderStyleController *controller,
                                                         const ReaderEditorPalette &palette,
                                                         ReaderEditorBackgroundImageSource images, QWidget *parent)
    : QWidget(parent), _controller(controller), _images(std::move(images)) {
    setObjectName(QStringLiteral("reader-editor-brightness-sheet"));
    const SharedPanelColors colors = palette.panel();
    const ReaderStyleState style = controller ? controller->state() : ReaderStyleState();
    _draftBrightness = std::clamp(style.pageBrightness, minBrightness, 1.0);
    QPointer<ReaderEditorBrightnessSheet> self(this);

    _brightness = new ReaderEditorSliderRow(
        brightnessText(MessageKeys::writerBrightness), _draftBrightness, minBrightness, 1.0, 0,
        QString::number(std::llround(_draftBrightness * 100)) + QStringLiteral("%"),
        [self](double value) {
            if (!self) return;
            self->_draftBrightness = std::clamp(value, minBrightness, 1.0);
            self->_brightness->valueLabel()->setText(QString::number(std::llround(self->_draftBrightness * 100)) +
                                                     QStringLiteral("%"));
            if (self->_controller) self->_controller->updatePageBrightness(self->_draftBrightness);
        },
        colors);
    auto *brightnessCard = new SharedPanelSectionCard(colors, brightnessText(MessageKeys::writerBrightness),
                                                      _brightness);
    brightnessCard->setObjectName(QStringLiteral("writer-brightness-section"));

    SharedAppearanceSheetConfig config;
    config.scene = SharedAppearanceScene::writer;
    config.panelColors = colors;
    config.themeSectionTitle = brightnessText(MessageKeys::writerTheme);
    config.backgroundSectionTitle = brightnessText(MessageKeys::writerBackground);
    config.opacityLabel = brightnessText(MessageKeys::writerBackgroundOpacity);
    config.themeLabel = [](const SharedAppearanceThemeOption &option) { return _writerSharedThemeLabel(option.id); };
    config.backgroundLabel = [](const SharedAppearanceBackgroundOption &option) {
        return _writerSharedBackgroundLabel(option.id);
    };
    config.selectedThemeId = SharedAppearanceCatalog::themeIdForReaderPreset(style.themePreset);
    config.backgroundPath = style.backgroundImagePath;
    config.backgroundOpacity = style.backgroundOpacity;
    config.onThemeSelected = [self](const QString &themeId) {
        if (!self || !self->_controller) return;
        if (const auto preset = SharedAppearanceCatalog::readerPresetForThemeId(themeId)) {
            self->_controller->updateTheme(*preset);
        }
    };
    config.onBackgroundPathChanged = [self](const std::optional<QString> &path) {
        if (self && self->_controller) self->_controller->updateBackgroundImagePath(path);
    };
    config.onBackgroundOpacityChanged = [self](double opacity) {
        if (self && self->_controller) self->_controller->updateBackgroundOpacity(std::clamp(opacity, 0.0, 1.0));
    };
    config.onPickCustomBackground = [self] { return brightnessPickImage(self); };
    config.leadingSections = {brightnessCard};
    _appearance = new SharedAppearanceSheet(config, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_appearance);
}

QCoro::Task<std::optional<QString>> ReaderEditorBrightnessSheet::_pickWriterBackgroundImage() {
    QPointer<ReaderEditorBrightnessSheet> self(this);
    const ReaderEditorBackgroundImageSource images = _images;
    if (!images.pick) co_return std::nullopt;
    const std::optional<QByteArray> bytes = co_await images.pick();
    if (!bytes || bytes->isEmpty()) co_return std::nullopt;
    std::optional<QString> path;
    try {
        if (images.store) path = co_await images.store(*bytes);
    } catch (...) {
        // A file that cannot be stored is reported like an empty answer.
        AppDiagnostics::logError(std::current_exception(), std::nullopt, QStringLiteral("ReaderEditorBrightnessSheet"));
        path.reset();
    }
    if (path && !TextRules::isBlank(*path)) co_return path;
    if (self && self->isVisible()) AppSnackBar::show(self, brightnessText(MessageKeys::editorCustomImage));
    co_return std::nullopt;
}

} // namespace inkvale
