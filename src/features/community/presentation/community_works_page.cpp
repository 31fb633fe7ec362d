/*
 * Fetches one academy's works, keeps them in _items, and rebuilds the body from that list whenever
 * something changes. _load writes _items, _loading and _error and calls _render before and after
 * the request; _render either leaves the loading or failure state to _frame or builds new cards or
 * rows. The filter chips and the view switch set a member and call _render, so they cost no
 * request. Each card or row holds a CommunityMiniCover, which fetches its own picture and paints a
 * letter until it has one. Taps end in _open, which pushes the store detail route.
 */
#include "features/community/presentation/community_works_page.h"

#include "app/app_background.h"
#include "app/navigation/app_router.h"
#include "app/shell/shell_chrome_scope.h"
#include "app/theme_service.h"
#include "features/community/presentation/community_alliance_views.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/community/presentation/community_filter_chips.h"
#include "features/community/presentation/community_list_page_frame.h"
#include "features/community/presentation/community_works_tab.h"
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

// Cards have this fixed height, and the cover takes whatever the three text lines leave of it.
constexpr int worksGridCellHeight = 224;

// Any other serial status, an empty one included, counts as ongoing. The label and filters 1 and 2
// share this test, so a work's label agrees with the filter that shows it.
bool worksCompleted(const OnlineStoreWorkItem &work) { return work.serialStatus == QLatin1String("completed"); }

QString worksStatusLabel(const OnlineStoreWorkItem &work) {
    return appText(worksCompleted(work) ? MessageKeys::communityWorksCompleted : MessageKeys::communityWorksOngoing);
}

// The unit is trimmed so that exactly one space parts it from the number, whatever spaces the
// translated message carries. 12000 readers give "1.2万", a space, then the unit.
QString worksReads(const OnlineStoreWorkItem &work) {
    return CommunityWorksPage::compactCount(work.readerCount) + QLatin1Char(' ') +
           TextRules::trim(appText(MessageKeys::communityWorksReadingUnit));
}

} // namespace

// The letter is settled before any fetch starts, so paintEvent has something to draw while the
// picture is on its way or when none comes.
CommunityMiniCover::CommunityMiniCover(const OnlineStoreWorkItem &work, QWidget *parent)
    : QWidget(parent), _picture(new SharedFillPicture(this)) {
    setObjectName(QStringLiteral("community-mini-cover"));
    // Presses pass through the cover, and the badge lying on it, to the card or row beneath, which
    // opens the work.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const QString title = TextRules::trim(work.title);
    // Takes a whole grapheme, since cutting after one QChar could split a surrogate pair.
    _letter = title.isEmpty() ? QStringLiteral("书") : TextRules::graphemePrefix(title, 1);
    const QString address = TextRules::trim(work.coverUrl.value_or(QString()));
    // Only what the loader may fetch; a local path or any other address shows the letter box.
    _fetches = !address.isEmpty() && NetworkImageLoader::acceptedUrl(address, NetworkImageLoader::shared().policy());
    if (_fetches) detachTask(this, _fetch(address), QStringLiteral("community"));
}

// The address is taken by value because the coroutine outlives the constructor's local string; a
// reference would dangle after the first suspension. A null picture ends the task without a signal
// and the letter stays.
UiTask<> CommunityMiniCover::_fetch(QString address) {
    const QImage picture = co_await NetworkImageLoader::shared().load(address);
    if (picture.isNull()) co_return;
    _picture->setImage(picture);
    emit pictureArrived();
}

void CommunityMiniCover::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    QPainterPath clip;
    // The clip is set before either branch draws, so the picture and the letter box get the same
    // rounded corners.
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    painter.setClipPath(clip);
    // Cropped to cover the box, centred; the letter until it is scaled.
    if (_picture->paint(painter, QRectF(rect()))) return;
    // Colours are read at each paint, so after a theme change a repaint is enough.
    const SharedSchemeColors colors = SharedSchemeColors::current();
    painter.fillRect(rect(), colors.primaryContainer);
    painter.setPen(colors.onPrimaryContainer);
    // The letter is 0.4 of the shorter side but at least 12: a 52 by 68 row cover gives 20.8, and
    // below a side of 30 the minimum takes over.
    painter.setFont(sharedSizedFont(std::max(12.0, std::min(width(), height()) * 0.4), 700));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, _letter);
}

