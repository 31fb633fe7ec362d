/*
 * Shows the application's settings and keeps them in step with the settings, the session and the
 * language. buildGroups turns the built-in tiles and the modules' contributions into plain group
 * data whose widgets are made later by stored builder closures. _rebuild then picks the shown
 * group, throws the old body away and lays out either a list beside a detail pane or a single
 * column. Changes go the other way round: a tile calls the notifier or the session, their signals
 * call _scheduleRebuild, and the next pass of the event loop draws everything from the new values.
 * The selected group, the layout last built and the pending flag are the state that joins these
 * steps, and _rebuild has to set them before the app bar is made.
 */
#include "features/settings/presentation/app_settings_page.h"

#include "app/app_theme_tokens.h"
#include "app/desktop/desktop_utility_panel.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_share_service.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_toast_service.h"
#include "shared/presentation/library_confirm_dialog.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/settings/data/app_settings_repository.h"
#include "features/settings/presentation/app_settings_tile.h"
#include "features/settings/presentation/settings_appearance_previews.h"
#include "features/settings/presentation/settings_appearance_sheet.h"
#include "features/settings/presentation/settings_font_sheet.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/data/app_font_catalog.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_panels.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

// Source name passed along with the logged errors and the detached tasks below, so they can be
// told apart by where they came from.
constexpr QLatin1StringView settingsPageSource{"settings"};

// Looks the key up at the moment of the call. Widgets keep the finished string, so a language
// change reaches them only through a rebuild.
QString text(QLatin1StringView key) { return appText(QString(key)); }

// The contributions name their icons in the catalogue's words; the page draws its own set.
QString settingsIconFor(const QString &name) {
    // Built once, on the first call. Several catalogue names may share one drawn icon, so the
    // table cannot be read backwards.
    static const QHash<QString, QString> icons = {
        {QStringLiteral("person_outline"), QStringLiteral("personOutline")},
        {QStringLiteral("badge_outlined"), QStringLiteral("personOutline")},
        {QStringLiteral("lock_outline"), QStringLiteral("lock")},
        {QStringLiteral("verified_user_outlined"), QStringLiteral("lock")},
        {QStringLiteral("person_add_alt_1_outlined"), QStringLiteral("personAdd")},
        {QStringLiteral("auto_awesome"), QStringLiteral("autoAwesome")},
        {QStringLiteral("auto_awesome_outlined"), QStringLiteral("autoAwesome")},
        {QStringLiteral("keyboard_command_key_outlined"), QStringLiteral("keyboard")},
        {QStringLiteral("desktop_windows_outlined"), QStringLiteral("fullscreen")},
        {QStringLiteral("devices_outlined"), QStringLiteral("fullscreen")},
        {QStringLiteral("web_asset_outlined"), QStringLiteral("article")},
        {QStringLiteral("cloud_outlined"), QStringLiteral("cloud")},
        {QStringLiteral("style_outlined"), QStringLiteral("palette")},
    };
    // An unlisted name with an underscore is taken for a catalogue name and gets the general icon:
    // "foo_outlined" becomes "settings". One without an underscore is taken for a name of the
    // page's own set and passes unchanged, as "heart" does.
    return icons.value(name, name.contains(QLatin1Char('_')) ? QStringLiteral("settings") : name);
}

// Gives the group part of a contributed tile's object name, as in
// "settings-contribution-account-<item id>". These are fixed words, not translated titles, so the
// object names stay the same in each language.
QString settingsGroupKeyOf(AppSettingsGroup group) {
    switch (group) {
    case AppSettingsGroup::account:
        return QStringLiteral("account");
    case AppSettingsGroup::workspace:
        return QStringLiteral("workspace");
    case AppSettingsGroup::desktop:
        return QStringLiteral("desktop");
    case AppSettingsGroup::modules:
        return QStringLiteral("modules");
    }
    return {};
}

// The system case leaves the switch and shares the last return with a value outside the list, so
// there is always a label to show.
QString localeLabel(AppLocaleSetting setting) {
    switch (setting) {
    case AppLocaleSetting::zh:
        return text(MessageKeys::settingsLanguageZh);
    case AppLocaleSetting::en:
        return text(MessageKeys::settingsLanguageEn);
    case AppLocaleSetting::system:
        break;
    }
    return text(MessageKeys::settingsLanguageSystem);
}

// One line, cut with an ellipsis; the whole value is in the tool tip.
QLabel *trailingText(const QString &value, QWidget *parent = nullptr) {
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("app-settings-tile-value"));
    // Keeps a value that happens to contain markup from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    // The limit is 180 pixels, measured once with the font the label has now. The text is not cut
    // anew when the label is resized, only when the tile is built again.
    label->setText(label->fontMetrics().elidedText(value, Qt::ElideRight, 180));
    label->setToolTip(sharedPlainToolTip(value));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SharedSchemeColors::current().onSurfaceVariant);
    label->setPalette(palette);
    return label;
}

// Adding a child to the layout makes the row its parent, so the parentless widgets passed in are
// deleted together with the row.
QWidget *trailingRow(const QList<QWidget *> &children) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (QWidget *child : children) layout->addWidget(child);
    return row;
}

