#include "features/community/presentation/community_public_cooperation_page.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_snack_bar.h"
#include "features/community/data/community_cooperation_repository.h"
#include "features/community/presentation/community_alliance_views.h"
#include "features/community/presentation/community_avatar.h"
#include "features/community/presentation/community_cooperation_views.h"
#include "features/community/presentation/community_list_page_frame.h"
#include "features/wallet/presentation/cash_wallet_sections.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/data/network_image_loader.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/safe_detail_pop_scope.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

const QString &publicSource() {
    static const QString source = QStringLiteral("community-public-cooperation");
    return source;
}

struct PublicMaterial {
    const char *code;
    QLatin1StringView titleKey;
    QLatin1StringView bodyKey;
};

const QList<PublicMaterial> &publicMaterials() {
    static const QList<PublicMaterial> materials = {
        {"alliance_intro", MessageKeys::communityPublicCooperationMaterialIntroTitle, MessageKeys::communityPublicCooperationMaterialIntroBody},
        {"author_recruit", MessageKeys::communityPublicCooperationMaterialAuthorTitle, MessageKeys::communityPublicCooperationMaterialAuthorBody},
        {"community_recruit", MessageKeys::communityPublicCooperationMaterialCommunityTitle,
         MessageKeys::communityPublicCooperationMaterialCommunityBody},
        {"social_post", MessageKeys::communityPublicCooperationMaterialSocialTitle, MessageKeys::communityPublicCooperationMaterialSocialBody},
        {"rights", MessageKeys::communityPublicCooperationMaterialRightsTitle, MessageKeys::communityPublicCooperationMaterialRightsBody},
        {"refund_settlement", MessageKeys::communityPublicCooperationMaterialRefundTitle, MessageKeys::communityPublicCooperationMaterialRefundBody},
        {"faq", MessageKeys::communityPublicCooperationMaterialFaqTitle, MessageKeys::communityPublicCooperationMaterialFaqBody},
    };
    return materials;
}

// Every code is shown: an unknown one as itself.
QString publicBenefitText(const QString &code) {
    if (code == QLatin1String("community_content")) return appText(MessageKeys::communityPublicCooperationBenefitContent);
    if (code == QLatin1String("submission_review")) return appText(MessageKeys::communityPublicCooperationBenefitReview);
    if (code == QLatin1String("creator_growth")) return appText(MessageKeys::communityPublicCooperationBenefitGrowth);
    if (code == QLatin1String("revenue_share")) return appText(MessageKeys::communityPublicCooperationBenefitRevenue);
    return code;
}

// A page view nobody waits for; its failures are ignored.
QCoro::Task<> publicRecordPageView(std::shared_ptr<CommunityCooperationRepository> repository, QString code) {
    try {
        co_await repository->recordPromotionEvent(code, QStringLiteral("page_view"));
    } catch (const std::exception &) {
    }
}

QWidget *publicRow(const QString &icon, QWidget *content, QWidget *trailing = nullptr) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *glyph = new QLabel(row);
    sharedBindLineIcon(glyph, icon, [] { return SharedSchemeColors::current().primary; }, 20);
    layout->addWidget(glyph, 0, Qt::AlignTop);
    layout->addWidget(content, 1);
    if (trailing) layout->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

// A painted panel in one colour of the scheme, with rounded corners.
class PublicPanel final : public QWidget {
public:
    PublicPanel(std::function<QColor()> color, int radius) : _color(std::move(color)), _radius(radius) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_color());
        painter.drawRoundedRect(rect(), _radius, _radius);
    }

private:
    std::function<QColor()> _color;
    int _radius;
};

} // namespace

