/*
 * Asks in a sheet whether to accept the inviter behind one code and hands the answer to an
 * awaiting caller. showInviteAttributionSheet sets up the sheet and gives it a builder that
 * creates the content widget; a button pops the frame with a bool, which comes back as a QVariant
 * and leaves as an optional. The title is read once, before the sheet opens, while the texts
 * inside follow a language change.
 */
#include "features/invite/presentation/invite_attribution_sheet.h"

#include "app/shell/app_sheet.h"
#include "l10n/app_localizations.h"
#include "l10n/retranslate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

InviteAttributionSheetContent::InviteAttributionSheetContent(InviteAttributionCandidate candidate,
                                                             AppSheetFrame &frame, QWidget *parent)
    : QWidget(parent), _candidate(std::move(candidate)) {
    setObjectName(QStringLiteral("inviteAttributionSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Labels stack in the order of these calls and start without text; _retranslate fills them.
    const auto label = [this, column](const char *name, const char *role) {
        auto *text = new QLabel(this);
        text->setObjectName(QLatin1String(name));
        text->setProperty("appText", QLatin1String(role));
        text->setWordWrap(true);
        // The inviter's name comes from a server: shown as written, never as markup.
        text->setTextFormat(Qt::PlainText);
        column->addWidget(text);
        return text;
    };
    _body = label("inviteAttributionBody", "bodyMedium");
    _hint = label("inviteAttributionHint", "bodySmall");
    _privacy = label("inviteAttributionPrivacyNote", "bodySmall");
    column->addSpacing(8);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    _skip = new QPushButton(this);
    _skip->setObjectName(QStringLiteral("inviteAttributionSkip"));
    _skip->setProperty("appButton", QStringLiteral("outlined"));
    _confirm = new QPushButton(this);
    _confirm->setObjectName(QStringLiteral("inviteAttributionConfirm"));
    _confirm->setProperty("appButton", QStringLiteral("filled"));
    row->addWidget(_skip, 1);
    row->addWidget(_confirm, 1);
    column->addLayout(row);
    // The frame is also the connection's context object, so Qt drops the connection when the frame
    // is destroyed and the captured reference is not used after that.
    connect(_skip, &QPushButton::clicked, &frame, [&frame] { frame.pop(false); });
    connect(_confirm, &QPushButton::clicked, &frame, [&frame] { frame.pop(true); });

    connectRetranslate(this, [this] { _retranslate(); });
    _retranslate();
}

void InviteAttributionSheetContent::_retranslate() {
    const auto l10n = AppLocalizations::of(this);
    if (!l10n) return;
    _body->setText(l10n->inviteAttributionBody(_candidate.code));
    // A source other than clipboard gets the fingerprint hint.
    _hint->setText(_candidate.source == InviteAttributionSource::clipboard ? l10n->inviteAttributionClipboardHint()
                                                                          : l10n->inviteAttributionFingerprintHint());
    _privacy->setText(l10n->inviteAttributionPrivacyNote());
    _skip->setText(l10n->inviteAttributionSkip());
    _skip->setAccessibleName(_skip->text());
    _confirm->setText(l10n->inviteAttributionConfirm());
    _confirm->setAccessibleName(_confirm->text());
}

QCoro::Task<std::optional<bool>> showInviteAttributionSheet(InviteAttributionCandidate candidate, QWidget *context) {
    AppSheetConfig config;
    if (const auto l10n = AppLocalizations::of(context)) config.title = l10n->inviteAttributionTitle();
    config.maxWidth = 640;
    config.contentKey = QStringLiteral("invite-attribution");
    AppSheet::Builder builder = [candidate](AppSheetFrame &frame) -> QWidget * {
        return new InviteAttributionSheetContent(candidate, frame);
    };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, builder);
    // Skip arrives as a valid QVariant holding false. A missing or invalid one must become nullopt
    // first: toBool() on an invalid QVariant is false too, and a dismissal would read as a skip.
    if (!result || !result->isValid()) co_return std::nullopt;
    co_return result->toBool();
}

} // namespace inkvale