// Makes a small square button whose face is just a glyph, so the label serves both as tool tip and
// as the name a screen reader speaks. It has no parent yet; the caller has to put it in a layout.
QToolButton *stepButton(const QString &name, const QString &glyph, const QString &label) {
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setText(glyph);
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setFixedSize(30, 30);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// The line under a group's name in the split layout's list: the override if there is one, else the
// titles of the first two tiles across all sections. Tiles titled A, B and C give "A / B".
QString SettingsGroupData::summary() const {
    const QString override = TextRules::trim(summaryOverride.value_or(QString()));
    // An absent or empty override falls through to the tile titles. The module shortcuts pass an
    // empty one and have no sections, so their summary ends up empty.
    if (summaryOverride && !summaryOverride->isEmpty()) return override;
    QStringList titles;
    for (const SettingsSectionData &section : sections) {
        for (const SettingsEntryData &entry : section.entries) {
            // Entries that are not tiles, such as the data management column, carry an empty title
            // and would leave a bare separator in the summary.
            if (!entry.isTile) continue;
            titles << entry.title;
            if (titles.size() == 2) return titles.join(QStringLiteral(" / "));
        }
    }
    return titles.join(QStringLiteral(" / "));
}

// Decides whether buildGroups keeps a group. A section without entries does not count, while a
// route alone is enough, which is what keeps the module shortcuts: they have no sections at all.
bool SettingsGroupData::hasContent() const {
    for (const SettingsSectionData &section : sections) {
        if (!section.entries.isEmpty()) return true;
    }
    return routeName && !routeName->isEmpty();
}

// Collects what the page needs from the registry. A service that is not registered leaves its
// member empty, and the page's code tests for that before use, so the page can still be built with
// few services.
AppSettingsPage::Services AppSettingsPage::Services::fromRegistry(AppServiceRegistry &registry) {
    Services services;
    // The profile is held by value and has to be valid, so the current platform's profile stands
    // in when none is registered.
    services.platform = registry.contains<PlatformProfile>() ? *registry.get<PlatformProfile>() : PlatformProfile::current();
    if (registry.contains<AppFilePicker>()) services.filePicker = registry.get<AppFilePicker>();
    if (registry.contains<AppShareService>()) services.share = registry.get<AppShareService>();
    if (registry.contains<AppToastService>()) services.toast = registry.get<AppToastService>();
    if (registry.contains<AppSettingsRepository>()) services.repository = registry.get<AppSettingsRepository>();
    if (registry.contains<AppSettingsNotifier>()) services.settings = registry.get<AppSettingsNotifier>();
    services.preferences = AppPreferences::of(registry);
    if (registry.contains<UserSessionController>()) services.session = registry.get<UserSessionController>();
    if (registry.contains<AppSettingsContributionRegistry>()) {
        services.contributions = registry.get<AppSettingsContributionRegistry>()->contributions;
    }
    if (registry.contains<SettingsDataManagementTiles>()) {
        // Takes over the builder, not finished tiles: the workspace entry calls it again on each
        // rebuild, because the previous tiles were deleted with the old body.
        services.dataTiles = registry.get<SettingsDataManagementTiles>()->build;
    }
    return services;
}

// Takes the selection first, connects the signals next and builds last, so the page has a body as
// soon as the constructor returns. It may not be placed in a window yet; showEvent corrects the
// layout then.
AppSettingsPage::AppSettingsPage(Services services, std::optional<QString> initialGroupId, QWidget *parent)
    : QWidget(parent), _services(std::move(services)) {
    setObjectName(QStringLiteral("app-settings-page"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    // Also schedules a rebuild. The direct _rebuild at the end of the constructor clears the
    // pending flag, so the timer finds nothing left to do.
    setInitialGroupId(std::move(initialGroupId));
    if (_services.settings) {
        // A saved setting comes back through this signal. The tiles do not update themselves; they
        // are built again from the notifier's new value.
        connect(_services.settings.get(), &AppSettingsNotifier::changed, this, &AppSettingsPage::_scheduleRebuild);
    }
    if (_services.session) {
        // Signing in or out changes whether the sign-out section is shown.
        connect(_services.session.get(), &UserSessionController::stateChanged, this, &AppSettingsPage::_scheduleRebuild);
    }
    // Titles and labels were resolved when the widgets were built, so a new language needs new
    // widgets.
    connectRetranslate(this, [this] { _scheduleRebuild(); });
    _rebuild();
}

// Takes the group named by the route. A blank id counts as none, and " account " selects
// "account".
void AppSettingsPage::setInitialGroupId(std::optional<QString> groupId) {
    if (groupId) {
        groupId = TextRules::trim(*groupId);
        if (groupId->isEmpty()) groupId.reset();
    }
    // Copied only when it changes, so a group chosen in place afterwards stays chosen.
    if (groupId && groupId != _initialGroupId) {
        _selectedGroupId = groupId;
        // A group that came from the route is left through the router, not by clearing the
        // selection; the back button reads this flag.
        _selectedInPlace = false;
    }
    // Stored even when it is empty. An empty id leaves the shown group selected, but it makes the
    // next named id count as a change: "account", then none, then "account" selects the account
    // group again.
    _initialGroupId = groupId;
    _scheduleRebuild();
}

// Everything but the mobile form factor gets the split layout. The answer belongs to this widget
// and may change over its life, which is why _rebuild records the one it used.
bool AppSettingsPage::_isWide() const { return PlatformProfile::formFactorOf(this) != PlatformFormFactor::mobile; }

// Without a session service the page behaves as signed out.
bool AppSettingsPage::_signedIn() const { return _services.session && _services.session->state().isAuthenticated(); }

// Describes the three appearance tiles without making them. The builders run later and may outlive
// the page, so they hold a guarded pointer and return null once it is gone; _buildSectionCard
// skips null entries.
QList<SettingsEntryData> AppSettingsPage::_appearanceEntries() const {
    const QPointer<const AppSettingsPage> self(this);
    return {
        {true, text(MessageKeys::settingsAppearanceSection), [self] { return self ? self->_buildAppearanceTile() : nullptr; }},
        {true, text(MessageKeys::settingsFontFamily), [self] { return self ? self->_buildFontTile() : nullptr; }},
        {true, text(MessageKeys::settingsLanguage), [self] { return self ? self->_buildLocaleTile() : nullptr; }},
    };
}

// One link tile for each row of the table, in the order of the table. Used both by the about group
// and by the mobile overview, which shows these tiles directly.
QList<SettingsEntryData> AppSettingsPage::_aboutEntries() const {
    struct About {
        QLatin1StringView key;
        const char *icon;
        const char *route;
    };
    // The table lives as long as the program, so it holds message keys rather than texts. The
    // titles are looked up on each call and follow the language.
    static const QList<About> rows = {
        {MessageKeys::settingsHelpCenter, "help", "settings-about-help"},
        {MessageKeys::settingsShareWithFriends, "upload", "invite-share"},
        {MessageKeys::settingsFeedbackReward, "heart", "settings-about-feedback-reward"},
        {MessageKeys::settingsReportIssue, "chatBubble", "settings-about-feedback"},
        {MessageKeys::settingsTerms, "document", "settings-about-terms"},
        {MessageKeys::settingsAboutUs, "article", "settings-about-us"},
    };
    QList<SettingsEntryData> entries;
    // The method is const but the tap handler calls _push, which is not, hence the cast.
    const QPointer<AppSettingsPage> self(const_cast<AppSettingsPage *>(this));
    for (const About &row : rows) {
        const QString title = text(row.key);
        const QString icon = QString::fromLatin1(row.icon);
        const QString route = QString::fromLatin1(row.route);
        // The strings are captured by value, since the builder runs after this loop has ended. The
        // tap handler takes its own copies in turn because it outlives the builder call.
        entries.append({true, title, [self, title, icon, route]() -> QWidget * {
                            auto *tile = new AppSettingsTile(icon, title, {}, AppSettingsTile::chevron(), true, [self, route] {
                                if (self) self->_push(route);
                            });
                            tile->setObjectName(QStringLiteral("settings-about-tile-") + route);
                            return tile;
                        }});
    }
    return entries;
}

// Produces the groups as data, with no widget created here, so it can also be called just to look
// up a title. The built-in groups come first, contributions are then merged into them or turned
// into shortcuts, and groups with nothing in them are dropped at the end.
QList<SettingsGroupData> AppSettingsPage::buildGroups() const {
    const QPointer<AppSettingsPage> self(const_cast<AppSettingsPage *>(this));
    const PlatformProfile &platform = _services.platform;

    SettingsGroupData appearance{QStringLiteral("appearance"), text(MessageKeys::settingsAppearanceSection),
                                 QStringLiteral("palette"), {}, std::nullopt, std::nullopt};
    // The section bears the title of its group on purpose: _buildGroupDetail leaves out a section
    // header that would repeat the group's name.
    appearance.sections.append({appearance.title, _appearanceEntries()});

    // Starts without a section of its own. If no contribution fills it, hasContent drops the whole
    // group.
    SettingsGroupData account{QStringLiteral("account"), text(MessageKeys::userSettingsSection),
                              QStringLiteral("personOutline"), {}, std::nullopt, std::nullopt};

    SettingsGroupData workspace{QStringLiteral("workspace"), text(MessageKeys::settingsWorkspaceSection),
                                QStringLiteral("archive"), {}, std::nullopt, std::nullopt};
    {
        // The workspace folder tile is held back: nothing reads the chosen folder yet.
        QList<SettingsEntryData> entries;
        entries.append({true, text(MessageKeys::settingsSnapshotRetention),
                        [self] { return self ? self->_buildSnapshotTile() : nullptr; }});
        if (_services.dataTiles) {
            const auto tiles = _services.dataTiles;
            // A single entry that builds a whole column of widgets. It is marked as no tile and
            // has no title, which keeps it out of the group summary.
            entries.append({false, {}, [self, tiles]() -> QWidget * {
                                if (!self) return nullptr;
                                auto *column = new QWidget;
                                auto *layout = new QVBoxLayout(column);
                                layout->setContentsMargins(0, 0, 0, 0);
                                layout->setSpacing(12);
                                // The builder runs anew for each body, and the layout gives the
                                // tiles to the column, which owns them from then on.
                                for (QWidget *tile : tiles(self)) layout->addWidget(tile);
                                return column;
                            }});
        }
        workspace.sections.append({workspace.title, entries});
    }

    SettingsGroupData desktop{QStringLiteral("desktop"), text(MessageKeys::desktopSettingsSection),
                              QStringLiteral("fullscreen"), {}, std::nullopt, std::nullopt};
    // Only the close-to-tray section is limited to Windows. On another desktop platform the group
    // appears only if a contribution adds something to it.
    if (platform.isWindows && !platform.isWeb) {
        const auto preferences = _services.preferences;
        desktop.sections.append(
            {desktop.title, {{false, {}, [preferences] { return new DesktopCloseToTraySettingTile(preferences); }}}});
    }

    SettingsGroupData about{QStringLiteral("about"), text(MessageKeys::settingsAboutSection), QStringLiteral("help"),
                            {}, std::nullopt, std::nullopt};
    about.sections.append({about.title, _aboutEntries()});

    // Sorted by order; equal orders keep module order.
    QList<AppSettingsContribution> contributions = _services.contributions;
    std::stable_sort(contributions.begin(), contributions.end(),
                     [](const AppSettingsContribution &a, const AppSettingsContribution &b) { return a.order < b.order; });
    const std::optional<AppLocalizations> l10n = AppLocalizations::of(this);
    // Resolves a contributed text. Without a builder, or when no localizations are found for this
    // page, the fallback is used: the id for titles, nothing for subtitles.
    const auto title = [&l10n](const std::function<QString(const AppLocalizations &)> &builder, const QString &fallback) {
        return builder && l10n ? builder(*l10n) : fallback;
    };
    QList<SettingsGroupData> shortcuts;
    for (const AppSettingsContribution &contribution : std::as_const(contributions)) {
        // Checked before the branch on the group, so a skipped id yields neither shortcuts nor a
        // section.
        if (std::find(std::begin(skippedContributionIds), std::end(skippedContributionIds), contribution.id) !=
            std::end(skippedContributionIds))
            continue;
        // Each item of a modules contribution becomes a group of its own that holds just a route.
        // Contribution "notes" with item "sync" gets the id "shortcut.notes.sync". An item without
        // a route has no content and falls out in the filter at the end.
        if (contribution.group == AppSettingsGroup::modules) {
            for (const AppSettingsContributionItem &item : contribution.items) {
                shortcuts.append({QStringLiteral("shortcut.") + contribution.id + QLatin1Char('.') + item.id,
                                  title(item.titleBuilder, item.id), settingsIconFor(item.icon), {}, item.routeName,
                                  QString()});
            }
            continue;
        }
        // The modules case has been dealt with above, so the last branch stands for the desktop
        // group. What lands there is shown only on desktop platforms, where that group is added to
        // the list.
        SettingsGroupData *target = contribution.group == AppSettingsGroup::account     ? &account
                                    : contribution.group == AppSettingsGroup::workspace ? &workspace
                                                                                        : &desktop;
        // A contribution gets its own section in the target group, behind the built-in one and
        // behind contributions of lower order. Its title normally differs from the group's, so its
        // header is shown.
        SettingsSectionData section{title(contribution.titleBuilder, contribution.id), {}};
        for (const AppSettingsContributionItem &item : contribution.items) {
            const QString itemTitle = title(item.titleBuilder, item.id);
            const QString subtitle = title(item.subtitleBuilder, QString());
            const QString icon = settingsIconFor(item.icon);
            // An empty route counts as none. Such a tile then has neither a chevron nor a tap
            // action and just displays its texts.
            const std::optional<QString> route = item.routeName && !item.routeName->isEmpty() ? item.routeName : std::nullopt;
            const QString objectName = QStringLiteral("settings-contribution-") + settingsGroupKeyOf(contribution.group) +
                                       QLatin1Char('-') + item.id;
            section.entries.append({true, itemTitle, [self, itemTitle, subtitle, icon, route, objectName]() -> QWidget * {
                                        std::function<void()> onTap;
                                        if (route) onTap = [self, route] {
                                            if (self) self->_push(*route);
                                        };
                                        auto *tile = new AppSettingsTile(icon, itemTitle, subtitle,
                                                                         route ? AppSettingsTile::chevron() : nullptr,
                                                                         false, onTap);
                                        tile->setObjectName(objectName);
                                        return tile;
                                    }});
        }
        target->sections.append(section);
    }

    // This is the order on screen, and its first group with content is what the wide layout shows
    // when nothing is selected.
    QList<SettingsGroupData> groups = {appearance, account, workspace, about};
    if (platform.isDesktopPlatform()) groups.append(desktop);
    groups += shortcuts;
    QList<SettingsGroupData> result;
    for (const SettingsGroupData &group : std::as_const(groups)) {
        // Filtering comes last, since only now have the contributions had their chance to fill a
        // group.
        if (group.hasContent()) result.append(group);
    }
    return result;
}

// Finds the group to show. A selected id that no longer exists falls back to the first group in
// the wide layout and to the overview in the narrow one. The selection itself is kept, so the
// group is shown again should it return in a later rebuild.
std::optional<SettingsGroupData> AppSettingsPage::resolveSelectedGroup(const QList<SettingsGroupData> &groups) const {
    if (groups.isEmpty()) return std::nullopt;
    const bool wide = _isWide();
    if (_selectedGroupId) {
        for (const SettingsGroupData &group : groups) {
            if (group.id == *_selectedGroupId) return group;
        }
    }
    return wide ? std::optional<SettingsGroupData>(groups.first()) : std::nullopt;
}

// A group with a route leaves this page whatever the layout. Otherwise the narrow layout opens the
// group as a route of its own, while the wide one swaps the detail pane in place.
void AppSettingsPage::handleGroupTap(const SettingsGroupData &group) {
    if (group.routeName && !group.routeName->isEmpty()) {
        _push(*group.routeName);
        return;
    }
    if (!_isWide()) {
        _push(QStringLiteral("settings-group"), {{QStringLiteral("groupId"), group.id}});
        return;
    }
    _selectedGroupId = group.id;
    // Remembered for a window that is made narrow later: back then clears the selection instead of
    // leaving the page.
    _selectedInPlace = true;
    // The tap comes from a list tile that the rebuild deletes, so the rebuild has to wait until
    // its handler has returned.
    _scheduleRebuild();
}

// Goes to a named route, or does nothing when the page is not under a router.
void AppSettingsPage::_push(const QString &routeName, const QHash<QString, QString> &parameters) {
    AppRouter *router = AppRouter::of(this);
    if (!router) return;
    try {
        router->pushNamed(routeName, parameters);
    } catch (...) {
        // Called from click handlers, where an exception must not travel on into Qt's event
        // delivery. A failed navigation is logged and the page stays as it is.
        AppDiagnostics::logError(std::current_exception(), std::nullopt, settingsPageSource);
    }
}

// Reads the layout and the shown group recorded by the last rebuild, not the current selection.
// Only a group alone in the single column gives its own title; the overview and the split layout
// read "settings" in the current language.
QString AppSettingsPage::appBarTitle() const {
    if (_split || !_shownGroupId) return text(MessageKeys::settingsTitle);
    for (const SettingsGroupData &group : buildGroups()) {
        if (group.id == *_shownGroupId) return group.title;
    }
    return text(MessageKeys::settingsTitle);
}

// Without a bar only when the page sits in the desktop utility dialog and no group is shown. It
// depends on _shownGroupId, so _rebuild asks after setting that.
bool AppSettingsPage::hasAppBar() const { return !(DesktopUtilityDialogScope::isInside(this) && !_shownGroupId); }

void AppSettingsPage::_scheduleRebuild() {
    // Never inside the handler of a control the rebuild would delete.
    if (_rebuildPending) return;
    // Joins changes that arrive together: a setting and the session changing in the same pass of
    // the event loop cost one rebuild, not two.
    _rebuildPending = true;
    // With the page as context object the timer is dropped if the page is destroyed first. The
    // flag is tested again because rebuildNow or showEvent may have done the work in the meantime.
    QTimer::singleShot(0, this, [this] {
        if (_rebuildPending) _rebuild();
    });
}

// Brings a pending rebuild forward and does nothing when there is none. Do not call it from a
// handler of a control inside the body, since it deletes that control at once.
void AppSettingsPage::rebuildNow() {
    if (_rebuildPending) _rebuild();
}

// Compares the surroundings with what the last _rebuild recorded. A page moved into or out of the
// dialog is noticed as well as a changed width.
bool AppSettingsPage::_layoutOutdated() const {
    return _isWide() != _split || DesktopUtilityDialogScope::isInside(this) != _builtInDialog;
}

void AppSettingsPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Rebuilds only when the kind of layout changes. Plain resizing is left to the Qt layouts, so
    // scroll positions and focus survive it.
    if (_layoutOutdated()) _scheduleRebuild();
}

// Rebuilds directly instead of scheduling, so the first painted frame already has the right
// layout.
void AppSettingsPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Pages are built before they are placed: the first showing settles the layout.
    if (_layoutOutdated()) _rebuild();
}

// Replaces the whole body. Scroll positions and keyboard focus go with the old one, so call it
// only when something shown has changed.
void AppSettingsPage::_rebuild() {
    // Cleared first, so that a change arriving while the body is being built can schedule another
    // pass.
    _rebuildPending = false;
    const QList<SettingsGroupData> groups = buildGroups();
    // These recorded values have to be in place before hasAppBar, _buildAppBar and appBarTitle
    // run, for they read them. They are also what _layoutOutdated compares with later.
    _split = _isWide();
    _builtInDialog = DesktopUtilityDialogScope::isInside(this);
    const std::optional<SettingsGroupData> shown = resolveSelectedGroup(groups);
    _shownGroupId = shown ? std::optional<QString>(shown->id) : std::nullopt;

    // Rebuilds run from the event loop, never inside a handler of the controls they replace.
    delete _body.data();
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("app-settings-body"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (hasAppBar()) column->addWidget(_buildAppBar(shown));
    // The stretch gives the content all the height the app bar leaves over.
    column->addWidget(_split ? _buildSplitLayout(groups, shown) : _buildMobileLayout(groups, shown), 1);
    _body = body;
    _layout->addWidget(body);
}

// Title bar with a back button that appears only when a single group fills the column. In the
// split layout the list is in view, so there is nothing to go back to.
QWidget *AppSettingsPage::_buildAppBar(const std::optional<SettingsGroupData> &shown) {
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("app-settings-app-bar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 16, 8);
    row->setSpacing(8);
    if (!_split && shown) {
        // Captured when the bar is built. A later change of selection schedules a rebuild, which
        // makes a new bar with the new answer.
        const bool inPlace = _selectedInPlace;
        auto *back = new QToolButton(bar);
        back->setObjectName(QStringLiteral("app-settings-back"));
        const QString label = appText(QStringLiteral("appRouteStandInBack"));
        back->setToolTip(label);
        back->setAccessibleName(label);
        back->setAutoRaise(true);
        back->setCursor(Qt::PointingHandCursor);
        sharedBindLineIcon(back, QStringLiteral("back"), [back] { return SharedSchemeColors::of(back).onSurface; }, 22);
        connect(back, &QToolButton::clicked, this, [this, inPlace] {
            if (inPlace) {
                // Back inside the page: with the selection gone, resolveSelectedGroup finds none
                // in the narrow layout and the overview returns. The rebuild is scheduled because
                // it deletes this very button.
                _selectedGroupId.reset();
                _selectedInPlace = false;
                _scheduleRebuild();
            } else if (AppRouter *router = AppRouter::of(this)) {
                // Opened at its group by the route: back where it came from, else the overview.
                if (!router->canPop() || !router->maybePop()) router->goNamed(QStringLiteral("settings"));
            }
        });
        row->addWidget(back);
    }
    auto *title = new QLabel(appBarTitle(), bar);
    title->setObjectName(QStringLiteral("app-settings-title"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(sharedTextFont(SharedTextRole::titleLarge, 700));
    row->addWidget(title, 1);
    return bar;
}

// Stacks the entries in one titled card. Null entries are passed over, which is what a builder
// returns after its page is gone.
QWidget *AppSettingsPage::_buildSectionCard(const QString &title, bool showTitle, const QList<QWidget *> &entries) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (QWidget *entry : entries) {
        if (entry) column->addWidget(entry);
    }
    auto *card = new SharedPanelSectionCard(SharedFeatureSectionCard::panelColorsOf(this), title, content, nullptr, showTitle);
    card->setObjectName(QStringLiteral("app-settings-section"));
    // Set even when the visible header is left out, so assistive tools can still name the section.
    card->setAccessibleName(title);
    return card;
}

// Here the stored builders run and the widgets come into being. Each call makes a fresh set, so
// the group data can be used for any number of rebuilds.
QWidget *AppSettingsPage::_buildGroupDetail(const SettingsGroupData &group) {
    auto *detail = new QWidget;
    detail->setObjectName(QStringLiteral("app-settings-group-") + group.id);
    auto *column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    for (const SettingsSectionData &section : group.sections) {
        QList<QWidget *> entries;
        for (const SettingsEntryData &entry : section.entries) entries << entry.build();
        // The header is shown only where it adds something: the built-in appearance section has
        // its group's title and goes without, a contributed section named differently gets one.
        column->addWidget(_buildSectionCard(section.title, section.title != group.title, entries));
    }
    // Signing out belongs to the account group and is no entry of it, so it does not count for
    // hasContent or the summary.
    if (group.id == QLatin1String("account") && _signedIn()) column->addWidget(_buildLogoutSection());
    column->addStretch(1);
    return detail;
}

namespace {
// Wraps content in a vertical scroller with equal padding on all sides. The stretch below keeps
// short content at the top.
QScrollArea *settingsScroll(QWidget *content, int padding) {
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(content);
    layout->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content take the width of the viewport. With the horizontal bar switched off, the
    // content has to adapt to that width.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(holder);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, because QScrollArea::setWidget turns this property on. With both
    // fills off the page's own background shows through.
    holder->setAutoFillBackground(false);
    return scroll;
}
} // namespace

// Shows one group by itself if one is selected, else the overview. In the overview the appearance
// and about tiles stand in cards of their own, and the other groups are reduced to one link tile
// each.
QWidget *AppSettingsPage::_buildMobileLayout(const QList<SettingsGroupData> &groups,
                                              const std::optional<SettingsGroupData> &shown) {
    if (shown) return settingsScroll(_buildGroupDetail(*shown), 16);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("app-settings-overview"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    QList<QWidget *> appearance;
    for (const SettingsEntryData &entry : _appearanceEntries()) appearance << entry.build();
    column->addWidget(_buildSectionCard(text(MessageKeys::settingsAppearanceSection), true, appearance));

    QList<QWidget *> others;
    const QPointer<AppSettingsPage> self(this);
    for (const SettingsGroupData &group : groups) {
        // These two are spread out in their own cards on this screen, so a link tile would list
        // them twice.
        if (group.id == QLatin1String("appearance") || group.id == QLatin1String("about")) continue;
        // The group is captured by value: the list it comes from belongs to _rebuild and is gone
        // by the time of the tap.
        auto *tile = new AppSettingsTile(group.icon, group.title, {}, AppSettingsTile::chevron(), true, [self, group] {
            if (self) self->handleGroupTap(group);
        });
        tile->setObjectName(QStringLiteral("app-settings-group-tile-") + group.id);
        others << tile;
    }
    if (!others.isEmpty()) {
        column->addWidget(_buildSectionCard(text(MessageKeys::settingsTitle), !DesktopUtilityDialogScope::isInside(this), others));
    }
    QList<QWidget *> about;
    for (const SettingsEntryData &entry : _aboutEntries()) about << entry.build();
    column->addWidget(_buildSectionCard(text(MessageKeys::settingsAboutSection), true, about));
    // The account group is just a link here, so the overview carries a sign-out section of its own
    // at the end.
    if (_signedIn()) column->addWidget(_buildLogoutSection());
    return settingsScroll(content, 16);
}

namespace {
// A group in the split layout's list; the shown one is drawn in the accent colour.
class SettingsNavTile : public QAbstractButton {
public:
    // The selected state is fixed for the tile's life. Choosing another group rebuilds the page
    // and with it these tiles.
    SettingsNavTile(const SettingsGroupData &group, bool selected, std::function<void()> onTap)
        : _selected(selected) {
        setObjectName(QStringLiteral("app-settings-nav-") + group.id);
        setAccessibleName(group.title);
        setText(group.title);
        setCheckable(false);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        auto *icon = new QLabel(this);
        sharedBindLineIcon(icon, group.icon, [this] {
            const SharedSchemeColors colors = SharedSchemeColors::of(this);
            return _selected ? colors.primary : colors.onSurfaceVariant;
        }, 20);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        auto *title = new QLabel(group.title, this);
        title->setTextFormat(Qt::PlainText);
        title->setFont(sharedTextFont(SharedTextRole::titleSmall, 700));
        const SharedSchemeColors colors = SharedSchemeColors::current();
        QPalette palette = title->palette();
        palette.setColor(QPalette::WindowText, _selected ? colors.primary : colors.onSurface);
        title->setPalette(palette);
        column->addWidget(title);
        const QString summary = group.summary();
        // Module shortcuts have no summary; leaving the label out avoids an empty second line.
        if (!TextRules::isBlank(summary)) {
            auto *line = new QLabel(this);
            line->setObjectName(QStringLiteral("app-settings-nav-summary"));
            line->setTextFormat(Qt::PlainText);
            line->setFont(sharedTextFont(SharedTextRole::bodySmall));
            line->setText(summary);
            // Ignoring the text's own width keeps a long summary from demanding more room than the
            // list column has. What does not fit is cut off.
            line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            QPalette muted = line->palette();
            muted.setColor(QPalette::WindowText, colors.onSurfaceVariant);
            line->setPalette(muted);
            column->addWidget(line);
        }
        row->addLayout(column, 1);
        // Calls the handler without a test, so the caller has to pass one that is not empty.
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    }
    bool isSelected() const { return _selected; }

protected:
    void paintEvent(QPaintEvent *) override {
        const SharedSchemeColors colors = SharedSchemeColors::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(_selected ? colors.primary : colors.outlineVariant, _selected ? 2 : 1));
        painter.setBrush(_selected ? AppColors::atAlpha(colors.primary, 0.10)
                                   : (underMouse() ? AppColors::atAlpha(colors.primary, 0.05) : QColor(Qt::transparent)));
        // The pen straddles the path, so the inset of one pixel leaves room for the 2 wide
        // selected border. In a 200 by 60 tile the right edge of the path is at 199 and the stroke
        // ends at 200, just inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
    }

private:
    bool _selected;
};
} // namespace

// The list of groups on the left, a divider, and the shown group's detail on the right. List and
// detail scroll independently of each other.
QWidget *AppSettingsPage::_buildSplitLayout(const QList<SettingsGroupData> &groups,
                                             const std::optional<SettingsGroupData> &shown) {
    auto *split = new QWidget;
    split->setObjectName(QStringLiteral("app-settings-split"));
    // In the wide layout a group is found whenever there is one, so an empty pane means there were
    // no groups at all.
    if (groups.isEmpty() || !shown) return split;
    auto *row = new QHBoxLayout(split);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("app-settings-nav"));
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(12, 12, 12, 12);
    listColumn->setSpacing(8);
    const QPointer<AppSettingsPage> self(this);
    for (const SettingsGroupData &group : groups) {
        // Like the overview tiles, each handler keeps its own copy of the group, since the list
        // does not outlive the rebuild.
        listColumn->addWidget(new SettingsNavTile(group, group.id == shown->id, [self, group] {
            if (self) self->handleGroupTap(group);
        }));
    }
    listColumn->addStretch(1);
    auto *listScroll = settingsScroll(list, 0);
    // The list keeps 248 pixels; the detail pane has the stretch and takes up the rest.
    listScroll->setFixedWidth(248);
    row->addWidget(listScroll);
    auto *divider = new QWidget;
    divider->setFixedWidth(1);
    // The divider is a plain widget, and such a child paints its palette colour only with this
    // switched on.
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, SharedSchemeColors::current().outlineVariant);
    divider->setPalette(palette);
    row->addWidget(divider);
    row->addWidget(settingsScroll(_buildGroupDetail(*shown), 20), 1);
    return split;
}

// ---------------------------------------------------------------- tiles

QWidget *AppSettingsPage::_buildAppearanceTile() const {
    const QPointer<AppSettingsPage> self(const_cast<AppSettingsPage *>(this));
    // A snapshot taken for this build. The sheet saves through the notifier, and the preview
    // changes when the page is rebuilt.
    const AppAppearanceState appearance =
        _services.settings ? _services.settings->value().appearance : AppAppearanceState::defaults();
    auto *tile = new AppSettingsTile(QStringLiteral("palette"), text(MessageKeys::settingsAppearanceSection), {},
                                     trailingRow({new SettingsAppearanceSelectionPreview(appearance), AppSettingsTile::chevron()}),
                                     true, [self] {
                                         if (self) detachTask(self, self->openAppearanceSheet(), settingsPageSource);
                                     });
    tile->setObjectName(QStringLiteral("settings-appearance-tile"));
    return tile;
}

QWidget *AppSettingsPage::_buildFontTile() const {
    const QPointer<AppSettingsPage> self(const_cast<AppSettingsPage *>(this));
    // Having no notifier and having no chosen font both leave the id empty, and fontDisplayNameFor
    // decides what name to show for that.
    const std::optional<QString> fontId =
        _services.settings ? _services.settings->value().appearance.fontFamilyId : std::nullopt;
    auto *tile = new AppSettingsTile(QStringLiteral("textFields"), text(MessageKeys::settingsFontFamily), {},
                                     trailingRow({trailingText(fontDisplayNameFor(fontId, QString())), AppSettingsTile::chevron()}),
                                     true, [self] {
                                         if (self) detachTask(self, self->openFontFamilySheet(), settingsPageSource);
                                     });
    tile->setObjectName(QStringLiteral("settings-font-tile"));
    return tile;
}

QWidget *AppSettingsPage::_buildLocaleTile() const {
    const QPointer<AppSettingsPage> self(const_cast<AppSettingsPage *>(this));
    // Falls back to following the system when there is no notifier, which is also what the
    // language sheet marks then.
    const AppLocaleSetting setting = _services.settings ? _services.settings->value().localeSetting : AppLocaleSetting::system;
    auto *tile = new AppSettingsTile(QStringLiteral("globe"), text(MessageKeys::settingsLanguage), {},
                                     trailingRow({trailingText(localeLabel(setting)), AppSettingsTile::chevron()}), true,
                                     [self] {
                                         if (self) detachTask(self, self->openLocaleSheet(), settingsPageSource);
                                     });
    tile->setObjectName(QStringLiteral("settings-locale-tile"));
    return tile;
}

// The stepper for how many history snapshots are kept. Both handlers work from the count read
// here, so the tile relies on being rebuilt after each change to step on from the new number.
QWidget *AppSettingsPage::_buildSnapshotTile() const {
    const qint64 count = _services.settings ? _services.settings->value().snapshotRetentionCount : 5;
    // The handlers hold the notifier themselves and so need no pointer to the page.
    const std::shared_ptr<AppSettingsNotifier> settings = _services.settings;
    auto *minus = stepButton(QStringLiteral("settings-retention-decrease"), QStringLiteral("−"),
                             appText(QStringLiteral("settingsSnapshotRetention")) + QStringLiteral(" −1"));
    auto *value = new QLabel(QString::number(count));
    value->setObjectName(QStringLiteral("settings-retention-count"));
    value->setAlignment(Qt::AlignCenter);
    value->setMinimumWidth(28);
    auto *plus = stepButton(QStringLiteral("settings-retention-increase"), QStringLiteral("+"),
                            appText(QStringLiteral("settingsSnapshotRetention")) + QStringLiteral(" +1"));
    // The lowest count that can be reached is 1: from 2 the button still steps down to 1, at 1 it
    // is disabled. The handler tests the same bound again.
    minus->setEnabled(count >= 2);
    // A count below 1 would drop every history snapshot when the works are pruned.
    QObject::connect(minus, &QToolButton::clicked, minus, [settings, count] {
        if (settings && count >= 2) detachTask(settings->updateSnapshotRetentionCount(count - 1), settingsPageSource);
    });
    QObject::connect(plus, &QToolButton::clicked, plus, [settings, count] {
        // The lower bound also repairs a stored count below 1: from 0 or from -3 one click leads
        // to 1. There is no upper bound here.
        if (settings) detachTask(settings->updateSnapshotRetentionCount(std::max<qint64>(1, count + 1)), settingsPageSource);
    });
    // The tile has no tap action of its own; only the two buttons in its trailing row react.
    auto *tile = new AppSettingsTile(QStringLiteral("history"), text(MessageKeys::settingsSnapshotRetention),
                                     appText(QStringLiteral("settingsSnapshotRetentionSummary"),
                                             {{QStringLiteral("count"), QString::number(count)}}),
                                     trailingRow({minus, value, plus}), false, {});
    tile->setObjectName(QStringLiteral("settings-retention-tile"));
    return tile;
}

QWidget *AppSettingsPage::_buildLogoutSection() {
    const QString label = text(MessageKeys::settingsLogout);
    auto *button = new QPushButton(label);
    button->setObjectName(QStringLiteral("settings-logout"));
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(42);
    // A fixed red, the same in light and dark schemes. The tinted background and the border are
    // derived from it at 8 and 40 percent opacity.
    const QColor error = QColor(0xB3, 0x26, 0x1E);
    button->setIcon(sharedLineIcon(QStringLiteral("back"), error, 18));
    // All three values go into one arg call, which replaces the markers in a single pass, so text
    // that was put in is not searched for markers again.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 12px; "
                                         "padding: 8px 16px; font-weight: 600; }")
                              .arg(AppColors::css(AppColors::atAlpha(error, 0.08)), AppColors::css(error),
                                   AppColors::css(AppColors::atAlpha(error, 0.4))));
    const QPointer<AppSettingsPage> self(this);
    connect(button, &QPushButton::clicked, this, [self] {
        if (self) detachTask(self, self->confirmSignOut(), settingsPageSource);
    });
    auto *card = _buildSectionCard(text(MessageKeys::userSettingsSection), true, {button});
    // Replaces the general name set by _buildSectionCard, so this card can be found by itself.
    card->setObjectName(QStringLiteral("settings-logout-section"));
    return card;
}

