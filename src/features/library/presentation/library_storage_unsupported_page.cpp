/*
 * Builds a static notice page: a header row with a back button and title, and below it a centred
 * column with an icon, a headline, a body and a hint. The constructor lays out the widgets without
 * any text and registers _retranslate, which fills the labels from the localizations. The back
 * button starts hidden, and each show event decides from the router whether it appears. The router
 * is looked up when it is needed and is not stored.
 */
#include "features/library/presentation/library_storage_unsupported_page.h"

#include "app/app_theme.h"
#include "app/navigation/app_router.h"
#include "l10n/app_localizations.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_action_bar.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace inkvale {

LibraryStorageUnsupportedPage::LibraryStorageUnsupportedPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("libraryStorageUnsupportedPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // The app bar: the back button when there is somewhere to go back to, the title centred.
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 6, 8, 6);
    // The router is found and canPop() asked again at the click, so a page stack that has changed
    // since the last show event, or a missing router, makes the click do nothing.
    _back = new SharedAppBarBackButton([this] {
        if (AppRouter *router = AppRouter::of(this); router && router->canPop()) router->pop();
    }, std::nullopt, this);
    _back->setAccessibleName(_back->toolTip());
    _back->setFixedSize(40, 40);
    // Hidden until showEvent has asked the router; the constructor does not look for one.
    _back->hide();
    bar->addWidget(_back);
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("libraryStorageUnsupportedTitle"));
    QFont titleFont = _title->font();
    titleFont.setBold(true);
    _title->setFont(titleFont);
    _title->setAlignment(Qt::AlignCenter);
    bar->addWidget(_title, 1);
    // Balances the back button so the title stays centred.
    auto *balance = new QWidget(this);
    balance->setFixedSize(40, 40);
    bar->addWidget(balance);
    outer->addLayout(bar);

    auto *column = new QWidget(this);
    column->setMaximumWidth(640);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);

    _glyph = new QLabel(column);
    _glyph->setObjectName(QStringLiteral("libraryStorageUnsupportedGlyph"));
    _glyph->setAlignment(Qt::AlignHCenter);
    // The colour is passed as a function that reads the current scheme, not as a fixed colour
    // value.
    sharedBindLineIcon(_glyph, QStringLiteral("folderOff"), [] { return SharedSchemeColors::current().primary; }, 48);
    layout->addWidget(_glyph);
    _headline = new QLabel(column);
    _headline->setObjectName(QStringLiteral("libraryStorageUnsupportedHeadline"));
    _headline->setFont(appScaledFont(_headline->font(), 1.5));
    _body = new QLabel(column);
    _body->setObjectName(QStringLiteral("libraryStorageUnsupportedBody"));
    _hint = new QLabel(column);
    _hint->setObjectName(QStringLiteral("libraryStorageUnsupportedHint"));
    _hint->setForegroundRole(QPalette::PlaceholderText);
    // The order of this list is also the order on screen, below the icon that was added first.
    for (QLabel *label : {_headline, _body, _hint}) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
    }

    // Centred and at most 640 wide; no alignment flag, so the wrapped labels get their full height.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // The weight of 100 against 1 on each side gives the column nearly all the width until its
    // maximum stops it. On a page 1000 wide it takes 640 and the stretches share the other 360,
    // about 180 each.
    row->addWidget(column, 100);
    row->addStretch(1);
    outer->addStretch();
    outer->addLayout(row);
    outer->addStretch();

    // Registered last, when every label that _retranslate writes to exists.
    connectRetranslate(this, [this] { _retranslate(); });
}

void LibraryStorageUnsupportedPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    const AppRouter *router = AppRouter::of(this);
    // Asked at each show because what lies beneath the page may differ from one show to the next.
    // Without a router the button stays hidden.
    _back->setVisible(router && router->canPop());
}

void LibraryStorageUnsupportedPage::_retranslate() {
    const auto l10n = AppLocalizations::of(this);
    if (!l10n) {
        return;
    }
    _title->setText(l10n->libraryStorageUnsupportedPageTitle());
    // Taken from the label just set, so the window title and the visible title cannot differ.
    setWindowTitle(_title->text());
    _headline->setText(l10n->libraryStorageUnsupportedHeadline());
    _body->setText(l10n->libraryStorageUnsupportedBody());
    _hint->setText(l10n->libraryStorageUnsupportedHint());
}

} // namespace inkvale
