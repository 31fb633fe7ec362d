#pragma once

#include "app/platform/ui_task.h"
#include "features/message/presentation/message_list_tab.h"
#include "features/message/presentation/message_private_tab.h"

#include <QColor>
#include <QPointer>
#include <QTabWidget>
#include <QWidget>

#include <memory>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace inkvale {

class UserSessionNotifier;

// A tab's label with the unread dot after its text while the tab's count is above 0.
class UnreadTabLabel : public QWidget {
    Q_OBJECT
public:
    UnreadTabLabel(const QString &name, QWidget *parent = nullptr);
    void set(const QString &text, bool unread, const QColor &ink);
    bool hasDot() const;

private:
    QLabel *_text = nullptr;
    QWidget *_dot = nullptr;
};

// The message centre at "/messages": for a signed-in author three tabs (activity, system,
// direct) with an unread dot each and a button that marks the shown tab read; for a guest a
// prompt to sign in. It follows sign-in and sign-out at once.
class MessageCenterPage : public QWidget {
    Q_OBJECT
public:
    static constexpr QLatin1StringView routeName{"message-center"};

    MessageCenterPage(MessageScreenServices services, std::shared_ptr<UserSessionNotifier> session,
                      QWidget *parent = nullptr);

    bool isSignedIn() const { return _signedIn; }
    int currentIndex() const { return _index; }
    void setCurrentIndex(int index);
    int refreshSeed() const { return _refreshSeed; }
    QTabWidget *tabs() const { return _tabs; }
    // The activity or the system tab, while signed in.
    MessageListTab *listTab(MessageType type) const;
    MessagePrivateTab *privateTab() const;

    // Marks the shown tab's type read on the server, then reloads every tab.
    UiTask<> _handleMarkAllRead();
    // Reloads the shown tab, as the refresh button and F5 do.
    void refreshShownTab();

private:
    void _onSessionChanged();
    void _buildTabs();
    void _buildPrompt();
    void _updateDots();
    void _retranslate();
    void _back();
    QString _identityId() const;

    MessageScreenServices _services;
    std::shared_ptr<UserSessionNotifier> _session;
    bool _signedIn = false;
    QString _tabsUserId;
    int _index = 0;
    int _refreshSeed = 0;

    QLabel *_title = nullptr;
    QToolButton *_refresh = nullptr;
    QToolButton *_markAllRead = nullptr;
    QStackedWidget *_stack = nullptr;
    QPointer<QTabWidget> _tabs;
    QPointer<QWidget> _prompt;
    QList<UnreadTabLabel *> _labels;
};

} // namespace inkvale
