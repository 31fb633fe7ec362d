/*
 * Lets the user choose one online avatar in a sheet and returns its address. The sheet's content
 * widget loads the categories first, then builds the tab bar and fetches the selected category's
 * avatars page by page. Loading steps only change members; _rebuild() then replaces the whole body
 * from them, so the tab bar survives a page change while the cells do not. Each cell fetches its
 * own picture and paints a placeholder or nothing until it has one. A click travels from the cell
 * through picked() to the sheet frame, whose result the waiting show() hands back.
 */
#include "features/story/presentation/story_character_avatar_sheets.h"

#include "app/app_theme_tokens.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/story/data/character_avatar_repository.h"
#include "features/story/presentation/story_character_avatar.h"
#include "features/story/presentation/story_character_strings.h"
#include "features/user/domain/default_avatar_picker.h"
#include "shared/data/file_task.h"
#include "shared/data/network_image_loader.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace inkvale {

namespace {

constexpr int gridColumns = 4;
constexpr int gridSpacing = 12;
constexpr int cellInset = 10;

const AppColorScheme &pickerScheme() { return ThemeService::instance()->theme().scheme; }

// Square cells in rows of four; as tall as its rows, so it sits inside the scrolling column.
class AvatarGrid : public QWidget {
public:
    // The policy must carry the height-for-width flag as well as the override below, because a
    // parent layout asks the widget item, which reads the policy.
    explicit AvatarGrid(QWidget *parent) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // Takes the cell over as a child and asks the layout for a new height, since a fifth cell, for
    // example, opens a second row. Positions are set in resizeEvent(), not here.
    void add(QWidget *cell) {
        cell->setParent(this);
        _cells.append(cell);
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    // Rounds the row count up and adds a gap between rows but none after the last. Five cells at
    // width 400 give sides of (400 - 36) / 4 = 91 and two rows, so 2 * 91 + 12 = 194.
    int heightForWidth(int width) const override {
        if (_cells.isEmpty()) return 0;
        const int rows = (int(_cells.size()) + gridColumns - 1) / gridColumns;
        return rows * _side(width) + (rows - 1) * gridSpacing;
    }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }

protected:
    // Uses the same _side() as heightForWidth(), so the rows end where the reported height ends.
    // Cell 5 lands in row 1, column 1.
    void resizeEvent(QResizeEvent *) override {
        const int side = _side(width());
        for (int i = 0; i < _cells.size(); ++i) {
            const int row = i / gridColumns;
            const int column = i % gridColumns;
            _cells[i]->setGeometry(column * (side + gridSpacing), row * (side + gridSpacing), side, side);
        }
    }

private:
    // Integer division leaves up to three spare pixels at the right edge. The floor of 1 keeps
    // cells from getting a zero or negative size in a very narrow grid.
    static int _side(int width) { return std::max(1, (width - (gridColumns - 1) * gridSpacing) / gridColumns); }
    QList<QWidget *> _cells;
};

QLabel *centredText(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("story-avatar-picker-message"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}


} // namespace

// Starts its own download on construction. The suffix test is made on a lower-cased address, so
// "A.SVG" counts as a vector picture too; that only decides what is painted while waiting.
StoryCharacterAvatarPickerCell::StoryCharacterAvatarPickerCell(const OnlineAvatarItem &item, bool selected,
                                                               QWidget *parent)
    : QAbstractButton(parent), _item(item), _selected(selected),
      _vector(item.imageUrl.toLower().endsWith(QLatin1String(".svg"))) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    detachTask(this, _load(QPointer<StoryCharacterAvatarPickerCell>(this), item.imageUrl), QStringLiteral("platform"));
}

// Both arguments are taken by value, so the coroutine keeps its own copies after the constructor's
// item reference has gone.
UiTask<> StoryCharacterAvatarPickerCell::_load(QPointer<StoryCharacterAvatarPickerCell> self, QString address) {
    const QImage image = co_await NetworkImageLoader::shared().load(address);
    self->_loaded = image;
    // Set even when the image is null, which is how paintEvent() tells a failed load from one
    // still running.
    self->_settled = true;
    // The cell may have got its geometry before the picture came, and no further resize would
    // follow, so the scaled copy is made here. The handler ignores its event, which is why null
    // can be passed.
    if (self->width() > 0) self->resizeEvent(nullptr);
    self->update();
    emit self->settled();
}

