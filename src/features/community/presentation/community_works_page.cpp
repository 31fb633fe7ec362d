#include "features/community/presentation/community_works_page.h"

#include "app/app_background.h"
#include "app/navigation/app_router.h"
#include "app/shell/shell_chrome_scope.h"
#include "app/theme_service.h"
#include "features/community/presentation/community_alliance_views.h"
#include "features/community/presentation/community_filter_chips.h"
#include "features/online_store/data/online_store_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/data/network_image_loader.h"
#include "shared/domain/one_decimal.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/safe_detail_pop_scope.h"
#include "shared/presentation/shared_ink_box.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_view_mode_icon.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr int worksGridCellHeight = 224;

bool worksCompleted(const OnlineStoreWorkItem &work) { return work.serialStatus == QLatin1String("completed"); }

QString worksStatusLabel(const OnlineStoreWorkItem &work) {
    return appText(worksCompleted(work) ? MessageKeys::communityWorksCompleted : MessageKeys::communityWorksOngoing);
}

QString worksReads(const OnlineStoreWorkItem &work) {
    return CommunityWorksPage::compactCount(work.readerCount) + QLatin1Char(' ') +
           TextRules::trim(appText(MessageKeys::communityWorksReadingUnit));
}

SharedText *worksLine(const QString &text, const QFont &font, bool muted, QWidget *parent) {
    auto *line = new SharedText(text, font, QColor(), 1, parent);
    line->setColorSource([muted] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        return muted ? colors.onSurfaceVariant : colors.onSurface;
    });
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return line;
}

} // namespace

CommunityMiniCover::CommunityMiniCover(const OnlineStoreWorkItem &work, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("community-mini-cover"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const QString title = TextRules::trim(work.title);
    _letter = title.isEmpty() ? QStringLiteral("书") : TextRules::graphemePrefix(title, 1);
    const QString address = TextRules::trim(work.coverUrl.value_or(QString()));
    // Only what the loader may fetch; a local path or any other address shows the letter box.
    _fetches = !address.isEmpty() && NetworkImageLoader::acceptedUrl(address, NetworkImageLoader::shared().policy());
    if (_fetches) detachTask(this, _fetch(address), QStringLiteral("community"));
}

UiTask<> CommunityMiniCover::_fetch(QString address) {
    const QImage picture = co_await NetworkImageLoader::shared().load(address);
    if (picture.isNull()) co_return;
    _picture = picture;
    update();
    emit pictureArrived();
}

void CommunityMiniCover::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    painter.setClipPath(clip);
    if (!_picture.isNull()) {
        // Scaled to cover the box, centred.
        const QSize covered = _picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target((width() - covered.width()) / 2, (height() - covered.height()) / 2, covered.width(), covered.height());
        painter.drawImage(target, _picture);
        return;
    }
    const SharedSchemeColors colors = SharedSchemeColors::current();
    painter.fillRect(rect(), colors.primaryContainer);
    painter.setPen(colors.onPrimaryContainer);
    painter.setFont(sharedSizedFont(std::max(12.0, std::min(width(), height()) * 0.4), 700));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, _letter);
}