// ---------------------------------------------------------------- flows

UiTask<> AppSettingsPage::confirmSignOut() {
    // Copied into the coroutine before the first suspension, so both services stay alive while the
    // dialog is open, whatever happens to the page's members.
    const std::shared_ptr<UserSessionController> session = _services.session;
    const std::shared_ptr<AppToastService> toast = _services.toast;
    // The button may have been pressed on a body built before the session ended, so the state is
    // asked again here.
    if (!session || !session->state().isAuthenticated()) co_return;
    QString title = text(MessageKeys::settingsLogout);
    QString body = text(MessageKeys::settingsLogoutConfirmBody);
    QString confirm = text(MessageKeys::settingsLogout);
    QString key = QStringLiteral("settings-logout-confirm");
    const bool confirmed = co_await libraryConfirmAction(this, std::move(title), std::move(body), std::move(confirm), std::move(key));
    if (!confirmed) co_return;
    // The shared session interface is narrowed to the controller whose signOut is used here. With
    // any other implementation the flow ends without a toast.
    const auto controller = std::dynamic_pointer_cast<InkvaleUserSessionController>(session);
    if (!controller) co_return;
    try {
        // The success message waits for this to finish; if it throws, the error branch runs
        // instead.
        co_await controller->signOut();
        if (toast) toast->showSuccess(text(MessageKeys::settingsLogoutSuccess));
    } catch (const std::exception &error) {
        // An AppException brings a message meant for display. Any other standard exception shows
        // its what() text.
        const AppException *known = dynamic_cast<const AppException *>(&error);
        if (toast) toast->showError(known ? known->message() : QString::fromUtf8(error.what()));
    }
    // Runs after success and after failure. If the session's own signal has already asked for a
    // rebuild, the pending flag merges the two.
    _scheduleRebuild();
}

