// The academy page's floating button: a new post on the activity tab, a submission of one of
// the author's published works on the works tab.
#include "features/community/presentation/community_detail_page.h"

#include "app/desktop/desktop_utility_panel.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_snack_bar.h"
#include "features/community/presentation/community_submit_work_picker.h"
#include "features/forum/presentation/community_forum_activity_tab.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QPushButton>

namespace inkvale {

namespace {

// Keeps at most one floating button on the page, chosen from the current tab and the viewer's
// permissions each time it is built. A press starts a coroutine through detachTask. The post path
// hands over to the forum tab. The submission path loads the works, asks for one and opens the
// submit route with its id and the academy's. The button does not follow later changes by itself,
// so a new tab or policy needs another build.
constexpr auto communityFabSource = "community";

} // namespace

void CommunityDetailPage::_buildPrimaryFab() {
    if (_fab) {
        // The old button is deleted later, so a rebuild reached from its own click does not
        // destroy it mid-signal. Until then it is hidden, and the pointer is cleared so that
        // _placeFab skips it.
        _fab->hide();
        _fab->deleteLater();
        _fab.clear();
    }
    // Besides ruling out loading and error states, this guarantees that _policy holds a value for
    // the dereference below.
    if (!showsContent()) return;
    const CommunityPermissionSet &can = _policy->permissions;
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QPushButton *button = nullptr;
    if (_tab == CommunityDetailTab::activity && can.canPost) {
        button = new QPushButton(this);
        button->setObjectName(QStringLiteral("community-post-fab"));
        button->setIcon(sharedLineIcon(QStringLiteral("add"), colors.onPrimary, 24));
        button->setIconSize(QSize(24, 24));
        button->setFixedSize(56, 56);
        const QString tip = appText(MessageKeys::communityActionPost);
        button->setToolTip(sharedPlainToolTip(tip));
        button->setAccessibleName(tip);
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 28px; }")
                                  .arg(colors.primary.name()));
        connect(button, &QPushButton::clicked, this, [this] { detachTask(this, _openPostComposer(), communityFabSource); });
    } else if (_tab == CommunityDetailTab::works && can.canSubmitWork) {
        const QString label = appText(MessageKeys::communityActionSubmit);
        button = new QPushButton(label, this);
        button->setObjectName(QStringLiteral("community-submit-fab"));
        button->setIcon(sharedLineIcon(QStringLiteral("upload"), colors.onPrimary, 20));
        button->setIconSize(QSize(20, 20));
        button->setFixedHeight(52);
        button->setAccessibleName(label);
        button->setFont(sharedTextFont(SharedTextRole::labelLarge, 600));
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 16px; padding: 0 20px; }")
                                  .arg(colors.primary.name(), colors.onPrimary.name()));
        connect(button, &QPushButton::clicked, this, [this] {
            // The academy is read at the press and passed by value, so a reload during the waits
            // cannot change the one submitted to.
            if (_community) detachTask(this, _openSubmitWorkPicker(*_community), communityFabSource);
        });
    }
    if (!button) return;
    button->setCursor(Qt::PointingHandCursor);
    // No layout sizes this button. The submit button fixes just its height, so its width must be
    // taken from the label before _placeFab computes the position.
    button->adjustSize();
    _fab = button;
    button->show();
    _placeFab();
}

void CommunityDetailPage::_placeFab() {
    if (!_fab) return;
    // Leaves 16 pixels to the right and bottom edges: a 56 pixel button on a 1000 by 700 page
    // lands at 928, 628.
    _fab->move(width() - _fab->width() - 16, height() - _fab->height() - 16);
    _fab->raise();
}

UiTask<> CommunityDetailPage::_openPostComposer() {
    selectTab(CommunityDetailTab::activity);
    if (_forumTab) co_await _forumTab->_handleCreateArticle();
}

UiTask<> CommunityDetailPage::_openSubmitWorkPicker(CommunityListItem academy) {
    if (!_inputs.workspaceRepository) co_return;
    const QList<PlumetWork> works = co_await communitySubmittableWorks(_inputs.workspaceRepository);
    if (works.isEmpty()) {
        AppSnackBar::showPersistent(
            this, appText(MessageKeys::communitySubmitWorkPickerEmptyDescription), appText(MessageKeys::communitySubmitWorkPickerGoToLibrary),
            [self = QPointer<CommunityDetailPage>(this)] {
                // The message may still be showing after the page is destroyed; the guarded
                // pointer turns a late press into a no-op.
                if (self) DesktopUtilityDialogScope::leaveTo(self, QStringLiteral("/home"));
            },
            this);
        co_return;
    }
    const std::optional<QString> chosen = co_await showCommunitySubmitWorkPicker(this, works, _inputs.workspaceRepository);
    if (!chosen) co_return;
    if (AppRouter *router = AppRouter::of(this)) {
        router->pushNamed(QStringLiteral("social-submit-work"), {{QStringLiteral("workId"), *chosen}},
                          {{QStringLiteral("communityId"), academy.id}});
    }
}

} // namespace inkvale