CommunityWorksPage::CommunityWorksPage(CommunityWorksPageInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)), _gridView(_inputs.initialGridView) {
    setObjectName(QStringLiteral("community-works-page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget;
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 8, 6);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("community-works-back"));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(back, QStringLiteral("back"), [] { return SharedSchemeColors::current().onSurface; }, 22);
    connect(back, &QToolButton::clicked, this, [this] { returnFromDetail(this, QStringLiteral("/community-home")); });
    barRow->addWidget(back);
    auto *title = new QLabel(bar);
    title->setObjectName(QStringLiteral("community-works-title"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(sharedTextFont(SharedTextRole::titleLarge, 700));
    barRow->addWidget(title, 1);
    // No tooltip here, only the name a screen reader says.
    _viewSwitch = new SharedViewModeButton(
        _gridView, {[](bool grid) { return appText(grid ? MessageKeys::communityPeopleListView : MessageKeys::communityPeopleGridView); }, false},
        bar);
    _viewSwitch->setObjectName(QStringLiteral("community-works-view-switch"));
    connect(_viewSwitch, &QToolButton::clicked, this, [this] {
        _gridView = !_gridView;
        _viewSwitch->setGrid(_gridView);
        _render();
    });
    barRow->addWidget(_viewSwitch);
    column->addWidget(new AppGlassAppBar(bar, this));
    connectRetranslate(this, [this, title, back] {
        title->setText(appText(MessageKeys::communityWorksPageTitle));
        back->setAccessibleName(appText(MessageKeys::commonBack));
        back->setToolTip(appText(MessageKeys::commonBack));
        if (!_loading) _render();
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
    _errorLabel->setObjectName(QStringLiteral("community-works-error"));
    _errorLabel->setTextFormat(Qt::PlainText);
    _errorLabel->setAlignment(Qt::AlignCenter);
    _errorLabel->setWordWrap(true);
    _body->addWidget(_errorLabel);
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] {
        if (!_loading) _render();
    });
    _render();
    detachTask(this, _load(), QStringLiteral("community"));
}

UiTask<> CommunityWorksPage::_load() {
    _loading = true;
    _error.reset();
    _render();
    try {
        // A blank academy id gives an empty page without a request.
        const SocialPagedResponse<OnlineStoreWorkItem> page =
            co_await _inputs.repository->listCommunityWorks(_inputs.communityId, pageSize);
        _items = page.items.mid(0, pageSize);
    } catch (const std::exception &) {
        _error = appText(MessageKeys::communityRetryTitle);
    }
    _loading = false;
    _render();
    emit loadFinished();
}

QList<OnlineStoreWorkItem> CommunityWorksPage::_visible() const {
    QList<OnlineStoreWorkItem> shown;
    for (const OnlineStoreWorkItem &work : _items) {
        if (_filter == 1 && worksCompleted(work)) continue;
        if (_filter == 2 && !worksCompleted(work)) continue;
        if (_filter == 3 && !work.isDailyPick) continue;
        shown << work;
    }
    return shown;
}

QString CommunityWorksPage::compactCount(qint64 count) {
    if (count < 10000) return QString::number(count);
    return formatOneDecimal(double(count) / 10000.0) + QStringLiteral("万");
}

QString CommunityWorksPage::statisticsLine(const OnlineStoreWorkItem &work) {
    if (work.rating > 0) return formatOneDecimal(work.rating) + QStringLiteral(" · ") + worksReads(work);
    return worksReads(work);
}

QString CommunityWorksPage::footerText() const {
    QString text = appText(MessageKeys::communityWorksFooter);
    text.replace(QStringLiteral("{total}"), QString::number(_items.size()));
    text.replace(QStringLiteral("{shown}"), QString::number(_visible().size()));
    return text;
}

void CommunityWorksPage::_open(const OnlineStoreWorkItem &work) {
    const QString key = work.storeItemId.isEmpty() ? work.id : work.storeItemId;
    communityPushNamed(this, QStringLiteral("online-work-detail"), {{QStringLiteral("storeItemId"), key}});
}

QWidget *CommunityWorksPage::_gridCard(const OnlineStoreWorkItem &work, QWidget *parent) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    auto *card = new SharedInkBox(parent);
    card->setObjectName(QStringLiteral("community-works-card-") + work.identity());
    card->setLook(colors.surface, colors.outlineVariant, 12);
    card->setTappable(true);
    card->setFocusPolicy(Qt::StrongFocus);
    card->setAccessibleName(work.title + QStringLiteral(", ") + worksStatusLabel(work) + QStringLiteral(", ") + statisticsLine(work));
    card->setFixedHeight(worksGridCellHeight);
    const OnlineStoreWorkItem shown = work;
    connect(card, &SharedInkBox::tapped, this, [this, shown] { _open(shown); });
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(6, 6, 6, 8);
    column->setSpacing(3);
    auto *cover = new CommunityMiniCover(work, card);
    cover->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    auto *badge = new QLabel(worksStatusLabel(work), cover);
    badge->setObjectName(QStringLiteral("community-works-status"));
    badge->setTextFormat(Qt::PlainText);
    badge->setFont(sharedTextFont(SharedTextRole::labelSmall, 600, 9));
    badge->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0, 0, 0, 140); border-radius: 4px; padding: 2px 6px; }"));
    badge->adjustSize();
    badge->move(6, 6);
    column->addWidget(cover, 1);
    column->addWidget(worksLine(work.title, sharedTextFont(SharedTextRole::titleSmall, 700), false, card));
    column->addWidget(worksLine(work.authorName, sharedTextFont(SharedTextRole::labelSmall), true, card));
    column->addWidget(worksLine(statisticsLine(work), sharedTextFont(SharedTextRole::labelSmall), true, card));
    return card;
}

