#include "features/community/presentation/community_public_application_page.h"

#include "app/shell/app_snack_bar.h"
#include "features/community/data/community_repository.h"
#include "features/community/presentation/community_detail_chrome.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/community/presentation/community_governance_views.h"
#include "features/community/presentation/community_state_panel.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_panel_switch.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

Q_LOGGING_CATEGORY(publicApplicationLog, "inkvale.community.public_application")

const QString &publicApplicationSource() {
    static const QString source = QStringLiteral("community.public_application");
    return source;
}

QString publicJoinTypeOf(const Json &answer) {
    const auto it = answer.is_object() ? answer.find("joinType") : answer.end();
    return it != answer.end() && it->is_string() && it->get<std::string>() == "review" ? QStringLiteral("review")
                                                                                       : QStringLiteral("open");
}

} // namespace

QString communityPublicValueText(const Json &value) {
    if (value.is_null()) return QString();
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

QString communityPublicConditionLabel(const Json &condition) {
    const QString key = condition.contains("key") ? communityPublicValueText(condition.at("key")) : QString();
    if (key == QLatin1String("members")) return appText(MessageKeys::communityPublicConditionMembers);
    if (key == QLatin1String("works")) return appText(MessageKeys::communityPublicConditionWorks);
    if (key == QLatin1String("stewards")) return appText(MessageKeys::communityPublicConditionStewards);
    if (key == QLatin1String("age")) return appText(MessageKeys::communityPublicConditionAge);
    return condition.contains("label") ? communityPublicValueText(condition.at("label")) : QString();
}

bool communityPublicFlag(const Json &answer, const char *key) {
    if (!answer.is_object()) return false;
    const auto it = answer.find(key);
    return it != answer.end() && it->is_boolean() && it->get<bool>();
}

CommunityPublicApplicationPage::CommunityPublicApplicationPage(QString communityId, std::shared_ptr<CommunityRepository> repository,
                                                               QWidget *parent)
    : QWidget(parent), _communityId(std::move(communityId)), _repository(std::move(repository)) {
    setObjectName(QStringLiteral("community-public-application-page"));
    _scaffold = communityDeskScaffold(this);
    QToolButton *refresh = _scaffold->addAction(QStringLiteral("community-public-refresh"), QStringLiteral("refresh"),
                                                [this] { detachTask(this, _refresh(), publicApplicationSource()); });
    refresh->setShortcut(QKeySequence::Refresh);
    connectRetranslate(this, [this, refresh] {
        _scaffold->setTitle(appText(MessageKeys::communityPublicApplicationTitle));
        SharedFeatureScaffold::setActionLabel(refresh, appText(MessageKeys::communityRetryAction));
        _render();
    });
    detachTask(this, _refresh(), publicApplicationSource());
}

UiTask<> CommunityPublicApplicationPage::_refresh() {
    const quint64 load = ++_loadGeneration;
    _loading = true;
    _errorText.reset();
    _render();
    try {
        Json answer = co_await _repository->getPublicApplication(_communityId);
        if (load != _loadGeneration) co_return;
        _joinType = publicJoinTypeOf(answer);
        _answer = std::move(answer);
    } catch (const std::exception &error) {
        if (load != _loadGeneration) co_return;
        _errorText = communityFailureText(error);
    }
    _loading = false;
    _render();
    emit loadFinished();
}

UiTask<> CommunityPublicApplicationPage::_changePublic(bool value) {
    if (_busy) co_return;
    if (value && !(_answer && communityPublicFlag(*_answer, "eligible"))) co_return;
    _busy = true;
    _render();
    bool failed = false;
    try {
        // Chosen before the wait: a temporary made in one arm of a condition inside a co_await is
        // destroyed twice by this compiler.
        QString joinType = value ? _joinType : QString();
        auto request = _repository->setPublicApplication(_communityId, value, std::move(joinType));
        Json answer = co_await std::move(request);
        _answer = std::move(answer);
        AppSnackBar::show(this, value ? appText(MessageKeys::communityPublicApplicationPublished)
                                      : appText(MessageKeys::communityPublicApplicationUnpublished));
    } catch (const std::exception &error) {
        qCWarning(publicApplicationLog).noquote() << "public listing change failed:" << error.what();
        AppSnackBar::show(this, communityFailureText(error));
        failed = true;
    }
    // What the server holds now, whatever the failure left.
    if (failed) co_await _refresh();
    _busy = false;
    _render();
    emit writeFinished();
}

UiTask<> CommunityPublicApplicationPage::_changeJoinType(QString value) {
    if (_busy || value.isEmpty() || value == _joinType) co_return;
    const QString previous = _joinType;
    _joinType = value;
    _busy = true;
    _render();
    try {
        Json answer = co_await _repository->setPublicApplication(_communityId, true, value);
        _answer = std::move(answer);
        AppSnackBar::show(this, value == QLatin1String("review") ? appText(MessageKeys::communityPublicApplicationNowReview)
                                                                  : appText(MessageKeys::communityPublicApplicationNowOpen));
    } catch (const std::exception &error) {
        qCWarning(publicApplicationLog).noquote() << "join mode change failed:" << error.what();
        _joinType = previous;
        AppSnackBar::show(this, communityFailureText(error));
    }
    _busy = false;
    _render();
    emit writeFinished();
}

void CommunityPublicApplicationPage::_render() {
    // What was shown stays while it reloads (a load clears the failure first).
    if (QWidget *state = communityDeskStateView({.loading = _loading && !_answer,
                                                 .errorText = _errorText,
                                                 .retry = [this] { detachTask(this, _refresh(), publicApplicationSource()); }})) {
        _scaffold->setContent(state);
        return;
    }
    if (!_answer) return;
    const Json &answer = *_answer;
    const bool isPublic = communityPublicFlag(answer, "isPublic");
    const bool eligible = communityPublicFlag(answer, "eligible");
    QVBoxLayout *column = nullptr;
    QWidget *content = communityDeskContent(&column);
    const auto iconRow = [](QWidget *parent, const QString &icon, const QString &title, const QString &subtitle) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *glyph = new QLabel(parent);
        sharedBindLineIcon(glyph, icon, [] { return SharedSchemeColors::current().onSurfaceVariant; }, 22);
        row->addWidget(glyph, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(communityGovernanceLabel(title, QStringLiteral("bodyLarge"), parent, 600));
        texts->addWidget(communityGovernanceLabel(subtitle, QStringLiteral("bodySmall"), parent));
        row->addLayout(texts, 1);
        return row;
    };
    const auto joinTypeControl = [this](QWidget *parent) {
        auto *segments = new CommunitySegmentTabBar(parent);
        segments->setObjectName(QStringLiteral("community-public-join-type"));
        segments->setAccessibleName(appText(MessageKeys::communityPublicApplicationJoinMode));
        segments->setLabels({appText(MessageKeys::communityPublicApplicationJoinOpen), appText(MessageKeys::communityPublicApplicationJoinReview)});
        segments->setCurrent(_joinType == QLatin1String("review") ? 1 : 0);
        segments->setEnabled(!_busy);
        return segments;
    };

    QVBoxLayout *publicColumn = nullptr;
    QFrame *publicCard = communityGovernanceCard(content, &publicColumn);
    QHBoxLayout *publicRow =
        iconRow(publicCard, QStringLiteral("globe"), appText(MessageKeys::communityPublicApplicationPublicTitle),
                isPublic ? appText(MessageKeys::communityPublicApplicationPublicOn)
                         : appText(MessageKeys::communityPublicApplicationPublicOff));
    auto *toggle = new SharedPanelSwitch(publicCard);
    toggle->setObjectName(QStringLiteral("community-public-switch"));
    toggle->setAccessibleName(appText(MessageKeys::communityPublicApplicationPublicTitle));
    toggle->setChecked(isPublic);
    toggle->setEnabled(!_busy && (isPublic || eligible));
    connect(toggle, &QCheckBox::clicked, this, [this](bool checked) { detachTask(this, _changePublic(checked), publicApplicationSource()); });
    publicRow->addWidget(toggle, 0, Qt::AlignVCenter);
    publicColumn->addLayout(publicRow);
    column->addWidget(publicCard);

    QVBoxLayout *joinColumn = nullptr;
    QFrame *joinCard = communityGovernanceCard(content, &joinColumn);
    joinColumn->addLayout(iconRow(joinCard, QStringLiteral("personAdd"), appText(MessageKeys::communityPublicApplicationJoinMode),
                                  isPublic ? appText(MessageKeys::communityPublicApplicationJoinModePublic)
                                           : appText(MessageKeys::communityPublicApplicationJoinModePrivate)));
    if (isPublic) {
        CommunitySegmentTabBar *segments = joinTypeControl(joinCard);
        connect(segments, &CommunitySegmentTabBar::segmentTapped, this, [this](int index) {
            detachTask(this, _changeJoinType(index == 1 ? QStringLiteral("review") : QStringLiteral("open")), publicApplicationSource());
        });
        joinColumn->addWidget(segments);
    }
    column->addWidget(joinCard);

    column->addSpacing(6);
    column->addWidget(communityGovernanceLabel(appText(MessageKeys::communityPublicApplicationRequirements), QStringLiteral("titleMedium"), content, 700));
    column->addWidget(communityGovernanceLabel(
        appText(MessageKeys::communityPublicApplicationRequirementsHint),
        QStringLiteral("bodySmall"), content));
    const auto conditions = answer.find("conditions");
    if (conditions != answer.end() && conditions->is_array()) {
        int index = 0;
        for (const Json &condition : *conditions) {
            if (!condition.is_object()) continue;
            QVBoxLayout *conditionColumn = nullptr;
            QFrame *card = communityGovernanceCard(content, &conditionColumn, 10);
            card->setObjectName(QStringLiteral("community-public-condition-%1").arg(index++));
            auto *row = new QHBoxLayout;
            auto *check = new QCheckBox(card);
            check->setChecked(communityPublicFlag(condition, "met"));
            check->setAttribute(Qt::WA_TransparentForMouseEvents);
            check->setFocusPolicy(Qt::NoFocus);
            const QString label = communityPublicConditionLabel(condition);
            check->setAccessibleName(label);
            row->addWidget(check, 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(communityGovernanceLabel(label, QStringLiteral("bodyLarge"), card, 600));
            const QString current = communityPublicValueText(condition.value("current", Json(nullptr)));
            const QString required = communityPublicValueText(condition.value("required", Json(nullptr)));
            QLabel *progress = communityGovernanceLabel(appText(MessageKeys::communityPublicApplicationProgress,
                                                                {{QStringLiteral("current"), current}, {QStringLiteral("required"), required}}),
                                                        QStringLiteral("bodySmall"), card);
            progress->setObjectName(QStringLiteral("community-public-condition-progress"));
            texts->addWidget(progress);
            row->addLayout(texts, 1);
            conditionColumn->addLayout(row);
            column->addWidget(card);
        }
    }
    if (!isPublic) {
        CommunitySegmentTabBar *segments = joinTypeControl(content);
        connect(segments, &CommunitySegmentTabBar::segmentTapped, this, [this](int index) {
            if (_busy) return;
            _joinType = index == 1 ? QStringLiteral("review") : QStringLiteral("open");
            _render();
        });
        column->addWidget(segments);
        auto *apply = new QPushButton(_busy ? appText(MessageKeys::communityPublicApplicationSubmitting) : appText(MessageKeys::communityPublicApplicationApply), content);
        apply->setObjectName(QStringLiteral("community-public-apply"));
        apply->setProperty("appButton", QStringLiteral("filled"));
        apply->setCursor(Qt::PointingHandCursor);
        apply->setEnabled(eligible && !_busy);
        sharedBindLineIcon(apply, QStringLiteral("globe"), [] { return SharedSchemeColors::current().onPrimary; }, 18);
        connect(apply, &QPushButton::clicked, this, [this] { detachTask(this, _changePublic(true), publicApplicationSource()); });
        column->addWidget(apply);
        if (!eligible) {
            QLabel *closing = communityGovernanceLabel(appText(MessageKeys::communityPublicApplicationUnmet),
                                                       QStringLiteral("bodySmall"), content);
            closing->setObjectName(QStringLiteral("community-public-unmet"));
            column->addWidget(closing);
        }
    }
    column->addStretch(1);
    _scaffold->setContent(content);
}

} // namespace inkvale
