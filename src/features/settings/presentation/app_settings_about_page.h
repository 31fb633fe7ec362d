#pragma once

#include "app/platform/ui_task.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_package_info.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class AppDeviceInfoService;
class AppFilePicker;
class AppServiceRegistry;
class AppToastService;
class AppUpdateNotifier;
class AppUrlLauncher;
class RemoteStorageRepository;
class SettingsChangelogSection;
class SettingsFeedbackService;
class SettingsUpdateService;
class UserSessionController;
class AboutUpdateTile;
class FeedbackCenterSection;

enum class SettingsAboutPageKind { help, share, feedbackReward, creativeTools, feedback, contact, terms, changelog, aboutUs };

// The pages about the application, one class for nine kinds: the help center, sharing,
// creative tools, contact, terms, the release notes and about us, each an info card of
// links (or a section of its own) under a glass app bar, at most 760 wide. Web links open in
// the in-app view, else in the system browser; the mail link in the mail program.
class AppSettingsAboutPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        AppPackageInfo packageInfo;
        PlatformProfile platformProfile;
        std::shared_ptr<AppToastService> toastService;
        std::shared_ptr<AppUrlLauncher> urlLauncher;
        std::shared_ptr<AppDeviceInfoService> deviceInfoService;
        std::shared_ptr<AppFilePicker> filePicker;
        std::shared_ptr<RemoteStorageRepository> uploadRepository;
        std::shared_ptr<SettingsFeedbackService> feedbackService;
        std::shared_ptr<SettingsUpdateService> updateService;
        std::shared_ptr<UserSessionController> sessionController;
        // The update state the about-us page's update tile shows.
        std::shared_ptr<AppUpdateNotifier> updateNotifier;
    };

    AppSettingsAboutPage(SettingsAboutPageKind kind, Services services, QWidget *parent = nullptr);

    SettingsAboutPageKind kind() const { return _kind; }
    // The feedback page's floating add button; nothing on the other pages.
    QPushButton *addFeedbackButton() const { return _addFeedback; }
    QString _title() const;

    // The help center of that language with a relative path below it.
    static QString _localizedHelpUrl(const QString &languageCode, const QString &relativePath = {});
    // A link of the product website, its path under "/en" for exactly "en".
    static QString _localizedLegalUrl(const QString &languageCode, const QString &link);
    static QString _creativeToolScriptUrl(const QString &languageCode);
    // "mailto:<support address>?subject=<appTitle> Support".
    static QString _contactMailUrl();

    // Opens a link tile's address: web links in the in-app view, else in the system browser;
    // other schemes externally. A link that does not parse or that nothing opened shows the
    // error toast.
    UiTask<> _openSupportLink(QString link);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _rebuild();
    QList<QWidget *> _buildSections();
    QWidget *_buildAppBar();
    QWidget *_linkTile(const QString &symbol, const QString &titleKey, const QString &subtitle, const QString &link);
    QWidget *_pageTile(const QString &symbol, const QString &titleKey, const QString &subtitleKey, const QString &routeName);
    QWidget *_applicationTile();
    void _push(const QString &routeName);
    QString _languageCode() const;

    SettingsAboutPageKind _kind;
    Services _services;
    QLabel *_titleLabel = nullptr;
    QVBoxLayout *_column = nullptr;
    QList<QPointer<QWidget>> _sections;
    // Sections with state of their own outlive a redraw.
    QPointer<SettingsChangelogSection> _changelog;
    QPointer<AboutUpdateTile> _updateTile;
    QPointer<QWidget> _feedbackSection;
    // The feedback center the add button reaches, while it exists.
    QPointer<FeedbackCenterSection> _feedbackCenterKey;
    QPushButton *_addFeedback = nullptr;
};

} // namespace inkvale
