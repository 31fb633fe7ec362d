/*
 * Sets up the shared brightness sheet for the chapter editor by supplying its labels, limits,
 * colours and callbacks. Changes made in the sheet go to the style controller through a guarded
 * callback, and the controller's change signal brings the resulting state back into the sheet.
 * Picking a custom picture is a coroutine that fetches bytes, stores them and hands back a path.
 * Controller and sheet are held weakly where a callback may run after they are gone.
 */
#include "features/library/presentation/reader_editor_brightness_sheet.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/shell/app_snack_bar.h"
#include "features/reader/presentation/reader_editor_sheet_controls.h"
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

} // namespace

// Ids without a label of their own fall back to the general theme title, so an unknown theme still
// gets readable text.
QString _writerSharedThemeLabel(const QString &themeId) {
    if (themeId == QLatin1String("follow_app")) return brightnessText(MessageKeys::writerThemeFollowApp);
    if (themeId == QLatin1String("reader_gray")) return brightnessText(MessageKeys::writerThemeGray);
    if (themeId == QLatin1String("reader_sepia")) return brightnessText(MessageKeys::writerThemeSepia);
    if (themeId == QLatin1String("reader_solarized")) return brightnessText(MessageKeys::writerThemeSolarized);
    if (themeId == QLatin1String("reader_gruvbox")) return brightnessText(MessageKeys::writerThemeGruvbox);
    return brightnessText(MessageKeys::writerTheme);
}

QString _writerSharedBackgroundLabel(const QString &optionId) {
    // The table holds message keys, not translated text. It is built once, and each call
    // translates the key it finds, so a later language change still takes effect.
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

ReaderBrightnessLook readerEditorBrightnessLook(const ReaderEditorPalette &palette) {
    ReaderBrightnessLook look;
    look.scene = SharedAppearanceScene::writer;
    look.showTitle = false;
    // The lower limit keeps the page from being dimmed to black: at 0.35 the editor's background
    // draws a dimming layer of 0.65.
    look.minBrightness = 0.35;
    look.panel = palette.panel();
    look.brightnessTitle = brightnessText(MessageKeys::writerBrightness);
    look.labelledRow = true;
    look.themeSectionTitle = brightnessText(MessageKeys::writerTheme);
    look.backgroundSectionTitle = brightnessText(MessageKeys::writerBackground);
    look.opacityLabel = brightnessText(MessageKeys::writerBackgroundOpacity);
    look.themeLabel = [](const SharedAppearanceThemeOption &option) { return _writerSharedThemeLabel(option.id); };
    look.backgroundLabel = [](const SharedAppearanceBackgroundOption &option) {
        return _writerSharedBackgroundLabel(option.id);
    };
    look.objectName = QStringLiteral("reader-editor-brightness-sheet");
    look.sectionObjectName = QStringLiteral("writer-brightness-section");
    return look;
}

// Cancelling and an empty file end quietly, while a failed store, a missing store function or a
// blank path ends with the snack bar. Both parameters are taken by value because they must live in
// the coroutine across its awaits.
QCoro::Task<std::optional<QString>> _pickWriterBackgroundImage(ReaderEditorBackgroundImageSource images,
                                                               QPointer<QWidget> host) {
    if (!images.pick) co_return std::nullopt;
    const std::optional<QByteArray> bytes = co_await images.pick();
    if (!bytes || bytes->isEmpty()) co_return std::nullopt;
    std::optional<QString> path;
    try {
        // Only storing is guarded: an exception thrown by the pick goes on to the caller.
        if (images.store) path = co_await images.store(*bytes);
    } catch (...) {
        // A file that cannot be stored is reported like an empty answer.
        AppDiagnostics::logError(std::current_exception(), std::nullopt, QStringLiteral("ReaderEditorBrightnessSheet"));
        path.reset();
    }
    if (path && !TextRules::isBlank(*path)) co_return path;
    // The sheet may have been closed or hidden during the awaits, so the weak pointer and the
    // visibility are both checked at this point.
    if (host && host->isVisible()) AppSnackBar::show(host, brightnessText(MessageKeys::editorCustomImage));
    co_return std::nullopt;
}

// Works without a controller too: the sheet then opens on a default style, and its changes are
// dropped by the guard in apply.
ReaderBrightnessSheet *readerEditorBrightnessSheet(ReaderStyleController *controller, const ReaderEditorPalette &palette,
                                                   ReaderEditorBackgroundImageSource images, QWidget *parent) {
    const QPointer<ReaderStyleController> guarded(controller);
    const auto apply = [guarded](const std::function<void(ReaderStyleController &)> &change) {
        if (guarded) change(*guarded);
    };
    // The sheet is made after its callbacks: the pick finds it here to say a store failed.
    const auto host = std::make_shared<QPointer<QWidget>>();
    ReaderBrightnessSheet::Callbacks callbacks = ReaderBrightnessSheet::Callbacks::forController(apply);
    // The inner pointer is read when the user picks, not when the callback is made, so it already
    // names the sheet by then. It does not own the sheet, so the sheet holding this callback
    // creates no ownership cycle.
    callbacks.pickCustomImage = [images, host] { return _pickWriterBackgroundImage(images, *host); };
    const ReaderStyleState style = controller ? controller->state() : ReaderStyleState();
    auto *sheet = new ReaderBrightnessSheet(readerEditorBrightnessLook(palette), style, std::move(callbacks), parent);
    *host = sheet;
    if (controller) {
        // With the sheet as context object, the connection ends when either side is destroyed.
        QObject::connect(controller, &ReaderStyleController::changed, sheet,
                         [sheet, guarded] { if (guarded) sheet->setStyle(guarded->state()); });
    }
    return sheet;
}

} // namespace inkvale