CommunityCooperationCover::CommunityCooperationCover(QString address, QWidget *parent)
    : QWidget(parent), _address(std::move(address)), _picture(new SharedFillPicture(this)) {
    setObjectName(QStringLiteral("community-public-cooperation-cover"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    detachTask(this, _fetch(), publicSource());
}

UiTask<> CommunityCooperationCover::_fetch() {
    // Only through the shared loader: it refuses anything but the web (a "file:" address
    // included) and caps what it reads.
    const QImage picture = co_await NetworkImageLoader::shared().load(_address);
    _picture->setImage(picture);
    emit pictureSettled();
}

void CommunityCooperationCover::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), SharedSchemeColors::current().surfaceContainerHighest);
    // Cropped to fill the box.
    painter.setClipRect(rect());
    _picture->paint(painter, QRectF(rect()));
}

CommunityPublicCooperationPage::CommunityPublicCooperationPage(QString inviteCode,
                                                               std::shared_ptr<CommunityCooperationRepository> repository,
                                                               std::shared_ptr<AppClipboardService> clipboard, QWidget *parent)
    : QWidget(parent), _inviteCode(std::move(inviteCode)), _repository(std::move(repository)), _clipboard(std::move(clipboard)) {
    setObjectName(QStringLiteral("community-public-cooperation-page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // No title bar: only the way back, over the page.
    auto *backRow = new QWidget(this);
    auto *backLayout = new QHBoxLayout(backRow);
    backLayout->setContentsMargins(8, 6, 8, 0);
    backLayout->addWidget(communityBackButton(this, QStringLiteral("community-public-cooperation"), backRow));
    backLayout->addStretch(1);
    column->addWidget(backRow);

    _body = new QStackedWidget(this);
    column->addWidget(_body, 1);
    _loadingView = cooperationLoadingView(_body);
    _body->addWidget(_loadingView);

    _unavailableView = new QWidget(_body);
    _unavailableView->setObjectName(QStringLiteral("community-public-cooperation-unavailable"));
    auto *unavailableColumn = new QVBoxLayout(_unavailableView);
    unavailableColumn->setContentsMargins(32, 0, 32, 0);
    unavailableColumn->setSpacing(12);
    unavailableColumn->addStretch(1);
    auto *brokenLink = new QLabel(_unavailableView);
    sharedBindLineIcon(brokenLink, QStringLiteral("link"), [] { return SharedSchemeColors::current().onSurfaceVariant; }, 44);
    unavailableColumn->addWidget(brokenLink, 0, Qt::AlignHCenter);
    _unavailableTitle = cooperationLabel(QString(), SharedTextRole::titleMedium, 700);
    _unavailableTitle->setAlignment(Qt::AlignHCenter);
    unavailableColumn->addWidget(_unavailableTitle);
    _unavailableText = cooperationMuted(QString());
    _unavailableText->setObjectName(QStringLiteral("community-public-cooperation-unavailable-text"));
    _unavailableText->setAlignment(Qt::AlignHCenter);
    unavailableColumn->addWidget(_unavailableText);
    _retry = new QPushButton(_unavailableView);
    _retry->setObjectName(QStringLiteral("community-public-cooperation-retry"));
    connect(_retry, &QPushButton::clicked, this, [this] { detachTask(this, _load(), publicSource()); });
    unavailableColumn->addWidget(_retry, 0, Qt::AlignHCenter);
    unavailableColumn->addStretch(2);
    _body->addWidget(_unavailableView);

    _contentColumn = cooperationScrollColumn(_body, QStringLiteral("community-public-cooperation-scroll"), QMargins(0, 0, 0, 24));

    cooperationReloadKey(this, [this] { detachTask(this, _load(), publicSource()); });
    auto *backKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    backKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(backKey, &QShortcut::activated, this, [this] { returnFromDetail(this, QStringLiteral("/community-home")); });

    connectRetranslate(this, [this] { _render(); });
    detachTask(this, _load(), publicSource());
}

UiTask<> CommunityPublicCooperationPage::_load() {
    const quint64 load = _loads.next();
    _loading = true;
    _error.reset();
    _render();
    std::optional<CommunityCooperationData> data;
    try {
        data = co_await _repository->fetchCooperationPage(_inviteCode);
    } catch (const std::exception &) {
        // The failure's own text is not the visitor's to read.
        if (!_loads.isCurrent(load)) co_return;
        _data.reset();
        _error = appText(MessageKeys::communityPublicCooperationUnavailableBody);
        _loading = false;
        _render();
        emit loadFinished();
        co_return;
    }
    if (!_loads.isCurrent(load)) co_return;
    _data = std::move(data);
    _loading = false;
    if (!_pageViewRecorded) {
        // One per page instance; reloads send none.
        _pageViewRecorded = true;
        detachTask(publicRecordPageView(_repository, _inviteCode), publicSource());
    }
    _render();
    emit loadFinished();
}

UiTask<> CommunityPublicCooperationPage::_openAcademy() {
    if (!_data || _data->id.isEmpty()) co_return;
    const QString id = _data->id;
    const QString code = _data->inviteCode;
    try {
        co_await _repository->recordPromotionEvent(_inviteCode, QStringLiteral("invite_click"));
    } catch (const std::exception &) {
        // The visitor's way on never depends on the count.
    }
    communityPushNamed(this, QStringLiteral("community-detail"), {{QStringLiteral("id"), id}}, {{QStringLiteral("inviteCode"), code}});
}

void CommunityPublicCooperationPage::_render() {
    if (_loading) {
        _body->setCurrentWidget(_loadingView);
        return;
    }
    if (!_data) {
        _unavailableTitle->setText(appText(MessageKeys::communityPublicCooperationUnavailableTitle));
        _unavailableText->setText(_error.value_or(appText(MessageKeys::communityPublicCooperationUnavailableBody)));
        _retry->setText(appText(MessageKeys::communityPublicCooperationRetry));
        _body->setCurrentWidget(_unavailableView);
        return;
    }
    QWidget *hero = _hero();
    QList<QWidget *> sections;
    if (QWidget *owner = _ownerSection()) sections << owner;
    if (QWidget *works = _worksSection()) sections << works;
    sections << _benefitsSection() << _settlementSection() << _materialsSection() << _visualSection() << _joinFooter();
    QWidget *column = cooperationColumn(sections, 16);
    column->layout()->setContentsMargins(16, 16, 16, 0);
    cooperationReplaceContent(_contentColumn, {hero, new SharedFeaturePageBody(column)});
    _body->setCurrentIndex(2);
}

QPushButton *CommunityPublicCooperationPage::_joinButton(const QString &objectName) {
    auto *join = new QPushButton(appText(MessageKeys::communityPublicCooperationJoinAction));
    join->setObjectName(objectName);
    join->setAccessibleName(join->text());
    join->setDefault(true);
    join->setCursor(Qt::PointingHandCursor);
    connect(join, &QPushButton::clicked, this, [this] { detachTask(this, _openAcademy(), publicSource()); });
    return join;
}

QWidget *CommunityPublicCooperationPage::_hero() {
    const CommunityCooperationData &data = *_data;
    auto *hero = new PublicPanel([] { return SharedSchemeColors::current().surfaceContainerLow; }, 0);
    hero->setObjectName(QStringLiteral("community-public-cooperation-hero"));
    auto *column = new QVBoxLayout(hero);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(10);
    const QString cover = TextRules::trim(data.coverUrl.value_or(QString()));
    if (!cover.isEmpty()) column->addWidget(new CommunityCooperationCover(cover, hero));
    auto *text = new QWidget(hero);
    auto *textColumn = new QVBoxLayout(text);
    textColumn->setContentsMargins(16, 8, 16, 0);
    textColumn->setSpacing(8);
    auto *nameRow = new QWidget(text);
    auto *nameLayout = new QHBoxLayout(nameRow);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    QLabel *name = cooperationLabel(data.name, SharedTextRole::headlineMedium, 700);
    name->setObjectName(QStringLiteral("community-public-cooperation-name"));
    nameLayout->addWidget(name, 1);
    if (data.isVerified()) {
        auto *chip = new QWidget(nameRow);
        chip->setObjectName(QStringLiteral("community-public-cooperation-verified"));
        auto *chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(8, 2, 8, 2);
        auto *icon = new QLabel(chip);
        sharedBindLineIcon(icon, QStringLiteral("verified"), [] { return SharedSchemeColors::current().primary; }, 16);
        chipRow->addWidget(icon);
        chipRow->addWidget(cooperationLabel(appText(MessageKeys::communityPublicCooperationVerified), SharedTextRole::labelMedium, 600));
        nameLayout->addWidget(chip, 0, Qt::AlignVCenter);
    }
    textColumn->addWidget(nameRow);
    if (!TextRules::isBlank(data.description)) {
        QLabel *description = cooperationLabel(data.description);
        description->setObjectName(QStringLiteral("community-public-cooperation-description"));
        textColumn->addWidget(description);
    }
    QLabel *counts = cooperationMuted(appText(MessageKeys::communityPublicCooperationMemberCount, {{QStringLiteral("count"), QString::number(data.memberCount)}}) +
                                 QStringLiteral(" · ") +
                                 appText(MessageKeys::communityPublicCooperationContentCount, {{QStringLiteral("count"), QString::number(data.articleCount)}}));
    counts->setObjectName(QStringLiteral("community-public-cooperation-counts"));
    textColumn->addWidget(counts);
    auto *joinRow = new QWidget(text);
    auto *joinLayout = new QHBoxLayout(joinRow);
    joinLayout->setContentsMargins(0, 0, 0, 0);
    joinLayout->addWidget(_joinButton(QStringLiteral("community-public-cooperation-join")));
    joinLayout->addStretch(1);
    textColumn->addWidget(joinRow);
    column->addWidget(new SharedFeaturePageBody(text));
    return hero;
}

QWidget *CommunityPublicCooperationPage::_ownerSection() {
    if (!_data->owner) return nullptr;
    const CommunityCooperationOwner &owner = *_data->owner;
    const QString name = cooperationOwnerName(owner);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    const QString avatar = TextRules::trim(owner.avatarUrl.value_or(QString()));
    layout->addWidget(new CommunityAvatar(name, avatar.isEmpty() ? std::nullopt : std::optional<QString>(avatar), 22, row), 0, Qt::AlignTop);
    QList<QWidget *> lines{cooperationLabel(name, SharedTextRole::titleSmall, 700)};
    lines.first()->setObjectName(QStringLiteral("community-public-cooperation-owner-name"));
    if (owner.bio && !TextRules::isBlank(*owner.bio)) lines << cooperationMuted(*owner.bio);
    layout->addWidget(cooperationColumn(lines, 4), 1);
    return cooperationCard(QStringLiteral("community-public-cooperation-owner"), appText(MessageKeys::communityPublicCooperationOwnerTitle), {row});
}

QWidget *CommunityPublicCooperationPage::_worksSection() {
    if (_data->representativeWorks.isEmpty()) return nullptr;
    QList<QWidget *> rows;
    for (const CommunityCooperationWork &work : _data->representativeWorks) {
        const QString title = work.title.isEmpty() ? appText(MessageKeys::communityPublicCooperationUntitledWork) : work.title;
        QList<QWidget *> lines{cooperationLabel(title, SharedTextRole::bodyMedium, 600)};
        if (!TextRules::isBlank(work.summary)) lines << cooperationMuted(work.summary);
        QWidget *text = cooperationColumn(lines, 2);
        if (work.id.isEmpty()) {
            QWidget *row = publicRow(QStringLiteral("book"), text);
            row->setObjectName(QStringLiteral("community-public-cooperation-work"));
            rows << row;
            continue;
        }
        // A work the store can open is one button to a screen reader.
        auto *chevron = new QLabel(QStringLiteral("›"));
        chevron->setFont(sharedTextFont(SharedTextRole::titleLarge));
        const QString storeItemId = work.id;
        auto *tile = new SharedFeatureActionTile(nullptr, title, work.summary, chevron, [this, storeItemId] {
            communityPushNamed(this, QStringLiteral("online-work-detail"), {{QStringLiteral("storeItemId"), storeItemId}});
        });
        tile->setObjectName(QStringLiteral("community-public-cooperation-work"));
        tile->titleLabel()->setTextFormat(Qt::PlainText);
        if (tile->subtitleLabel()) tile->subtitleLabel()->setTextFormat(Qt::PlainText);
        rows << publicRow(QStringLiteral("book"), tile);
    }
    return cooperationCard(QStringLiteral("community-public-cooperation-works"), appText(MessageKeys::communityPublicCooperationWorksTitle), rows);
}

QWidget *CommunityPublicCooperationPage::_benefitsSection() {
    QList<QWidget *> rows{cooperationMuted(appText(MessageKeys::communityPublicCooperationBenefitsIntro))};
    for (const QString &code : _data->benefitCodes) {
        QLabel *text = cooperationLabel(publicBenefitText(code));
        text->setObjectName(QStringLiteral("community-public-cooperation-benefit"));
        rows << publicRow(QStringLiteral("check"), text);
    }
    return cooperationCard(QStringLiteral("community-public-cooperation-benefits"), appText(MessageKeys::communityPublicCooperationBenefitsTitle),
                           rows);
}

QWidget *CommunityPublicCooperationPage::_settlementSection() {
    const CommunitySettlementPolicy &policy = _data->settlementPolicy;
    const QList<std::tuple<QString, QString, QString>> steps = {
        {QStringLiteral("1"), appText(MessageKeys::communityPublicCooperationSettlementStep1Title),
         appText(MessageKeys::communityPublicCooperationSettlementStep1Body, {{QStringLiteral("days"), QString::number(policy.refundHoldDays)}})},
        {QStringLiteral("2"), appText(MessageKeys::communityPublicCooperationSettlementStep2Title),
         appText(MessageKeys::communityPublicCooperationSettlementStep2Body, {{QStringLiteral("minimum"), fenToYuan(policy.minWithdrawFen)}})},
        {QStringLiteral("3"), appText(MessageKeys::communityPublicCooperationSettlementStep3Title),
         appText(MessageKeys::communityPublicCooperationSettlementStep3Body)},
    };
    QList<QWidget *> rows;
    for (const auto &[number, title, body] : steps) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("community-public-cooperation-step-") + number);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        auto *badge = new PublicPanel([] { return SharedSchemeColors::current().primaryContainer; }, 14);
        badge->setFixedSize(28, 28);
        auto *badgeLayout = new QVBoxLayout(badge);
        badgeLayout->setContentsMargins(0, 0, 0, 0);
        QLabel *digit = cooperationLabel(number, SharedTextRole::labelLarge, 700);
        digit->setAlignment(Qt::AlignCenter);
        badgeLayout->addWidget(digit);
        layout->addWidget(badge, 0, Qt::AlignTop);
        QLabel *bodyLabel = cooperationMuted(body);
        bodyLabel->setObjectName(QStringLiteral("community-public-cooperation-step-body"));
        layout->addWidget(cooperationColumn({cooperationLabel(title, SharedTextRole::bodyMedium, 600), bodyLabel}, 2), 1);
        rows << row;
    }
    rows << cooperationDivider();
    QLabel *rates = cooperationLabel(_data->showsRates()
                                         ? appText(MessageKeys::communityPublicCooperationRates, communityCooperationRateValues(policy))
                                         : appText(MessageKeys::communityPublicCooperationRatesPublished));
    rates->setObjectName(QStringLiteral("community-public-cooperation-rates"));
    rows << rates;
    return cooperationCard(QStringLiteral("community-public-cooperation-settlement"),
                           appText(MessageKeys::communityPublicCooperationSettlementTitle), rows);
}