// _gridView reads the member _inputs, not the moved-from parameter. That holds because the header
// declares _inputs before _gridView, and members are initialised in declaration order.
CommunityWorksPage::CommunityWorksPage(CommunityWorksPageInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)), _gridView(_inputs.initialGridView),
      _frame(this, QStringLiteral("community-works"), MessageKeys::communityWorksPageTitle) {
    setObjectName(QStringLiteral("community-works-page"));
    // No tooltip here, only the name a screen reader says.
    _viewSwitch = _frame.addViewSwitch(_gridView, false, [this](bool grid) {
        _gridView = grid;
        _render();
    });
    _viewSwitch->setObjectName(QStringLiteral("community-works-view-switch"));
    // A language or theme change during loading is skipped here, as _load renders again when it
    // ends and picks up the new texts and colours then.
    const auto redraw = [this] {
        if (!_loading) _render();
    };
    connectRetranslate(this, redraw);
    connect(ThemeService::instance(), &ThemeService::changed, this, redraw);
    _render();
    detachTask(this, _load(), QStringLiteral("community"));
}

// _loading and _error are reset before the first _render and _loading is lowered before the last,
// because _render decides from these two what to show. loadFinished comes after that last _render,
// on success and on a caught failure alike, so listeners must look at errorMessage() to tell them
// apart.
UiTask<> CommunityWorksPage::_load() {
    _loading = true;
    _error.reset();
    _render();
    try {
        // A blank academy id gives an empty page without a request.
        const SocialPagedResponse<OnlineStoreWorkItem> page =
            co_await _inputs.repository->listCommunityWorks(_inputs.communityId, pageSize);
        // Caps the list even if the repository returns more than was asked for, so the footer's
        // total stays at 60 or below.
        _items = page.items.mid(0, pageSize);
    } catch (const std::exception &error) {
        _error = communityLoadFailureText(error);
    }
    _loading = false;
    _render();
    emit loadFinished();
}

// Filter 0 keeps all, 1 the ongoing, 2 the completed and 3 the daily picks; these numbers are the
// chip positions in _render, so reordering the chips means changing the tests here. The order of
// _items is kept.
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

QString CommunityWorksPage::compactCount(qint64 count) { return CommunityWorksTab::compactCount(count); }

// A rating of 0 counts as none and is dropped together with its dot. A rating of 4.5 gives "4.5 ·
// " before the reads.
QString CommunityWorksPage::statisticsLine(const OnlineStoreWorkItem &work) {
    if (work.rating > 0) return formatOneDecimal(work.rating) + QStringLiteral(" · ") + worksReads(work);
    return worksReads(work);
}

// The total is the number of works loaded, not the number in the store: with 60 loaded and 12
// daily picks, filter 3 gives 60 and 12.
QString CommunityWorksPage::footerText() const {
    QString text = appText(MessageKeys::communityWorksFooter);
    text.replace(QStringLiteral("{total}"), QString::number(_items.size()));
    text.replace(QStringLiteral("{shown}"), QString::number(_visible().size()));
    return text;
}

// The store item's id is preferred; the work's own id stands in when that is empty. Both travel
// under the same route argument.
void CommunityWorksPage::_open(const OnlineStoreWorkItem &work) {
    const QString key = work.storeItemId.isEmpty() ? work.id : work.storeItemId;
    communityPushNamed(this, QStringLiteral("online-work-detail"), {{QStringLiteral("storeItemId"), key}});
}

QWidget *CommunityWorksPage::_gridCard(const OnlineStoreWorkItem &work, QWidget *parent) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    // The tap handler keeps its own copy, because the reference points into a list local to
    // _render that is gone by the time of a tap.
    const OnlineStoreWorkItem shown = work;
    SharedInkBox *card = communityListTile(QStringLiteral("community-works-card-") + work.identity(),
                                           work.title + QStringLiteral(", ") + worksStatusLabel(work) + QStringLiteral(", ") +
                                               statisticsLine(work),
                                           colors.surface, colors.outlineVariant, 12, [this, shown] { _open(shown); }, parent);
    card->setFixedHeight(worksGridCellHeight);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(6, 6, 6, 8);
    column->setSpacing(3);
    auto *cover = new CommunityMiniCover(work, card);
    // The ignored width hint keeps the cover from widening the card, while the expanding height
    // and the stretch of 1 below give it the spare room.
    cover->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    auto *badge = new QLabel(worksStatusLabel(work), cover);
    badge->setObjectName(QStringLiteral("community-works-status"));
    badge->setTextFormat(Qt::PlainText);
    badge->setFont(sharedTextFont(SharedTextRole::labelSmall, 600, 9));
    badge->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0, 0, 0, 140); border-radius: 4px; padding: 2px 6px; }"));
    // The badge is a child of the cover but in no layout, so it has to be sized and placed by
    // hand.
    badge->adjustSize();
    badge->move(6, 6);
    column->addWidget(cover, 1);
    column->addWidget(communityListLine(work.title, sharedTextFont(SharedTextRole::titleSmall, 700), false, card));
    column->addWidget(communityListLine(work.authorName, sharedTextFont(SharedTextRole::labelSmall), true, card));
    column->addWidget(communityListLine(statisticsLine(work), sharedTextFont(SharedTextRole::labelSmall), true, card));
    return card;
}