// Prepares the picture once per size instead of on each paint. Side and corner radius are in
// device pixels: a 91 pixel cell leaves 71 after the insets, which becomes 142 with radius 28 at a
// ratio of 2.
void StoryCharacterAvatarPickerCell::resizeEvent(QResizeEvent *) {
    const int side = std::max(1, std::min(width(), height()) - 2 * cellInset);
    _picture = storyCharacterCoverSquare(_loaded, qRound(side * devicePixelRatioF()), 14 * devicePixelRatioF());
}

void StoryCharacterAvatarPickerCell::paintEvent(QPaintEvent *) {
    const AppColorScheme &scheme = pickerScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal borderWidth = _selected ? 1.6 : 1.0;
    // A pen straddles its path, so the tile is drawn in by half the border width; otherwise the
    // outer half of the stroke would be clipped at the widget's edge.
    const QRectF tile = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    QPainterPath box;
    box.addRoundedRect(tile, 18, 18);
    painter.fillPath(box, scheme.surfaceContainerLowest);
    painter.setPen(QPen(_selected ? scheme.primary : scheme.outlineVariant, borderWidth));
    painter.drawPath(box);
    if (hasFocus()) {
        painter.setPen(QPen(scheme.primary, 2, Qt::DotLine));
        painter.drawPath(box);
    }
    const QRectF inner = QRectF(rect()).adjusted(cellInset, cellInset, -cellInset, -cellInset);
    if (!_picture.isNull()) {
        // Drawn into the logical inner rectangle, which scales the device-pixel image back down
        // and keeps it sharp on dense screens.
        painter.drawImage(inner, _picture);
        return;
    }
    // A raster picture shows nothing while it loads; a vector one and every failure the icon.
    if (!_settled && !_vector) return;
    QPainterPath picture;
    picture.addRoundedRect(inner, 14, 14);
    painter.fillPath(picture, scheme.surfaceContainerHigh);
    const int iconSide = std::max(12, int(inner.width() * 0.4));
    const QIcon icon = sharedLineIcon(QStringLiteral("personOutline"), scheme.onSurfaceVariant, iconSide);
    icon.paint(&painter, QRect(QPoint(int(inner.center().x()) - iconSide / 2, int(inner.center().y()) - iconSide / 2),
                               QSize(iconSide, iconSide)));
}

