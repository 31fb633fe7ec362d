#pragma once

#include "app/modular/app_module.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class AppClipboardService;
class AppSettingsNotifier;
class UserSessionNotifier;

// The first page of the "/mine" tab for now: the account card (who is signed in, the account
// number with a copy button, a line under the name, the avatar) and, under it, the entries of
// the account section of the settings.
class UserMineAccountPage : public QWidget {
    Q_OBJECT
public:
    UserMineAccountPage(std::shared_ptr<UserSessionNotifier> session, std::shared_ptr<AppSettingsNotifier> settings,
                        QList<AppSettingsContributionItem> accountItems,
                        std::shared_ptr<AppClipboardService> clipboard = nullptr, QWidget *parent = nullptr);

    // The entries of the "user.account" settings section of the registry's contributions.
    static QList<AppSettingsContributionItem> accountItemsOf(const AppSettingsContributionRegistry &contributions);

    QString displayName() const;
    // Empty when the card shows no number.
    QString accountNumber() const;
    QString lineUnderName() const;

private:
    void _rebuild();
    void _openCard();

    std::shared_ptr<UserSessionNotifier> _session;
    std::shared_ptr<AppSettingsNotifier> _settings;
    std::shared_ptr<AppClipboardService> _clipboard;
    QList<AppSettingsContributionItem> _accountItems;
    QPushButton *_card = nullptr;
    QWidget *_avatarSlot = nullptr;
    QWidget *_avatar = nullptr;
    QLabel *_name = nullptr;
    QLabel *_number = nullptr;
    QToolButton *_copy = nullptr;
    QLabel *_line = nullptr;
    QLabel *_chevron = nullptr;
    QVBoxLayout *_items = nullptr;
};

} // namespace inkvale
