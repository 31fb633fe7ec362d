#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/platform/ui_task.h"

#include <functional>
#include <memory>
#include <utility>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class AppClipboardService;
class AppServiceRegistry;
class AppSettingsNotifier;
class AppUpdateNotifier;
class GrowthMinePreview;
class GrowthRepository;
class InkvaleSocialClient;
class MessageUnreadNotifier;
class UserSessionNotifier;

struct LibraryMinePageServices {
    std::shared_ptr<UserSessionNotifier> session;
    std::shared_ptr<AppSettingsNotifier> settings;
    // Without it there is no unread badge.
    std::shared_ptr<MessageUnreadNotifier> unread;
    // Without it the settings button carries no dot.
    std::shared_ptr<AppUpdateNotifier> update;
    std::shared_ptr<AppClipboardService> clipboard; // the system clipboard when absent
    // Without it the card has no growth entry.
    std::shared_ptr<GrowthRepository> growth;
    // Without it there is no calls-administration row.
    std::shared_ptr<InkvaleSocialClient> client;
    bool isIOS = false;
};

// The author's corner: the account card, the content entries and the menu of account
// services. Signed out, every entry leads to sign-in with its own path to come back to.
class LibraryMinePage : public QWidget {
    Q_OBJECT
public:
    explicit LibraryMinePage(LibraryMinePageServices services, QWidget *parent = nullptr);
    // The page of the "/mine" route, over what the registry holds.
    static LibraryMinePage *buildForRoute(AppServiceRegistry &registry);

    QString displayName() const;
    // Empty when the card shows no number.
    QString accountNumber() const;
    QString lineUnderName() const;
    bool isSignedIn() const;
    // "99+" from 100; empty below 1.
    static QString unreadBadgeText(int count);

    // Absent inside the desktop utility dialog.
    QWidget *appBar() const { return _appBar; }
    QToolButton *authorHomeButton() const { return _authorHome; }
    QToolButton *settingsButton() const { return _settingsButton; }
    bool settingsShowsDot() const { return _settingsDot; }
    QPushButton *accountCard() const { return _card; }
    QToolButton *copyButton() const { return _copy; }
    // The growth entry under the card, when one is shown.
    GrowthMinePreview *growthPreview() const;
    // The entry and menu rows shown, in order, by key.
    QList<QPushButton *> rows() const { return _rows; }
    QPushButton *row(const QString &key) const;
    // "badge:<text>", "chevron" or "lock".
    static QString trailingMarkOf(const QPushButton *row);
    // The top inset of the list.
    int listTopInset() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _rebuild();
    void _rebuildAppBar();
    void _rebuildRows();
    void _rebuildGrowthPreview();
    QPushButton *_menuItem(const QString &key, const QString &icon, const QString &title, const QString &subtitle,
                           QString trailing, std::function<void()> onTap);
    void _open(const QString &signedInRoute, const QString &fromPath);
    void _push(const QString &route, const QHash<QString, QString> &parameters = {},
               const QList<std::pair<QString, QString>> &query = {});
    void _openOwnAuthorPage();
    void _openCard();
    void _copyNumber();
    // Asks once per account, while the page shows, whether it may administer the calls.
    void _checkCallAdmin();
    UiTask<> _askCallAdmin(quint64 generation);

    LibraryMinePageServices _services;
    QWidget *_appBar = nullptr;
    QToolButton *_authorHome = nullptr;
    // Whether the rows were last laid out for the utility dialog.
    bool _rowsInDialog = false;
    QToolButton *_settingsButton = nullptr;
    bool _settingsDot = false;
    QVBoxLayout *_column = nullptr;
    QPushButton *_card = nullptr;
    QWidget *_avatarSlot = nullptr;
    QPointer<QWidget> _avatar;
    QLabel *_name = nullptr;
    QLabel *_number = nullptr;
    QToolButton *_copy = nullptr;
    QLabel *_line = nullptr;
    QLabel *_chevron = nullptr;
    QPointer<GrowthMinePreview> _growthPreview;
    QWidget *_contentBlock = nullptr;
    QWidget *_menuBlock = nullptr;
    QList<QPushButton *> _rows;
    // While the rows are built again, the rows built before, by key, to be filled again.
    QHash<QString, QPushButton *> _rowsToReuse;
    // The account the calls-administration row was asked for, and the answer.
    QString _callAdminAskedFor;
    bool _callAdminShown = false;
    quint64 _callAdminGeneration = 0;
};

} // namespace inkvale
