/*
 * Shows the reward rules of the invite programme in a sheet. Opening it creates the content
 * widget, whose constructor calls _retry(); that starts a fetch, and the answer becomes one of
 * five states. _rebuild() then draws the body from _state and _policy alone, so a language or
 * theme change can redraw without fetching again. The generation number ties an answer to the
 * attempt that asked for it, and a late answer from an earlier attempt is dropped.
 */
#include "features/invite/presentation/invite_reward_sheet.h"

#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/invite/data/invite_repository.h"
#include "shared/domain/credit_format.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_column_scroll.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Built anew on each call, so a rebuild after a language change picks up the new texts.
AppLocalizations rewardTexts() { return AppLocalizations(LocalizationRuntime::current()); }

// Handed to the icon binding as a function and called again by each repaint, so the colour is read
// from the theme in force at that moment.
QColor rewardPrimary() { return ThemeService::instance()->theme().scheme.primary; }

// The rules scroll inside the sheet once they are taller than it can show.
class InviteRewardRulesScroll final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        const QWidget *inner = widget();
        const int height = inner ? inner->sizeHint().height() : 0;
        // The height follows the content up to a ceiling of 460: an inner widget of 300 gives 302,
        // one of 500 gives 460 and the rest is reached by scrolling. Without an inner widget the
        // height is 2.
        return {QScrollArea::sizeHint().width(), std::min(height + 2, 460)};
    }
};

} // namespace

