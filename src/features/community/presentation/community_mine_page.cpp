/*
 * Shows the viewer's academies by fetching one page from the repository and drawing it from three
 * pieces of state: the loading flag, the error and the items. The constructor builds the scroll
 * area once, draws, and starts _load, which draws again before and after the request. _render is
 * where state becomes widgets, so the state must be changed before it is called.
 */
#include "features/community/presentation/community_mine_page.h"

#include "app/app_background.h"
#include "app/navigation/app_router.h"
#include "shared/presentation/safe_detail_pop_scope.h"
#include "app/shell/shell_chrome_scope.h"
#include "features/community/data/community_repository.h"
#include "features/community/presentation/community_mine_academy_card.h"
#include "features/community/presentation/community_alliance_views.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

CommunityMinePage::CommunityMinePage(std::shared_ptr<CommunityRepository> repository, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)),
      _frame(this, QStringLiteral("community-mine"), MessageKeys::communityMineTitle) {
    setObjectName(QStringLiteral("community-mine-page"));
    _scroll = new QScrollArea(_frame.body());
    QScrollArea *scroll = _scroll;
    scroll->setObjectName(QStringLiteral("community-mine-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Created without a parent because setWidget hands it to the scroll area. Its layout is
    // installed first, as QScrollArea expects.
    _list = new QWidget;
    _rows = new QVBoxLayout(_list);
    _rows->setSpacing(10);
    scroll->setWidget(_list);
    _render();
    detachTask(this, _load(), QStringLiteral("community"));
}

UiTask<> CommunityMinePage::_load() {
    _loading = true;
    _error.reset();
    _render();
    try {
        const SocialPagedResponse<CommunityListItem> page = co_await _repository->listMineCommunities(pageSize);
        // The cut holds the limit even if more come back than were asked for: 53 items would leave
        // 50.
        _items = page.items.mid(0, pageSize);
    } catch (const std::exception &) {
        _error = appText(MessageKeys::communityRetryTitle);
    }
    // Both outcomes reach this point. The flag is cleared before drawing, and the signal comes
    // last so that listeners find the final state.
    _loading = false;
    _render();
    emit loadFinished();
}

void CommunityMinePage::_render() {
    if (_frame.showState(_loading, _error)) return;
    // takeAt gives up the layout item but not its widget, so each is disposed of separately. The
    // closing stretch is an item without a widget, hence the check.
    while (QLayoutItem *item = _rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) widget->deleteLater();
        delete item;
    }
    // Worked out on each draw because the overlap can change; an overlap of 60 gives a bottom
    // margin of 84.
    _rows->setContentsMargins(16, 12, 16, int(ShellChromeScope::bottomOverlapOf(this)) + 24);
    if (_items.isEmpty()) {
        auto *empty = new QWidget(_list);
        empty->setObjectName(QStringLiteral("community-mine-empty"));
        auto *emptyColumn = new QVBoxLayout(empty);
        emptyColumn->setContentsMargins(0, 90, 0, 0);
        emptyColumn->setSpacing(12);
        auto *icon = new QLabel(empty);
        sharedBindLineIcon(icon, QStringLiteral("people"), [] { return SharedSchemeColors::current().onSurfaceVariant; }, 40);
        emptyColumn->addWidget(icon, 0, Qt::AlignHCenter);
        auto *text = new SharedText(appText(MessageKeys::communityAllianceEmptyTitle), sharedTextFont(SharedTextRole::bodyMedium),
                                    QColor(), 1, empty);
        text->setObjectName(QStringLiteral("community-mine-empty-text"));
        text->setColorSource([] { return SharedSchemeColors::current().onSurface; });
        text->setAlignment(Qt::AlignHCenter);
        emptyColumn->addWidget(text);
        _rows->addWidget(empty);
    } else {
        for (const CommunityListItem &item : std::as_const(_items)) {
            // The tap handler runs long after this loop, so it keeps its own copy of the id.
            const QString id = item.id;
            _rows->addWidget(new CommunityMineAcademyCard(item, [this, id] {
                communityPushNamed(this, QStringLiteral("community-detail"), {{QStringLiteral("id"), id}});
            }, _list));
        }
    }
    // Keeps a short list at the top; the next draw removes this stretch along with the rows.
    _rows->addStretch(1);
    _frame.showContent(_scroll);
}

} // namespace inkvale