QWidget *CommunityPublicCooperationPage::_materialsSection() {
    QList<QWidget *> cards{cooperationMuted(appText(MessageKeys::communityPublicCooperationMaterialsIntro))};
    for (const QString &code : _data->materialCodes) {
        QString title = code;
        QString body = code;
        for (const PublicMaterial &known : publicMaterials()) {
            if (code != QLatin1String(known.code)) continue;
            title = appText(known.titleKey);
            // One pass: an academy name holding "{community}" stays as given.
            body = appText(known.bodyKey, {{QStringLiteral("community"), _data->name}});
        }
        auto *card = new PublicPanel([] { return SharedSchemeColors::current().surfaceContainerHighest; }, 12);
        card->setObjectName(QStringLiteral("community-public-cooperation-material"));
        auto *layout = new QVBoxLayout(card);
        layout->setContentsMargins(12, 10, 12, 10);
        layout->setSpacing(6);
        layout->addWidget(cooperationLabel(title, SharedTextRole::bodyMedium, 600));
        QLabel *bodyLabel = cooperationLabel(body, SharedTextRole::bodySmall);
        bodyLabel->setObjectName(QStringLiteral("community-public-cooperation-material-body"));
        bodyLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(bodyLabel);
        auto *copy = new QPushButton(appText(MessageKeys::communityPublicCooperationCopy), card);
        copy->setObjectName(QStringLiteral("community-public-cooperation-material-copy"));
        copy->setAccessibleName(appText(MessageKeys::communityPublicCooperationCopyMaterial, {{QStringLiteral("title"), title}}));
        sharedBindLineIcon(copy, QStringLiteral("copy"), [] { return SharedSchemeColors::current().primary; }, 16);
        connect(copy, &QPushButton::clicked, this, [this, body] { detachTask(this, cooperationCopy(this, _clipboard, body, appText(MessageKeys::communityPublicCooperationCopied)), publicSource()); });
        layout->addWidget(copy, 0, Qt::AlignRight);
        cards << card;
    }
    return cooperationCard(QStringLiteral("community-public-cooperation-materials"), appText(MessageKeys::communityPublicCooperationMaterialsTitle),
                           cards);
}

