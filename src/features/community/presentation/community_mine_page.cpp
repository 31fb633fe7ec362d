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
    : QWidget(parent), _repository(std::move(repository)) {
    setObjectName(QStringLiteral("community-mine-page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget;
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 12, 6);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("community-mine-back"));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(back, QStringLiteral("back"), [] { return SharedSchemeColors::current().onSurface; }, 22);
    connect(back, &QToolButton::clicked, this, [this] { returnFromDetail(this, QStringLiteral("/community-home")); });
    barRow->addWidget(back);
    auto *title = new QLabel(bar);
    title->setObjectName(QStringLiteral("community-mine-title"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(sharedTextFont(SharedTextRole::titleLarge, 700));
    barRow->addWidget(title, 1);
    column->addWidget(new AppGlassAppBar(bar, this));
    connectRetranslate(this, [title, back] {
        title->setText(appText(MessageKeys::communityMineTitle));
        back->setAccessibleName(appText(MessageKeys::commonBack));
        back->setToolTip(appText(MessageKeys::commonBack));
    });

    _body = new QStackedWidget(this);
    column->addWidget(_body, 1);
    _loadingView = new QWidget(_body);
    auto *loadingColumn = new QVBoxLayout(_loadingView);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new SharedProgressRing(28, SharedSchemeColors::current().primary, _loadingView), 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    _body->addWidget(_loadingView);
    _errorLabel = new QLabel(_body);
    _errorLabel->setObjectName(QStringLiteral("community-mine-error"));
    _errorLabel->setTextFormat(Qt::PlainText);
    _errorLabel->setAlignment(Qt::AlignCenter);
    _errorLabel->setWordWrap(true);
    _body->addWidget(_errorLabel);
    auto *scroll = new QScrollArea(_body);
    scroll->setObjectName(QStringLiteral("community-mine-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    _list = new QWidget;
    _rows = new QVBoxLayout(_list);
    _rows->setSpacing(10);
    scroll->setWidget(_list);
    _body->addWidget(scroll);
    _render();
    detachTask(this, _load(), QStringLiteral("community"));
}

UiTask<> CommunityMinePage::_load() {
    _loading = true;
    _error.reset();
    _render();
    try {
        const SocialPagedResponse<CommunityListItem> page = co_await _repository->listMineCommunities(pageSize);
        _items = page.items.mid(0, pageSize);
    } catch (const std::exception &) {
        _error = appText(MessageKeys::communityRetryTitle);
    }
    _loading = false;
    _render();
    emit loadFinished();
}

void CommunityMinePage::_render() {
    if (_loading) {
        _body->setCurrentWidget(_loadingView);
        return;
    }
    if (_error) {
        _errorLabel->setText(*_error);
        _body->setCurrentWidget(_errorLabel);
        return;
    }
    while (QLayoutItem *item = _rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) widget->deleteLater();
        delete item;
    }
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
            const QString id = item.id;
            _rows->addWidget(new CommunityMineAcademyCard(item, [this, id] {
                communityPushNamed(this, QStringLiteral("community-detail"), {{QStringLiteral("id"), id}});
            }, _list));
        }
    }
    _rows->addStretch(1);
    _body->setCurrentIndex(2);
}

} // namespace inkvale