QWidget *CommunityWorksPage::_listRow(const OnlineStoreWorkItem &work, QWidget *parent) {
    auto *row = new SharedInkBox(parent);
    row->setObjectName(QStringLiteral("community-works-row-") + work.identity());
    row->setLook(Qt::transparent, Qt::transparent, 0);
    row->setTappable(true);
    row->setFocusPolicy(Qt::StrongFocus);
    row->setAccessibleName(work.title + QStringLiteral(", ") + worksStatusLabel(work) + QStringLiteral(", ") + worksReads(work));
    const OnlineStoreWorkItem shown = work;
    connect(row, &SharedInkBox::tapped, this, [this, shown] { _open(shown); });
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 16, 10);
    line->setSpacing(12);
    auto *cover = new CommunityMiniCover(work, row);
    cover->setFixedSize(52, 68);
    line->addWidget(cover);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(worksLine(work.title, sharedTextFont(SharedTextRole::titleSmall, 700), false, row));
    texts->addWidget(worksLine(work.authorName + QStringLiteral(" · ") + worksStatusLabel(work),
                               sharedTextFont(SharedTextRole::labelSmall), true, row));
    texts->addWidget(worksLine(worksReads(work), sharedTextFont(SharedTextRole::labelSmall), true, row));
    texts->addStretch(1);
    line->addLayout(texts, 1);
    return row;
}

void CommunityWorksPage::_render() {
    if (_loading) {
        _body->setCurrentWidget(_loadingView);
        return;
    }
    if (_error) {
        _errorLabel->setText(*_error);
        _body->setCurrentWidget(_errorLabel);
        return;
    }
    if (_content) {
        _body->removeWidget(_content);
        _content->deleteLater();
    }
    const SharedSchemeColors colors = SharedSchemeColors::current();
    _content = new QWidget(_body);
    _content->setObjectName(QStringLiteral("community-works-content"));
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QStringList labels{appText(MessageKeys::communityWorksAll), appText(MessageKeys::communityWorksOngoing),
                             appText(MessageKeys::communityWorksCompleted), appText(MessageKeys::communityWorksFeatured)};
    column->addWidget(new CommunityFilterChips(labels, _filter, QStringLiteral("community-works-page-filter-"), [this](int index) {
        _filter = index;
        _render();
    }, _content));

    const QList<OnlineStoreWorkItem> shown = _visible();
    if (shown.isEmpty()) {
        auto *empty = new QLabel(appText(MessageKeys::communityWorksEmpty), _content);
        empty->setObjectName(QStringLiteral("community-works-page-empty"));
        empty->setTextFormat(Qt::PlainText);
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(QStringLiteral("color: %1;").arg(colors.onSurfaceVariant.name()));
        column->addWidget(empty, 1);
    } else {
        auto *scroll = new QScrollArea(_content);
        scroll->setObjectName(QStringLiteral("community-works-scroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *list = new QWidget;
        list->setObjectName(QStringLiteral("community-works-list"));
        const int bottom = int(ShellChromeScope::bottomOverlapOf(this)) + 16;
        if (_gridView) {
            auto *grid = new QGridLayout(list);
            grid->setContentsMargins(16, 4, 16, bottom);
            grid->setHorizontalSpacing(10);
            grid->setVerticalSpacing(10);
            for (int column = 0; column < 3; ++column) grid->setColumnStretch(column, 1);
            for (qsizetype index = 0; index < shown.size(); ++index) {
                grid->addWidget(_gridCard(shown.at(index), list), int(index / 3), int(index % 3));
            }
            grid->setRowStretch(int((shown.size() + 2) / 3), 1);
        } else {
            auto *rows = new QVBoxLayout(list);
            rows->setContentsMargins(0, 4, 0, bottom);
            rows->setSpacing(0);
            for (qsizetype index = 0; index < shown.size(); ++index) {
                if (index > 0) {
                    auto *divider = new QFrame(list);
                    divider->setFixedHeight(1);
                    divider->setStyleSheet(QStringLiteral("background: %1;").arg(colors.outlineVariant.name()));
                    rows->addWidget(divider);
                }
                rows->addWidget(_listRow(shown.at(index), list));
            }
            rows->addStretch(1);
        }
        scroll->setWidget(list);
        column->addWidget(scroll, 1);
    }
    auto *footer = new QLabel(footerText(), _content);
    footer->setObjectName(QStringLiteral("community-works-footer"));
    footer->setTextFormat(Qt::PlainText);
    footer->setAlignment(Qt::AlignCenter);
    footer->setFont(sharedTextFont(SharedTextRole::labelSmall));
    footer->setStyleSheet(QStringLiteral("color: %1; padding: 6px;").arg(colors.onSurfaceVariant.name()));
    column->addWidget(footer);
    _body->addWidget(_content);
    _body->setCurrentWidget(_content);
}

} // namespace inkvale
