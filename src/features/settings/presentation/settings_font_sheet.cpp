/*
 * Loads the font catalogue, turns its entries into picker options and shows them as a grid in a
 * sheet. The load suspends the coroutine, so the context widget is watched and checked again
 * before the sheet is shown. A choice goes from the grid callback to the settings notifier as a
 * detached update, and the sheet is popped without waiting for it.
 */
#include "features/settings/presentation/settings_font_sheet.h"

#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_sheet.h"
#include "features/settings/application/app_settings_notifier.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/data/app_font_catalog.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_font_picker.h"
#include "shared/presentation/shared_panels.h"

#include <QPointer>
#include <QVBoxLayout>

namespace inkvale {

namespace {
// Stands in the picker for "no stored font": an absent fontFamilyId selects this id, and choosing
// it resets the field.
constexpr QLatin1StringView systemFontId{"system-default"};
}

QCoro::Task<> showSettingsFontFamilySheet(QWidget *context, std::shared_ptr<AppSettingsNotifier> settings) {
    const QPointer<QWidget> guarded(context);
    QList<AppFontCatalogEntry> entries;
    try {
        entries = co_await AppFontCatalog::instance().load();
    } catch (...) {
        // A failed load ends as an empty option list, which the builder answers with a bare
        // widget.
        entries.clear();
    }
    if (!guarded) co_return;
    const QString language = AppLanguage::currentLanguageCode();
    QList<SharedFontSwiperOption> options;
    for (const AppFontCatalogEntry &entry : std::as_const(entries)) {
        options << SharedFontSwiperOption::fromCatalogEntry(entry, language);
    }
    const std::optional<QString> current =
        AppFontCatalog::normalizeFontId(settings ? settings->value().appearance.fontFamilyId : std::nullopt);
    const QString selected = current.value_or(systemFontId);

    AppSheetConfig config;
    config.maxWidth = 980;
    config.showHeader = false;
    config.showDragHandle = true;
    config.headerSpacing = 12;
    config.contentKey = QStringLiteral("settings-font-sheet");
    AppSheet::Builder builder = [options, selected, settings](AppSheetFrame &frame) -> QWidget * {
        if (options.isEmpty()) return new QWidget;
        const QPointer<AppSheetFrame> owner(&frame);
        auto *holder = new QWidget;
        // The parentless holder only serves to obtain the panel colours, hence the manual delete
        // below.
        const SharedPanelColors colors = SharedFeatureSectionCard::panelColorsOf(holder);
        auto *grid = new SharedFontGrid(options, selected, colors, [owner, settings](const SharedFontSwiperOption &option) {
            if (settings) {
                // Copies the whole appearance and changes one field, so the other appearance
                // values are passed back as they were.
                AppAppearanceState next = settings->value().appearance;
                if (option.id == systemFontId) {
                    next.fontFamilyId.reset();
                } else {
                    next.fontFamilyId = option.id;
                }
                detachTask(settings->updateAppearance(next), QStringLiteral("settings"));
            }
            // The frame may be gone by now; then nothing is popped, but the update above has still
            // been started.
            if (owner) owner->pop();
        });
        grid->setObjectName(QStringLiteral("settings-font-grid"));
        auto *card = new SharedPanelSectionCard(colors, appText(QString(MessageKeys::settingsFontFamily)), grid, nullptr, true);
        auto *body = new SharedPanelSheetBody({card}, 20, true);
        delete holder;
        return body;
    };
    co_await AppSheet::show(guarded, config, std::move(builder));
}

} // namespace inkvale