InviteRewardRuleRow::InviteRewardRuleRow(const QString &icon, const QString &text, const QString &value, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("invite-reward-rule-row"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(8);
    auto *glyph = new QLabel(this);
    glyph->setFixedSize(18, 18);
    sharedBindLineIcon(glyph, icon, rewardPrimary, 18);
    row->addWidget(glyph, 0, Qt::AlignTop);
    _text = new QLabel(text, this);
    _text->setObjectName(QStringLiteral("invite-reward-rule-text"));
    _text->setProperty("appText", QStringLiteral("bodyMedium"));
    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    row->addWidget(_text, 1);
    // Without a value no label is made and _value stays null, which is why value() tests the
    // pointer first.
    if (!value.isEmpty()) {
        _value = new QLabel(value, this);
        _value->setObjectName(QStringLiteral("invite-reward-rule-value"));
        _value->setTextFormat(Qt::PlainText);
        QFont font = _value->font();
        font.setWeight(QFont::DemiBold);
        _value->setFont(font);
        const auto paint = [label = _value] {
            label->setStyleSheet(QStringLiteral("color: %1;").arg(rewardPrimary().name()));
        };
        paint();
        // The label is the context object of the connection, so the connection ends with the label
        // and paint never runs on a deleted one.
        connect(ThemeService::instance(), &ThemeService::changed, _value, paint);
        row->addWidget(_value, 0, Qt::AlignTop);
    }
}

QString InviteRewardRuleRow::text() const { return _text->text(); }

QString InviteRewardRuleRow::value() const { return _value ? _value->text() : QString(); }

InviteRewardSheetContent::InviteRewardSheetContent(std::shared_ptr<InviteRepository> repository, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)) {
    setObjectName(QStringLiteral("invite-reward-sheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connectRetranslate(this, [this] { _rebuild(); });
    // The hint and error labels get their colour as fixed style sheet text when they are built, so
    // a new theme reaches them only through a rebuild. State and policy are kept.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _rebuild(); });
    _retry();
}

// Keys are compared exactly, case included: "register" gets a translated name, while "Register"
// would be shown as it stands.
QString InviteRewardSheetContent::_eventLabel(const QString &key) {
    const AppLocalizations t = rewardTexts();
    if (key == QLatin1String("register")) return t.inviteRewardEventRegister();
    if (key == QLatin1String("first_publish")) return t.inviteRewardEventFirstPublish();
    if (key == QLatin1String("first_payment")) return t.inviteRewardEventFirstPayment();
    return key;
}

// The amount is part of the row's text, so the value column stays empty. An inviter amount of 50
// with an invitee amount of 0 gives a single row. The rows have no parent yet: the caller must put
// them in a layout, or nobody deletes them.
QList<QWidget *> InviteRewardSheetContent::_buildRuleRows(const QString &key, const InviteRewardEventRule &rule) {
    QList<QWidget *> rows;
    if (!rule.hasReward()) return rows;
    const AppLocalizations t = rewardTexts();
    const QString label = _eventLabel(key);
    if (rule.inviterAmount > 0) {
        rows << new InviteRewardRuleRow(QStringLiteral("personAdd"),
                                        t.inviteRewardInviterRow(label, formatCredits(rule.inviterAmount)));
    }
    if (rule.inviteeAmount > 0) {
        rows << new InviteRewardRuleRow(QStringLiteral("redeem"),
                                        t.inviteRewardInviteeRow(label, formatCredits(rule.inviteeAmount)));
    }
    return rows;
}

QWidget *InviteRewardSheetContent::_buildCapRow(const InviteRewardPolicy &policy) {
    // A missing cap counts as 0, and the negated comparison also turns away a value that is not a
    // number. The caller has to expect null and skip the row.
    const double cap = policy.registerCap().value_or(0);
    if (!(cap > 0)) return nullptr;
    const AppLocalizations t = rewardTexts();
    auto *row = new InviteRewardRuleRow(QStringLiteral("speed"), t.inviteRewardCapRow(),
                                        formatCredits(cap) + QLatin1Char(' ') + t.walletCurrencyName());
    row->setObjectName(QStringLiteral("invite-reward-cap-row"));
    return row;
}

QLabel *InviteRewardSheetContent::_hint(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("invite-reward-sheet-hint"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(
        QStringLiteral("color: %1;").arg(ThemeService::instance()->theme().scheme.onSurfaceVariant.name()));
    return label;
}

// State and policy are reset before the rebuild so that the spinner replaces the old rules or the
// error at once. Taking the next generation makes any fetch still under way outdated.
void InviteRewardSheetContent::_retry() {
    _state = State::loading;
    _policy.reset();
    _rebuild();
    detachTask(this, _fetch(_generation.next()), QStringLiteral("invite"));
}

// Failure is told by an empty policy: a missing repository and a thrown error both leave it unset
// and end in the failed state, where the retry button is offered.
UiTask<> InviteRewardSheetContent::_fetch(quint64 generation) {
    const std::shared_ptr<InviteRepository> repository = _repository;
    std::optional<InviteRewardPolicy> policy;
    try {
        if (repository) policy = co_await repository->fetchRewardPolicy();
    } catch (...) {
    }
    // This has to come before any member is written, or a slow earlier answer could overwrite the
    // state of a newer attempt.
    if (!_generation.isCurrent(generation)) co_return;
    _policy = policy;
    // The order matters. A policy that is switched off shows as disabled even if it carries
    // amounts, and one without rewards shows as empty even if it has a cap, since the cap row is
    // drawn only among the rules.
    if (!policy) {
        _state = State::failed;
    } else if (!policy->enabled) {
        _state = State::disabled;
    } else if (!policy->hasAnyReward()) {
        _state = State::empty;
    } else {
        _state = State::rules;
    }
    _rebuild();
}

void InviteRewardSheetContent::_rebuild() {
    const AppLocalizations t = rewardTexts();
    // The old body is deleted later, not here, because the retry button inside it may be the one
    // whose click led to this call. Clearing its parent takes it out of the layout at once, so the
    // old and the new body never stand there together.
    if (_body) {
        _body->hide();
        _body->setParent(nullptr);
        _body->deleteLater();
    }
    _body = new QWidget(this);
    _body->setObjectName(QStringLiteral("invite-reward-sheet-body"));
    auto *column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    switch (_state) {
    case State::loading: {
        auto *spinner = new SharedProgressRing(24, QColor(), _body);
        spinner->setObjectName(QStringLiteral("invite-reward-sheet-spinner"));
        column->addSpacing(24);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        column->addSpacing(24);
        break;
    }
    case State::failed: {
        auto *error = new QLabel(t.inviteRewardPolicyLoadError(), _body);
        error->setObjectName(QStringLiteral("invite-reward-sheet-error"));
        error->setTextFormat(Qt::PlainText);
        error->setWordWrap(true);
        error->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeService::instance()->theme().scheme.error.name()));
        column->addWidget(error);
        column->addSpacing(8);
        auto *retry = new QPushButton(t.inviteRetry(), _body);
        retry->setObjectName(QStringLiteral("invite-reward-sheet-retry"));
        retry->setProperty("appButton", QStringLiteral("text"));
        retry->setAccessibleName(retry->text());
        connect(retry, &QPushButton::clicked, this, [this] { _retry(); });
        column->addWidget(retry, 0, Qt::AlignLeft);
        break;
    }
    case State::disabled:
        column->addWidget(_hint(t.inviteRewardDisabled(), _body));
        break;
    case State::empty:
        column->addWidget(_hint(t.inviteRewardEmpty(), _body));
        break;
    case State::rules: {
        auto *scroll = new InviteRewardRulesScroll(_body);
        sharedColumnScrollArea(scroll, QStringLiteral("invite-reward-sheet-rules"));
        auto *inner = new QWidget;
        inner->setAutoFillBackground(false);
        auto *rows = new QVBoxLayout(inner);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        auto *subtitle = new QLabel(t.inviteRewardRuleSubtitle(), inner);
        subtitle->setProperty("appText", QStringLiteral("bodySmall"));
        subtitle->setTextFormat(Qt::PlainText);
        subtitle->setWordWrap(true);
        rows->addWidget(subtitle);
        rows->addSpacing(4);
        // The policy is set whenever the state is rules, because _fetch() stores both before it
        // rebuilds and _retry() resets both. Keep the two in step, or this dereference fails.
        for (const auto &[key, rule] : _policy->events) {
            for (QWidget *row : _buildRuleRows(key, rule)) rows->addWidget(row);
        }
        if (QWidget *cap = _buildCapRow(*_policy)) rows->addWidget(cap);
        rows->addSpacing(4);
        auto *notice = new QLabel(t.inviteRewardNotice(), inner);
        notice->setObjectName(QStringLiteral("invite-reward-notice"));
        notice->setProperty("appText", QStringLiteral("bodySmall"));
        notice->setTextFormat(Qt::PlainText);
        notice->setWordWrap(true);
        rows->addWidget(notice);
        rows->addStretch(1);
        // From here the scroll area owns the inner widget and, through it, all the rows that were
        // made without a parent.
        scroll->setWidget(inner);
        column->addWidget(scroll);
        break;
    }
    }
    layout()->addWidget(_body);
}

QCoro::Task<> showInviteRewardSheet(QWidget *context, std::shared_ptr<InviteRepository> repository,
                                    QString contentKey) {
    AppSheetConfig config;
    config.title = rewardTexts().inviteRewardRuleTitle();
    config.maxWidth = 640;
    config.contentKey = contentKey.isEmpty() ? QStringLiteral("invite-reward-sheet-surface") : contentKey;
    // The builder holds its own share of the repository, so it does not depend on the caller
    // keeping one.
    const AppSheet::Builder builder = [repository](AppSheetFrame &) -> QWidget * {
        return new InviteRewardSheetContent(repository);
    };
    co_await AppSheet::show(context, config, builder);
}

} // namespace inkvale
