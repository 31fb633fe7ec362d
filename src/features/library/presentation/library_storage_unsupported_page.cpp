#include "features/library/presentation/library_storage_unsupported_page.h"

#include "app/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/retranslate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace inkvale {

LibraryStorageUnsupportedPage::LibraryStorageUnsupportedPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("libraryStorageUnsupportedPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("libraryStorageUnsupportedTitle"));
    QFont titleFont = _title->font();
    titleFont.setBold(true);
    _title->setFont(titleFont);
    _title->setContentsMargins(16, 12, 16, 12);
    outer->addWidget(_title);

    auto *column = new QWidget(this);
    column->setMaximumWidth(640);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);

    _headline = new QLabel(column);
    _headline->setObjectName(QStringLiteral("libraryStorageUnsupportedHeadline"));
    _headline->setFont(appScaledFont(_headline->font(), 1.5));
    _body = new QLabel(column);
    _body->setObjectName(QStringLiteral("libraryStorageUnsupportedBody"));
    _hint = new QLabel(column);
    _hint->setObjectName(QStringLiteral("libraryStorageUnsupportedHint"));
    _hint->setForegroundRole(QPalette::PlaceholderText);
    for (QLabel *label : {_headline, _body, _hint}) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
    }

    // Centred and at most 640 wide; no alignment flag, so the wrapped labels get their full height.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column, 100);
    row->addStretch(1);
    outer->addStretch();
    outer->addLayout(row);
    outer->addStretch();

    connectRetranslate(this, [this] { _retranslate(); });
}

void LibraryStorageUnsupportedPage::_retranslate() {
    const auto l10n = AppLocalizations::of(this);
    if (!l10n) {
        return;
    }
    _title->setText(l10n->libraryStorageUnsupportedPageTitle());
    setWindowTitle(_title->text());
    _headline->setText(l10n->libraryStorageUnsupportedHeadline());
    _body->setText(l10n->libraryStorageUnsupportedBody());
    _hint->setText(l10n->libraryStorageUnsupportedHint());
}

} // namespace inkvale