UiTask<> AppSettingsPage::openLocaleSheet() {
    const std::shared_ptr<AppSettingsNotifier> settings = _services.settings;
    // Read once as the sheet opens; it decides which radio button starts out checked.
    const AppLocaleSetting current = settings ? settings->value().localeSetting : AppLocaleSetting::system;
    AppSheetConfig config;
    config.maxWidth = 560;
    config.showHeader = false;
    config.showDragHandle = true;
    config.headerSpacing = 12;
    config.contentKey = QStringLiteral("settings-locale-sheet");
    const QPointer<AppSettingsPage> self(this);
    // The builder captures by value because the sheet calls it, not this function, and its
    // handlers run later still.
    AppSheet::Builder builder = [self, settings, current](AppSheetFrame &frame) -> QWidget * {
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        const QPointer<AppSheetFrame> owner(&frame);
        for (AppLocaleSetting setting : {AppLocaleSetting::system, AppLocaleSetting::zh, AppLocaleSetting::en}) {
            // Radio buttons with the same parent exclude each other by default, so the shared list
            // widget makes them one set.
            auto *radio = new QRadioButton(localeLabel(setting), list);
            radio->setObjectName(QStringLiteral("settings-locale-") + toWire(setting));
            radio->setAccessibleName(localeLabel(setting));
            radio->setChecked(setting == current);
            radio->setMinimumHeight(36);
            // Uses clicked rather than a change of state, so checking the current language above
            // does not save anything, while picking it again still closes the sheet.
            QObject::connect(radio, &QRadioButton::clicked, list, [owner, settings, setting] {
                // Starts the save before the sheet is closed. The handler belongs to a widget
                // inside that sheet, so closing is its last step.
                if (settings) detachTask(settings->updateLocaleSetting(setting), settingsPageSource);
                if (owner) owner->pop();
            });
            column->addWidget(radio);
        }
        auto *card = new SharedPanelSectionCard(SharedFeatureSectionCard::panelColorsOf(list), text(MessageKeys::settingsLanguage),
                                                list, nullptr, true);
        return new SharedPanelSheetBody({card}, 20, false);
    };
    // Suspends until the sheet has closed. The choice is not returned here; the radio handler has
    // already passed it to the notifier.
    co_await AppSheet::show(this, config, std::move(builder));
}

