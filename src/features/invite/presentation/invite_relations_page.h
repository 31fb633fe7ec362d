#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/invite/domain/invite_records.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QButtonGroup;
class QScrollBar;
class QVBoxLayout;

namespace inkvale {

class InviteRepository;
class InviteSession;
class SharedFeatureScaffold;

// The people the signed-in author invited, page by page as the list nears its end, with a
// filter by whether each invitation has taken effect. Each card leads to that person's
// author page.
class InviteRelationsPage : public QWidget {
    Q_OBJECT
public:
    // How far from the end of the list scrolling asks for the next page.
    static constexpr int loadMoreDistance = 160;

    InviteRelationsPage(std::shared_ptr<InviteRepository> repository, std::shared_ptr<InviteSession> session,
                        QWidget *parent = nullptr);

    const QList<InviteRelationItem> &items() const { return _items; }
    bool isLoading() const { return _loading; }
    bool isLoadingMore() const { return _loadingMore; }
    bool hasMore() const { return _hasMore; }
    int nextPage() const { return _page; }
    const std::optional<QString> &error() const { return _error; }
    QString filter() const { return _filter; }
    void setFilter(const QString &filter);

    // The badge of an invitation: its text in the page's language and its icon.
    struct Badge {
        QString text;
        QString icon;
        bool operator==(const Badge &) const = default;
    };
    static Badge _badgeOf(const InviteRelationItem &item);
    // The community line, when it came from a community, and the date it was made.
    static QString _relationDescription(const InviteRelationItem &item);
    // Whether the filter keeps the invitation.
    static bool _keeps(const QString &filter, const InviteRelationItem &item);

    UiTask<> _loadFirstPage();
    UiTask<> _loadMore();
    UiTask<InviteRelationsPageData> _fetchPage(int page);
    void _handleScroll();

private:
    void _buildScaffold();
    void _buildBody();
    QWidget *_buildCard(const InviteRelationItem &item);
    void _updateFooter();
    void _push(const QString &route, const QHash<QString, QString> &parameters,
               const QList<std::pair<QString, QString>> &query);

    std::shared_ptr<InviteRepository> _repository;
    std::shared_ptr<InviteSession> _session;

    QList<InviteRelationItem> _items;
    bool _loading = false;
    bool _loadingMore = false;
    bool _hasMore = true;
    int _page = 1;
    std::optional<QString> _error;
    QString _filter = QStringLiteral("all");
    // Raised by every first page: a further page asked for before it is dropped.
    AppGeneration _generation;

    SharedFeatureScaffold *_scaffold = nullptr;
    QPointer<QVBoxLayout> _cards;
    QPointer<QWidget> _footer;
};

} // namespace inkvale
