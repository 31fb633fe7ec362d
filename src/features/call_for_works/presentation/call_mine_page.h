#pragma once

#include "app/platform/ui_task.h"
#include "features/call_for_works/domain/call_item.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace inkvale {

class CallRepository;
class SharedFeatureScaffold;

enum class CallMineTabKind { posts, favorites };

// The colour a call's status is shown in.
QColor callStatusColor(CallStatus status);
QString callStatusText(CallStatus status);

// One tab of the user's own calls: the calls they published (with edit, close and delete, one
// request at a time) or the ones they marked as favourites.
class CallMineTab : public QWidget {
    Q_OBJECT
public:
    CallMineTab(CallMineTabKind kind, std::shared_ptr<CallRepository> repository, QWidget *parent = nullptr);

    UiTask<> _load();
    UiTask<> _edit(CallItem item);
    UiTask<> _close(CallItem item);
    UiTask<> _delete(CallItem item);

    CallMineTabKind kind() const { return _kind; }
    bool isLoading() const { return _loading; }
    bool isBusy() const { return _busy; }
    const std::optional<QString> &errorText() const { return _errorText; }
    const QList<CallItem> &items() const { return _items; }

signals:
    void loadFinished();
    void actionFinished();

private:
    UiTask<> _ask(CallItem item, bool deleting);
    void _render();
    QWidget *_postCard(const CallItem &item, QWidget *parent);
    QWidget *_favoriteRow(const CallItem &item, QWidget *parent);
    QWidget *_emptyState(QWidget *parent);

    CallMineTabKind _kind;
    std::shared_ptr<CallRepository> _repository;
    QVBoxLayout *_column = nullptr;
    QWidget *_content = nullptr;
    bool _loading = true;
    bool _busy = false;
    quint64 _generation = 0;
    std::optional<QString> _errorText;
    QList<CallItem> _items;
};

// The signed-in user's calls: their posts and their favourites, each in a tab; signed out, a
// prompt to sign in.
class CallMinePage : public QWidget {
    Q_OBJECT
public:
    explicit CallMinePage(std::shared_ptr<CallRepository> repository, QWidget *parent = nullptr);

    CallMineTab *tab(CallMineTabKind kind) const;
    QTabBar *tabBar() const { return _tabs; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _render();
    void _select(int index);

    std::shared_ptr<CallRepository> _repository;
    SharedFeatureScaffold *_scaffold = nullptr;
    QTabBar *_tabs = nullptr;
    QStackedWidget *_views = nullptr;
    CallMineTab *_posts = nullptr;
    CallMineTab *_favorites = nullptr;
    std::optional<bool> _shownSignedIn;
};

} // namespace inkvale
