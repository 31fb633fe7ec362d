#pragma once

#include "app/platform/ui_task.h"
#include "app/modular/app_module.h"
#include "app/platform/platform_profile.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QVBoxLayout;

namespace inkvale {

class AppFilePicker;
class AppPreferences;
class AppServiceRegistry;
class AppSettingsNotifier;
class AppSettingsRepository;
class AppShareService;
class AppToastService;
class UserSessionController;

// The tiles the data management service puts after the retention tile of the workspace
// group. Registered by whoever provides that service; without it the group has none.
struct SettingsDataManagementTiles {
    std::function<QList<QWidget *>(QWidget *page)> build;
};

// One entry of a settings section; only tiles count for a group's summary.
struct SettingsEntryData {
    bool isTile = true;
    QString title;
    std::function<QWidget *()> build;
};

struct SettingsSectionData {
    QString title;
    QList<SettingsEntryData> entries;
};

struct SettingsGroupData {
    QString id;
    QString title;
    QString icon;
    QList<SettingsSectionData> sections;
    std::optional<QString> routeName;
    std::optional<QString> summaryOverride;

    // The override when it is not empty; else the titles of the first two tiles, " / " between.
    QString summary() const;
    bool hasContent() const;
};

// The application's preferences: the system's own groups (appearance, account, workspace,
// about, desktop) and those contributed by modules, as one column on phone widths and inside
// the desktop utility dialog, and as a group list beside the chosen group from 760 wide.
// Changes go through the settings notifier and show at once; the page follows the settings,
// the language and the session.
class AppSettingsPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        PlatformProfile platform;
        std::shared_ptr<AppFilePicker> filePicker;
        std::shared_ptr<AppShareService> share;
        std::shared_ptr<AppToastService> toast;
        std::shared_ptr<AppSettingsRepository> repository;
        std::shared_ptr<AppSettingsNotifier> settings;
        std::shared_ptr<AppPreferences> preferences;
        std::shared_ptr<UserSessionController> session;
        QList<AppSettingsContribution> contributions;
        std::function<QList<QWidget *>(QWidget *page)> dataTiles;

        static Services fromRegistry(AppServiceRegistry &registry);
    };

    static constexpr QLatin1StringView closeToTrayPreferenceKey{"desktop.windows.close_to_tray.v1"};
    // Contributions of these ids have their own places and are never listed here.
    static constexpr QLatin1StringView skippedContributionIds[] = {
        QLatin1StringView("message"), QLatin1StringView("invite.section"), QLatin1StringView("wallet")};

    AppSettingsPage(Services services, std::optional<QString> initialGroupId, QWidget *parent = nullptr);

    // A new route configuration: a different group id takes over the selection.
    void setInitialGroupId(std::optional<QString> groupId);

    QList<SettingsGroupData> buildGroups() const;
    std::optional<SettingsGroupData> resolveSelectedGroup(const QList<SettingsGroupData> &groups) const;
    void handleGroupTap(const SettingsGroupData &group);

    bool isSplitLayout() const { return _split; }
    std::optional<QString> shownGroupId() const { return _shownGroupId; }
    QString appBarTitle() const;
    bool hasAppBar() const;
    // Applies a pending rebuild now (tests, and before reading the tree).
    void rebuildNow();

    UiTask<> confirmSignOut();
    UiTask<> openLocaleSheet();
    UiTask<> openFontFamilySheet();
    UiTask<> openAppearanceSheet();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool _isWide() const;
    bool _layoutOutdated() const;
    bool _signedIn() const;
    void _scheduleRebuild();
    void _rebuild();
    QWidget *_buildAppBar(const std::optional<SettingsGroupData> &shown);
    QWidget *_buildMobileLayout(const QList<SettingsGroupData> &groups, const std::optional<SettingsGroupData> &shown);
    QWidget *_buildSplitLayout(const QList<SettingsGroupData> &groups, const std::optional<SettingsGroupData> &shown);
    QWidget *_buildGroupDetail(const SettingsGroupData &group);
    QWidget *_buildSectionCard(const QString &title, bool showTitle, const QList<QWidget *> &entries);
    QWidget *_buildLogoutSection();
    QList<SettingsEntryData> _appearanceEntries() const;
    QList<SettingsEntryData> _aboutEntries() const;
    QWidget *_buildSnapshotTile() const;
    QWidget *_buildAppearanceTile() const;
    QWidget *_buildFontTile() const;
    QWidget *_buildLocaleTile() const;
    void _push(const QString &routeName, const QHash<QString, QString> &parameters = {});

    Services _services;
    std::optional<QString> _initialGroupId;
    std::optional<QString> _selectedGroupId;
    bool _selectedInPlace = false;
    bool _split = false;
    bool _builtInDialog = false;
    bool _rebuildPending = false;
    std::optional<QString> _shownGroupId;
    QVBoxLayout *_layout = nullptr;
    QPointer<QWidget> _body;
};

// The Windows switch that keeps the application in the notification area when its window
// closes; texts by the interface language, the choice kept in the preferences.
class DesktopCloseToTraySettingTile : public QWidget {
    Q_OBJECT
public:
    explicit DesktopCloseToTraySettingTile(std::shared_ptr<AppPreferences> preferences, QWidget *parent = nullptr);
    bool isOn() const;
    void setOn(bool on);

private:
    std::shared_ptr<AppPreferences> _preferences;
    QCheckBox *_switch = nullptr;
};

} // namespace inkvale