UiTask<> AppSettingsPage::openFontFamilySheet() {
    co_await showSettingsFontFamilySheet(this, _services.settings);
}

UiTask<> AppSettingsPage::openAppearanceSheet() {
    co_await showSettingsAppearanceSheet(this, _services.settings.get(), _services.filePicker, _services.toast);
}

// ---------------------------------------------------------------- close to tray

DesktopCloseToTraySettingTile::DesktopCloseToTraySettingTile(std::shared_ptr<AppPreferences> preferences, QWidget *parent)
    : QWidget(parent), _preferences(std::move(preferences)) {
    setObjectName(QStringLiteral("settings-close-to-tray"));
    const QString title = appText(QStringLiteral("settingsCloseToTrayTitle"));
    const QString subtitle = appText(QStringLiteral("settingsCloseToTraySubtitle"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 12, 10);
    auto *column = new QVBoxLayout;
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setFont(sharedTextFont(SharedTextRole::titleSmall, 600));
    auto *subtitleLabel = new QLabel(subtitle, this);
    subtitleLabel->setWordWrap(true);
    subtitleLabel->setFont(sharedTextFont(SharedTextRole::bodySmall));
    column->addWidget(titleLabel);
    column->addWidget(subtitleLabel);
    row->addLayout(column, 1);
    _switch = new QCheckBox(this);
    _switch->setObjectName(QStringLiteral("settings-close-to-tray-switch"));
    _switch->setAccessibleName(title);
    // The switch stays locked until the stored value has been applied further down.
    _switch->setEnabled(false);
    row->addWidget(_switch);
    // The stored answer first; until then the switch cannot be moved.
    bool stored = false;
    try {
        // No preferences and no stored value both read as off.
        stored = _preferences ? _preferences->getBool(AppSettingsPage::closeToTrayPreferenceKey).value_or(false) : false;
    } catch (...) {
        stored = false;
    }
    _switch->setChecked(stored);
    _switch->setEnabled(true);
    // Connected after the stored value is applied, so that showing it does not write it back.
    connect(_switch, &QCheckBox::toggled, this, [this](bool on) {
        // Without preferences the switch still moves, but the choice is forgotten when the tile is
        // next built.
        if (!_preferences) return;
        try {
            _preferences->setValue(AppSettingsPage::closeToTrayPreferenceKey, on);
        } catch (...) {
            // A failed write is logged and the switch keeps its new position; the next rebuild
            // shows the stored value again.
            AppDiagnostics::logError(std::current_exception(), std::nullopt, settingsPageSource);
        }
    });
}

// Answers from the switch, which may differ from the stored value after a failed write.
bool DesktopCloseToTraySettingTile::isOn() const { return _switch->isChecked(); }

// Takes the same path as a click: a changed value emits toggled and is stored, an equal one does
// nothing.
void DesktopCloseToTraySettingTile::setOn(bool on) { _switch->setChecked(on); }

} // namespace inkvale
