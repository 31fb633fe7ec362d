#pragma once

#include "app/platform/ui_task.h"
#include "features/call_for_works/domain/call_item.h"
#include "features/call_for_works/presentation/call_cards.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace inkvale {

class CallCardBase;
class CallPageChrome;
class CallRepository;

enum class CallHomeSection { aggregated, community };

// The entry of the calls for works: the first five calls of each source, with links to the
// full lists, to the user's own calls and to publishing one.
class CallHomePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int sectionSize = 5;

    explicit CallHomePage(std::shared_ptr<CallRepository> repository, QWidget *parent = nullptr);

    UiTask<> _load();
    UiTask<> _toggleFavorite(CallItem item, CallHomeSection section);

    bool isLoading() const { return _loading; }
    const std::optional<QString> &errorMessage() const { return _errorMessage; }
    const QList<CallItem> &items(CallHomeSection section) const {
        return section == CallHomeSection::aggregated ? _aggregated : _community;
    }

signals:
    void loadFinished();
    void favoriteFinished();

private:
    void _render();
    void _openDetail(const CallItem &item);
    QWidget *_buildSections();

    std::shared_ptr<CallRepository> _repository;
    CallPageChrome *_chrome = nullptr;
    bool _loading = true;
    quint64 _generation = 0;
    std::optional<QString> _errorMessage;
    QList<CallItem> _aggregated;
    QList<CallItem> _community;
    // The cards of each section, in the order of its items.
    QList<QPointer<CallCardBase>> _cards[2];
};

} // namespace inkvale
