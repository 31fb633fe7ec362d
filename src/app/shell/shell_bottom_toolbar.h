#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class MessageUnreadNotifier;
class AppUpdateNotifier;

// A shell icon ("assets/icon/shell_navigation/<name>.svg") drawn in one colour.
QPixmap shellNavigationIcon(const QString &name, int size, const QColor &color);

// The Mine tab's badge: the unread count ("99+" from 100), else a dot (empty text) for a
// pending update, else none.
std::optional<QString> mineBadgeText(int unreadCount, bool updatePending);

struct ShellToolbarTab {
    int branch = 0;
    QString iconName;   // a shell icon; empty when the row's icon is not one
    QString label;
    bool isMine = false;
};

// One item of the bottom toolbar, keyed "shell-bottom-tab-<branch>".
class ShellToolbarTabButton : public QAbstractButton {
    Q_OBJECT
public:
    ShellToolbarTabButton(ShellToolbarTab tab, QWidget *parent = nullptr);

    const ShellToolbarTab &tab() const { return _tab; }
    void setTab(ShellToolbarTab tab);
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    void setBadge(std::optional<QString> badge);
    const std::optional<QString> &badge() const { return _badge; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ShellToolbarTab _tab;
    bool _selected = false;
    std::optional<QString> _badge;
};

// The translucent row of visible tabs at the bottom of the window, keyed
// "shell-bottom-toolbar".
class ShellBottomToolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 48;

    ShellBottomToolbar(std::shared_ptr<MessageUnreadNotifier> unread, std::shared_ptr<AppUpdateNotifier> update,
                       QWidget *parent = nullptr);

    void setTabs(const QList<ShellToolbarTab> &tabs, int selectedPosition);
    QList<ShellToolbarTabButton *> buttons() const { return _buttons; }

signals:
    void tabSelected(int position);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _updateMineBadge();

    std::shared_ptr<MessageUnreadNotifier> _unread;
    std::shared_ptr<AppUpdateNotifier> _update;
    QList<ShellToolbarTabButton *> _buttons;
};

} // namespace inkvale
