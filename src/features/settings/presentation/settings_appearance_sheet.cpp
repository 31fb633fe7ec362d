/*
 * Connects the shared appearance sheet to the stored application settings.
 * settingsAppearanceSheetConfig turns the current appearance into the sheet's starting values and
 * supplies callbacks that write changes through the notifier. A picked picture is first copied
 * into the application's support folder by importAppearanceBackgroundImage, and its new path is
 * what the pick callback returns. The callbacks hold the notifier through a QPointer, since the
 * sheet does not own it.
 */
#include "features/settings/presentation/settings_appearance_sheet.h"

#include "app/app_theme_presets.h"
#include "app/theme_service.h"
#include "app/platform/app_paths.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_toast_service.h"
#include "features/cover/data/cover_image_picker.h"
#include "features/settings/application/app_settings_notifier.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/data/atomic_file.h"
#include "shared/data/file_task.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>

namespace inkvale {

namespace {

// 20 MiB, or 20971520 bytes; a picture of exactly this size is still accepted.
constexpr qint64 settingsBackgroundMaxBytes = 20LL * 1024 * 1024;

// The background in force: the stored one, or the preset's own default.
AppBackgroundSpec settingsEffectiveBackground(const AppAppearanceState &appearance) {
    // An unset background differs from a stored "no background": the first follows the preset, the
    // second is itself a stored value and wins over it.
    return appearance.background ? *appearance.background
                                 : AppThemePresets::byId(appearance.presetId).defaultBackground;
}

// The strength of a newly chosen picture: that of the picture in force; after "no background"
// (which keeps no strength) the theme's own default, so the picture does not arrive invisible.
double settingsPictureOpacity(const AppAppearanceState &appearance) {
    const AppBackgroundSpec current = settingsEffectiveBackground(appearance);
    // The strength in force is kept even when it is 0; the check for a value above 0 applies to
    // the theme's default alone.
    if (current.hasImage()) return current.opacity;
    const AppBackgroundSpec themed = AppThemePresets::byId(appearance.presetId).defaultBackground;
    if (themed.hasImage() && themed.opacity > 0) return themed.opacity;
    // Last resort, when neither the background in force nor the theme's own offers a usable
    // strength: that of the default appearance.
    return settingsEffectiveBackground(AppAppearanceState::defaults()).opacity;
}

void settingsWriteAppearance(AppSettingsNotifier *notifier, const AppAppearanceState &appearance) {
    // The write is started and not waited for, so the sheet's callbacks return at once; without a
    // notifier nothing is written.
    if (notifier) detachTask(notifier->updateAppearance(appearance), QStringLiteral("settings"));
}

// Nothing for a cancelled pick; a picture that could not be kept is said so.
QCoro::Task<std::optional<QString>> settingsPickBackground(std::shared_ptr<AppFilePicker> picker,
                                                           std::shared_ptr<AppToastService> toast) {
    const std::optional<CoverPickedImage> picked = co_await pickCoverImage(std::move(picker));
    if (!picked) co_return std::nullopt;
    const std::optional<QString> stored = co_await importAppearanceBackgroundImage(picked->bytes);
    // A refused picture and a failed write both arrive as an empty result and lead to the same
    // error toast; cancelling has returned earlier, without one.
    if (stored && !stored->trimmed().isEmpty()) co_return stored;
    if (toast) toast->showError(appText(QString(MessageKeys::editorCoverSaveFailed)));
    co_return std::nullopt;
}

QCoro::Task<> settingsRestoreDefaults(QPointer<AppSettingsNotifier> notifier, std::shared_ptr<AppToastService> toast) {
    if (!notifier) co_return;
    // The toast waits for the write, so it does not announce a restore that ended in an exception.
    co_await notifier->updateAppearance(AppAppearanceState::defaults());
    if (toast) toast->showInfo(appText(QString(MessageKeys::settingsAppearanceRestoredToast)));
}

} // namespace

QString settingsThemeOptionLabel(const SharedAppearanceThemeOption &option) {
    static const QHash<QString, QLatin1StringView> keys = {
        {QStringLiteral("classic_light"), MessageKeys::themeClassicLight},
        {QStringLiteral("warm_paper"), MessageKeys::themeWarmPaper},
        {QStringLiteral("fresh_morning"), MessageKeys::themeFreshMorning},
        {QStringLiteral("green_field"), MessageKeys::themeGreenField},
        {QStringLiteral("cherry_rain"), MessageKeys::themeCherryRain},
        {QStringLiteral("sky_note"), MessageKeys::themeSkyNote},
        {QStringLiteral("night_voyage"), MessageKeys::themeNightVoyage},
        {QStringLiteral("high_contrast"), MessageKeys::themeHighContrast},
    };
    // The preset id takes precedence over the option's own id; an id missing from the table is
    // labelled as warm paper.
    return appText(QString(keys.value(option.appPresetId.value_or(option.id), MessageKeys::themeWarmPaper)));
}

QString settingsBackgroundOptionLabel(const SharedAppearanceBackgroundOption &option) {
    static const QHash<QString, QLatin1StringView> keys = {
        {QStringLiteral("none"), MessageKeys::settingsBackgroundNone},
        {QStringLiteral("concrete"), MessageKeys::writerBackgroundConcrete},
        {QStringLiteral("paper"), MessageKeys::settingsBackgroundPaper},
        {QStringLiteral("sand"), MessageKeys::writerBackgroundSand},
        {QStringLiteral("parchment"), MessageKeys::writerBackgroundParchment},
        {QStringLiteral("leaves"), MessageKeys::writerBackgroundLeaves},
        {QStringLiteral("moon"), MessageKeys::settingsBackgroundMoon},
        {QStringLiteral("night_sky"), MessageKeys::settingsBackgroundNight},
        {QStringLiteral("custom"), MessageKeys::editorCustomImage},
    };
    // An id missing from the table gets the general word for background instead of an empty label.
    return appText(QString(keys.value(option.id, MessageKeys::settingsBackground)));
}

QCoro::Task<std::optional<QString>> importAppearanceBackgroundImage(QByteArray bytes) {
    // Checked before any work is queued, so empty or oversized data costs neither a decode nor a
    // hash.
    if (bytes.isEmpty() || bytes.size() > settingsBackgroundMaxBytes) co_return std::nullopt;
    const QString folder = AppPaths::applicationSupportDirectory() + QStringLiteral("/appearance/backgrounds/");
    // Decoding a large picture and hashing it would stall the window: both run with the write.
    const auto store = [folder, bytes]() -> std::optional<QString> {
        // QBuffer needs a pointer to a changeable array, while the captured bytes are const in
        // this lambda; the copy shares its data until one of them is written to.
        QByteArray data = bytes;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QByteArray format = reader.format().toLower();
        static const QList<QByteArray> accepted = {"png", "jpeg", "jpg", "webp", "gif", "bmp"};
        // The format is detected from the content, not from a file name, and the picture is really
        // decoded: data with a fitting header that cannot be read as an image is refused.
        if (!accepted.contains(format) || reader.read().isNull()) return std::nullopt;
        const QString extension = format == "jpeg" ? QStringLiteral("jpg") : QString::fromLatin1(format);
        // The name is the first 32 hex digits of the content's SHA-256, which is 16 of its 32
        // bytes. The same picture therefore maps to the same file however often it is chosen, and
        // "jpeg" and "jpg" share one extension.
        const QString target =
            folder + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(32)) +
            QLatin1Char('.') + extension;
        try {
            // An existing file of that name is reused. What is written are the original bytes, not
            // the decoded image, so nothing is compressed again.
            if (!QFile::exists(target)) AtomicFile::replace(target, bytes);
            return target;
        } catch (const std::exception &) {
            // A failed write becomes an empty result, which the caller reports, and does not leave
            // the file task as an exception.
            return std::nullopt;
        }
    };
    const std::optional<QString> stored = co_await runFileTask(store);
    co_return stored;
}