QWidget *CommunityPublicCooperationPage::_visualSection() {
    auto *panel = new PublicPanel([] { return SharedSchemeColors::current().primaryContainer; }, 16);
    panel->setObjectName(QStringLiteral("community-public-cooperation-visual-panel"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    const auto onPanel = [] { return SharedSchemeColors::current().onPrimaryContainer; };
    auto *name = new SharedText(_data->name, sharedTextFont(SharedTextRole::headlineMedium, 700), QColor(), 2, panel);
    name->setColorSource(onPanel);
    layout->addWidget(name);
    if (!TextRules::isBlank(_data->description)) {
        auto *description = new SharedText(_data->description, sharedTextFont(SharedTextRole::bodyMedium), QColor(), 4, panel);
        description->setObjectName(QStringLiteral("community-public-cooperation-visual-description"));
        description->setColorSource(onPanel);
        layout->addWidget(description);
    }
    auto *caption = new SharedText(appText(MessageKeys::communityPublicCooperationVisualCaption), sharedTextFont(SharedTextRole::labelMedium, 600),
                                   QColor(), 1, panel);
    caption->setColorSource(onPanel);
    layout->addWidget(caption);
    return cooperationCard(QStringLiteral("community-public-cooperation-visual"), appText(MessageKeys::communityPublicCooperationVisualTitle),
                           {panel, cooperationMuted(appText(MessageKeys::communityPublicCooperationVisualHint))});
}

QWidget *CommunityPublicCooperationPage::_joinFooter() {
    QPushButton *join = _joinButton(QStringLiteral("community-public-cooperation-join-footer"));
    join->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    join->setMinimumHeight(44);
    QLabel *hint = cooperationMuted(appText(MessageKeys::communityPublicCooperationJoinHint));
    hint->setAlignment(Qt::AlignHCenter);
    return cooperationColumn({join, hint}, 8);
}

} // namespace inkvale