// The first _rebuild() gives the column a body before the category request is started, so there is
// something to show while it runs.
StoryCharacterAvatarPickerContent::StoryCharacterAvatarPickerContent(std::shared_ptr<CharacterAvatarRepository> repository,
                                                                     std::optional<QString> currentAddress,
                                                                     std::optional<QString> gender, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _current(std::move(currentAddress)),
      _gender(std::move(gender)) {
    setObjectName(QStringLiteral("story-avatar-picker"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(16, 12, 16, 20);
    _column->setSpacing(12);
    _rebuild();
    detachTask(this, _loadCategories(), QStringLiteral("story"));
}

// Runs once, from the constructor. A missing repository and a thrown error end in the same failed
// state, and in that state or with an empty list no tab bar is made and no page is requested.
UiTask<> StoryCharacterAvatarPickerContent::_loadCategories() {
    // This copy in the coroutine frame keeps the repository alive across the wait, independently
    // of the member.
    const std::shared_ptr<CharacterAvatarRepository> repository = _repository;
    QList<OnlineAvatarCategory> categories;
    bool failed = !repository;
    if (repository) {
        try {
            categories = co_await repository->listAvatarCategories();
        } catch (...) {
            failed = true;
        }
    }
    _loadingCategories = false;
    if (failed) {
        _categoriesFailed = true;
        _rebuild();
        co_return;
    }
    _categories = categories;
    if (_categories.isEmpty()) {
        _rebuild();
        co_return;
    }
    // The tabs come first because _setupTabs() also sets _selectedCategoryId, without which
    // loadAvatarPage() returns at once.
    _setupTabs();
    _rebuild();
    loadAvatarPage(true);
}

// Prefers the category whose English title matches the gender and falls back to the first one, so
// the result is empty only when there are no categories.
std::optional<qint64> StoryCharacterAvatarPickerContent::_resolveDefaultCategoryId() const {
    if (_categories.isEmpty()) return std::nullopt;
    const std::optional<qint64> found =
        avatarCategoryIdForTitleEn(_categories, characterAvatarCategoryTitleEn(_gender));
    return found ? found : std::optional<qint64>(_categories.first().id);
}

void StoryCharacterAvatarPickerContent::_setupTabs() {
    _selectedCategoryId = _resolveDefaultCategoryId();
    _settingUpTabs = true;
    _tabs = new QTabBar(this);
    _tabs->setObjectName(QStringLiteral("story-avatar-picker-tabs"));
    _tabs->setExpanding(false);
    _tabs->setUsesScrollButtons(true);
    _tabs->setDrawBase(false);
    _tabs->setAccessibleName(StoryCharacterStrings::of(this).avatarPickerTitle());
    int start = 0;
    for (int i = 0; i < _categories.size(); ++i) {
        _tabs->addTab(_categories[i].title);
        if (_categories[i].id == _selectedCategoryId) start = i;
    }
    _tabs->setCurrentIndex(start);
    _settingUpTabs = false;
    // Connected after the start tab is set, so filling the bar does not run _onTabChanged();
    // _loadCategories() asks for the first page itself.
    connect(_tabs, &QTabBar::currentChanged, this, &StoryCharacterAvatarPickerContent::_onTabChanged);
    // Index 0 puts the bar above the body, which _rebuild() appends at the end of the column.
    _column->insertWidget(0, _tabs, 0, Qt::AlignLeft);
}

void StoryCharacterAvatarPickerContent::_onTabChanged(int index) {
    if (_settingUpTabs || index < 0 || index >= _categories.size()) return;
    const qint64 id = _categories[index].id;
    if (_selectedCategoryId == id) return;
    _selectedCategoryId = id;
    // The previous category's pictures never stay under the new tab; a request still running
    // for it is dropped when it ends, and the new category loads then.
    _items.clear();
    _total = 0;
    _pageFailed = false;
    _rebuild();
    loadAvatarPage(true);
}

// Does nothing until the categories have arrived, as the bar does not exist before then. The
// change goes through currentChanged, just like a click on a tab.
void StoryCharacterAvatarPickerContent::selectTab(int index) {
    if (_tabs) _tabs->setCurrentIndex(index);
}

// Lets one page request run at a time; calls made in the meantime are dropped, not queued.
void StoryCharacterAvatarPickerContent::loadAvatarPage(bool reset) {
    if (!_selectedCategoryId || _loadingPage) return;
    detachTask(this, _loadAvatarPage(reset), QStringLiteral("story"));
}

UiTask<> StoryCharacterAvatarPickerContent::_loadAvatarPage(bool reset) {
    if (!_selectedCategoryId || _loadingPage) co_return;
    // Remembers which category this request is for, since the selection can change during the wait
    // and is compared with it afterwards.
    const qint64 category = *_selectedCategoryId;
    // Set before the first suspension, so a second call finds it, and before _rebuild(), which
    // draws the progress ring from it.
    _loadingPage = true;
    _pageFailed = false;
    if (reset) {
        _items.clear();
        _total = 0;
    }
    // The offset is the number of avatars already held: with 30 loaded, the next request starts at
    // 30.
    const int start = reset ? 0 : int(_items.size());
    _rebuild();
    const std::shared_ptr<CharacterAvatarRepository> repository = _repository;
    OnlineAvatarPage page;
    bool failed = false;
    try {
        page = co_await repository->listAvatarsByCategory(category, start);
    } catch (...) {
        failed = true;
    }
    _loadingPage = false;
    // The answer belongs to a tab that has been left, so neither its items nor its error is
    // stored. _loadingPage is already false here, which lets the request for the new category
    // start.
    if (_selectedCategoryId != category) {
        _rebuild();
        if (_items.isEmpty()) loadAvatarPage(true);
        co_return;
    }
    if (failed) {
        // Items from earlier pages and _total stay as they were, so after a failed later page the
        // grid remains and the button for more comes back.
        _pageFailed = true;
    } else {
        _items.append(page.items);
        // The total is clamped before narrowing, as a 64-bit count above the int range would not
        // survive the conversion.
        _total = int(std::min<qint64>(page.total, std::numeric_limits<int>::max()));
    }
    _rebuild();
}

QList<StoryCharacterAvatarPickerCell *> StoryCharacterAvatarPickerContent::cells() const {
    return findChildren<StoryCharacterAvatarPickerCell *>();
}

// Picks one of three bodies from the current state: a ring while categories load, a message when
// there are none, otherwise the scrolling page. Call it after the members have been changed, as it
// reads them only once.
void StoryCharacterAvatarPickerContent::_rebuild() {
    const StoryCharacterStrings strings = StoryCharacterStrings::of(this);
    if (_body) {
        // Rebuilt from inside a click of the old body's button: it goes once the click is done.
        _column->removeWidget(_body);
        _body->hide();
        // Deletion waits for the event loop, but detaching takes effect now, so cells() finds only
        // the new body's cells.
        _body->setParent(nullptr);
        _body->deleteLater();
        _body = nullptr;
    }
    if (_loadingCategories) {
        auto *holder = new QWidget(this);
        auto *row = new QHBoxLayout(holder);
        row->addWidget(new SharedProgressRing(24, QColor(), holder), 0, Qt::AlignCenter);
        _body = holder;
    } else if (_categoriesFailed || _categories.isEmpty()) {
        _body = centredText(strings.avatarPickerEmpty(), this);
    } else {
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("story-avatar-picker-scroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *inner = new QWidget(scroll);
        auto *column = new QVBoxLayout(inner);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        // While a first page loads the grid is empty and has height 0, so only the ring below it
        // is seen instead of the empty message.
        if (!_items.isEmpty() || _loadingPage) {
            auto *grid = new AvatarGrid(inner);
            grid->setObjectName(QStringLiteral("story-avatar-picker-grid"));
            for (int i = 0; i < _items.size(); ++i) {
                const OnlineAvatarItem &item = _items[i];
                auto *cell = new StoryCharacterAvatarPickerCell(item, _current && *_current == item.imageUrl, grid);
                cell->setObjectName(QStringLiteral("story-avatar-picker-item-%1").arg(i));
                cell->setAccessibleName(QStringLiteral("%1 %2").arg(strings.avatarPickerTitle()).arg(i + 1));
                // Copied for the click handler, because item refers into _items, which is cleared
                // on a tab change.
                const QString address = item.imageUrl;
                connect(cell, &QAbstractButton::clicked, this, [this, address] { emit picked(address); });
                grid->add(cell);
            }
            column->addWidget(grid);
        } else {
            auto *message = centredText(_pageFailed ? strings.avatarFetchFailed() : strings.avatarPickerEmpty(), inner);
            message->setContentsMargins(0, 24, 0, 24);
            column->addWidget(message);
        }
        if (_loadingPage) {
            column->addWidget(new SharedProgressRing(20, QColor(), inner), 0, Qt::AlignCenter);
        } else if (_items.size() < _total) {
            // Offered only while the server's total exceeds what is held, for instance 30 of 75,
            // and never beside the ring.
            auto *more = new QPushButton(strings.avatarPickerLoadMore(), inner);
            more->setObjectName(QStringLiteral("story-avatar-picker-more"));
            more->setAccessibleName(more->text());
            more->setFlat(true);
            more->setCursor(Qt::PointingHandCursor);
            connect(more, &QPushButton::clicked, this, [this] { loadAvatarPage(); });
            column->addWidget(more, 0, Qt::AlignCenter);
        }
        // Takes up the spare height, so a short page stays at the top of the scroll area.
        column->addStretch(1);
        scroll->setWidget(inner);
        _body = scroll;
    }
    _column->addWidget(_body, 1);
    emit changed();
}

QCoro::Task<std::optional<QString>> StoryCharacterAvatarPickerSheet::show(std::shared_ptr<CharacterAvatarRepository> repository,
                                                                          QWidget *context,
                                                                          std::optional<QString> currentAddress,
                                                                          std::optional<QString> gender) {
    const StoryCharacterStrings strings = StoryCharacterStrings::of(context);
    AppSheetConfig config;
    config.title = strings.avatarPickerTitle();
    config.maxWidth = 760;
    config.showDragHandle = true;
    config.showHeader = false;
    // Minimum and maximum get the same fraction, so the sheet has no height range to move in as
    // the body changes from ring to grid.
    config.maxHeightFraction = appSheetContentHeightFraction(context);
    config.minHeightFraction = appSheetContentHeightFraction(context);
    config.contentKey = QStringLiteral("story-avatar-picker-surface");
    config.headerSpacing = 12;
    const AppSheet::Builder builder = [repository, currentAddress, gender](AppSheetFrame &frame) {
        auto *content = new StoryCharacterAvatarPickerContent(repository, currentAddress, gender);
        const QPointer<AppSheetFrame> owner(&frame);
        QObject::connect(content, &StoryCharacterAvatarPickerContent::picked, content, [owner](const QString &address) {
            // The frame is held weakly and checked for being finished, so a second click after a
            // choice does not pop it again.
            if (owner && !owner->isFinished()) owner->pop(address);
        });
        return content;
    };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, builder);
    // A sheet closed without a choice and an empty address both come back as no value, so callers
    // have one case to handle.
    if (!result || result->toString().isEmpty()) co_return std::nullopt;
    co_return result->toString();
}

} // namespace inkvale