SharedAppearanceSheetConfig settingsAppearanceSheetConfig(AppSettingsNotifier *notifier,
                                                          std::shared_ptr<AppFilePicker> picker,
                                                          std::shared_ptr<AppToastService> toast) {
    QPointer<AppSettingsNotifier> guarded(notifier);
    // These values only fill the sheet's starting state; the callbacks below read the notifier
    // again, so that choosing a theme and then moving the opacity does not write the old theme
    // back.
    const AppAppearanceState appearance = notifier ? notifier->value().appearance : AppAppearanceState::defaults();
    const AppBackgroundSpec background = settingsEffectiveBackground(appearance);
    const AppAppearanceState defaults = AppAppearanceState::defaults();
    const AppBackgroundSpec defaultBackground = settingsEffectiveBackground(defaults);

    SharedAppearanceSheetConfig config;
    config.title = appText(QString(MessageKeys::settingsAppearanceSection));
    config.scene = SharedAppearanceScene::system;
    config.panelColors = SharedPanelColors::fromTheme(ThemeService::instance()->theme());
    config.themeSectionTitle = appText(QString(MessageKeys::settingsThemePreset));
    config.backgroundSectionTitle = appText(QString(MessageKeys::settingsBackground));
    config.opacityLabel = appText(QString(MessageKeys::settingsBackgroundOpacity));
    config.themeLabel = settingsThemeOptionLabel;
    config.backgroundLabel = settingsBackgroundOptionLabel;
    config.selectedThemeId = appearance.presetId;
    // The path is passed on only for a background with an image; an empty optional stands for no
    // background.
    config.backgroundPath = background.hasImage() ? background.assetPath : std::nullopt;
    config.backgroundOpacity = background.opacity;
    config.defaultThemeId = defaults.presetId;
    config.defaultBackgroundPath = defaultBackground.hasImage() ? defaultBackground.assetPath : std::nullopt;
    config.defaultBackgroundOpacity = defaultBackground.opacity;
    config.showTitle = true;
    config.restoreLabel = appText(QString(MessageKeys::settingsRestoreAppearance));
    config.onThemeSelected = [guarded](const QString &themeId) {
        if (!guarded) return;
        AppAppearanceState next = guarded->value().appearance;
        // The background is left alone: an unset one now follows the new preset's default, while a
        // stored one stays through the change of theme.
        next.presetId = themeId;
        settingsWriteAppearance(guarded, next);
    };
    config.onBackgroundPathChanged = [guarded](const std::optional<QString> &path) {
        if (!guarded) return;
        AppAppearanceState next = guarded->value().appearance;
        // Has to be read before the background is replaced, because it depends on the picture
        // still in force.
        const double opacity = settingsPictureOpacity(next);
        next.background = path && !path->isEmpty() ? AppBackgroundSpec::image(*path, opacity) : AppBackgroundSpec::noBackground();
        settingsWriteAppearance(guarded, next);
    };
    config.onBackgroundOpacityChanged = [guarded](double opacity) {
        if (!guarded) return;
        AppAppearanceState next = guarded->value().appearance;
        const AppBackgroundSpec current = settingsEffectiveBackground(next);
        // Without a picture there is nothing to apply the strength to, and writing one would need
        // a path that does not exist.
        if (!current.hasImage()) return;
        // When the picture in force was the theme's default, this stores it as the chosen
        // background, and a later change of theme no longer replaces it.
        next.background = AppBackgroundSpec::image(*current.assetPath, opacity);
        settingsWriteAppearance(guarded, next);
    };
    // The picker and the toast service are captured by value, so the callback can be used for
    // several picks in a row.
    config.onPickCustomBackground = [picker, toast]() { return settingsPickBackground(picker, toast); };
    config.onRestoreDefaults = [guarded, toast] {
        if (guarded) detachTask(settingsRestoreDefaults(guarded, toast), QStringLiteral("settings"));
    };
    // Builds a new configuration from the settings as they are at the time of the call; if the
    // notifier is gone by then, it starts from the default appearance.
    config.refresh = [guarded, picker, toast] { return settingsAppearanceSheetConfig(guarded, picker, toast); };
    return config;
}

QCoro::Task<> showSettingsAppearanceSheet(QWidget *context, AppSettingsNotifier *notifier,
                                          std::shared_ptr<AppFilePicker> picker,
                                          std::shared_ptr<AppToastService> toast) {
    SharedAppearanceSheetConfig config = settingsAppearanceSheetConfig(notifier, std::move(picker), std::move(toast));
    co_await showSharedAppearanceSheet(context, std::move(config));
}

} // namespace inkvale
