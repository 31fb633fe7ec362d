#pragma once

#include "app/platform/ui_task.h"
#include "features/community/domain/community_list_item.h"
#include "features/community/presentation/community_home_tab.h"
#include "features/online_store/domain/online_store_author_records.h"
#include "features/online_store/domain/online_store_work_item.h"
#include "shared/presentation/shared_feature_scaffold.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QToolButton;

namespace inkvale {

class AppBarSearchField;
class CommunityRepository;
class OnlineStoreRepository;
class SearchHistoryStore;

struct CommunitySearchPageInputs {
    // `recommend` searches store works, `directory` academies.
    CommunityHomeTab tab = CommunityHomeTab::directory;
    std::shared_ptr<SearchHistoryStore> historyStore;
    std::shared_ptr<OnlineStoreRepository> storeRepository;
    std::shared_ptr<CommunityRepository> communityRepository;
};

// Searches the public academies or the store's listed works, a query of digits also as an
// author's number; remembers the queries whose results arrived. Nothing runs while typing. A
// failed search says so in place of the results and records nothing.
class CommunitySearchPage : public SharedFeatureScaffold {
    Q_OBJECT
public:
    explicit CommunitySearchPage(CommunitySearchPageInputs inputs, QWidget *parent = nullptr);
    ~CommunitySearchPage() override;

    bool isWorkSearch() const { return _isWorkSearch; }
    bool isLoading() const { return _loading; }
    const QString &lastQuery() const { return _lastQuery; }
    const QStringList &history() const { return _history; }
    const QList<OnlineStoreWorkItem> &works() const { return _works; }
    const QList<CommunityListItem> &communities() const { return _communities; }
    const std::optional<OnlineStoreNumericAuthorMatch> &authorMatch() const { return _authorMatch; }
    // The failure shown in place of the results, none after a search that answered.
    const std::optional<QString> &failureText() const { return _failure; }
    AppBarSearchField *field() const { return _field; }
    QToolButton *clearButton() const { return _clear; }

    UiTask<> _doSearch(QString text);
    void _openWork(const QString &cardId);
    void _removeHistory(const QString &entry);
    void _clearHistory();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _loadHistory();
    void _render();
    void _retranslate();
    QWidget *_buildBanner() const;
    QWidget *_buildAuthorCard();
    void _push(const QString &route, const QString &parameter, const QString &value);

    CommunitySearchPageInputs _inputs;
    bool _isWorkSearch = false;
    bool _started = false;
    QStringList _history;
    QList<OnlineStoreWorkItem> _works;
    std::optional<OnlineStoreNumericAuthorMatch> _authorMatch;
    QList<CommunityListItem> _communities;
    bool _loading = false;
    QString _lastQuery;
    std::optional<QString> _failure;
    // A newer search makes an older one's answers stale.
    quint64 _searchGeneration = 0;

    AppBarSearchField *_field = nullptr;
    QToolButton *_clear = nullptr;
};

} // namespace inkvale
