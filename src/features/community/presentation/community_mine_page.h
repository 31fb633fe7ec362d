/*
 * Declares a page that keeps the fetched academies together with its loading and error state,
 * which outside code can read but not set.
 */
#pragma once

#include "app/platform/ui_task.h"
#include "features/community/domain/community_list_item.h"
#include "features/community/presentation/community_list_page_frame.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace inkvale {

class CommunityRepository;

// All of the viewer's academies (the first 50), each opening its page. Loaded once.
class CommunityMinePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int pageSize = 50;

    explicit CommunityMinePage(std::shared_ptr<CommunityRepository> repository, QWidget *parent = nullptr);

    // Starts again from the loading state on each call; the items are replaced only when the
    // request succeeds.
    UiTask<> _load();

    const QList<CommunityListItem> &items() const { return _items; }
    bool isLoading() const { return _loading; }
    const std::optional<QString> &errorMessage() const { return _error; }

signals:
    // Sent after a failure as well, so a listener has to look at errorMessage() to tell the
    // outcomes apart.
    void loadFinished();

private:
    void _render();

    std::shared_ptr<CommunityRepository> _repository;
    QList<CommunityListItem> _items;
    // True from the start, so the draw before _load does not take the still empty list for a
    // result.
    bool _loading = true;
    std::optional<QString> _error;

    CommunityListPageFrame _frame;
    QScrollArea *_scroll = nullptr;
    QWidget *_list = nullptr;
    QVBoxLayout *_rows = nullptr;
};

} // namespace inkvale