// Unlike the grid card, a row puts the status beside the author instead of on the cover, and shows
// the reads without the rating.
QWidget *CommunityWorksPage::_listRow(const OnlineStoreWorkItem &work, QWidget *parent) {
    const OnlineStoreWorkItem shown = work;
    SharedInkBox *row = communityListTile(QStringLiteral("community-works-row-") + work.identity(),
                                          work.title + QStringLiteral(", ") + worksStatusLabel(work) + QStringLiteral(", ") + worksReads(work),
                                          Qt::transparent, Qt::transparent, 0, [this, shown] { _open(shown); }, parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 16, 10);
    line->setSpacing(12);
    auto *cover = new CommunityMiniCover(work, row);
    cover->setFixedSize(52, 68);
    line->addWidget(cover);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(communityListLine(work.title, sharedTextFont(SharedTextRole::titleSmall, 700), false, row));
    texts->addWidget(communityListLine(work.authorName + QStringLiteral(" · ") + worksStatusLabel(work),
                               sharedTextFont(SharedTextRole::labelSmall), true, row));
    texts->addWidget(communityListLine(worksReads(work), sharedTextFont(SharedTextRole::labelSmall), true, row));
    // Takes up the height left beside the 68-high cover, so the three lines stay together at the
    // top.
    texts->addStretch(1);
    line->addLayout(texts, 1);
    return row;
}

// A true result from showState means the frame is showing the loading or failure state, and no
// list is built. Otherwise the content is made anew, which is why callers need only change a
// member first.
void CommunityWorksPage::_render() {
    if (_frame.showState(_loading, _error)) return;
    const SharedSchemeColors colors = SharedSchemeColors::current();
    const QList<OnlineStoreWorkItem> shown = _visible();
    // The builder borrows the local list by reference, so it may run only before this call
    // returns. The count comes from the same list, which keeps its indexes in range.
    const CommunityFilteredListContent list = communityFilteredListContent(
        {.name = QStringLiteral("community-works"),
         .filters = {appText(MessageKeys::communityWorksAll), appText(MessageKeys::communityWorksOngoing),
                     appText(MessageKeys::communityWorksCompleted), appText(MessageKeys::communityWorksFeatured)},
         .filter = _filter,
         .filterPrefix = QStringLiteral("community-works-page-filter-"),
         .onFilter =
             [this](int index) {
                 _filter = index;
                 _render();
             },
         .count = shown.size(),
         .emptyName = QStringLiteral("community-works-page-empty"),
         .emptyText = appText(MessageKeys::communityWorksEmpty),
         .grid = _gridView,
         .bottom = int(ShellChromeScope::bottomOverlapOf(this)) + 16,
         .build = [this, &shown](qsizetype index, QWidget *parent) {
             return _gridView ? _gridCard(shown.at(index), parent) : _listRow(shown.at(index), parent);
         }},
        _frame.body());
    QWidget *content = list.content;
    QVBoxLayout *column = list.column;
    // Added for an empty result as well, where it reports 0 shown next to the loaded total.
    auto *footer = new QLabel(footerText(), content);
    footer->setObjectName(QStringLiteral("community-works-footer"));
    footer->setTextFormat(Qt::PlainText);
    footer->setAlignment(Qt::AlignCenter);
    footer->setFont(sharedTextFont(SharedTextRole::labelSmall));
    footer->setStyleSheet(QStringLiteral("color: %1; padding: 6px;").arg(colors.onSurfaceVariant.name()));
    column->addWidget(footer);
    _frame.showContent(content);
}

} // namespace inkvale
