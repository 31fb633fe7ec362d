/*
 * Shows a menu of characters to pick from, led by those mentioned most in the counts it is given.
 * Construction puts up a spinner and starts _load, which fetches the formal profiles, merges them
 * with the mention counts through buildEntries and swaps in the grid or an empty notice. _show is
 * the one place that replaces the body, and the grid is built from _entries, so these must be
 * filled first. Picking a cell passes its profile to the callback.
 */
#include "features/story/presentation/story_character_quick_insert_menu.h"

#include "app/app_theme_tokens.h"
#include "app/platform/ui_task.h"
#include "app/theme_service.h"
#include "features/story/data/story_repository.h"
#include "features/story/presentation/character_list_items.h"
#include "features/story/presentation/novel_toolbar_menu_panel.h"
#include "features/story/presentation/story_character_strings.h"
#include "shared/presentation/shared_progress_ring.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

constexpr int menuColumns = 5;
constexpr int rowSpacing = 10;
constexpr int columnSpacing = 8;
constexpr double cellAspect = 0.7;

// Five columns of cells 0.7 as wide as they are high; as tall as its rows.
class QuickInsertGrid : public QWidget {
public:
    // Cells are placed by hand, without a QLayout, so the size policy must announce
    // height-for-width itself; otherwise a surrounding layout would not ask for the height that
    // fits its width.
    explicit QuickInsertGrid(QWidget *parent) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // Only takes the cell over; its position is set by the next resize event. Add the cells before
    // the grid is laid out.
    void add(QWidget *cell) {
        cell->setParent(this);
        _cells.append(cell);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // With no cells the formula below would count minus one gap and return -10.
        if (_cells.isEmpty()) return 0;
        // Rounds up to whole rows: 6 cells give (6 + 4) / 5 = 2. At width 360 a cell is 65.6 wide
        // and 93 high, so two rows take 2 * 93 + 10 = 196.
        const int rows = (int(_cells.size()) + menuColumns - 1) / menuColumns;
        return rows * _cellHeight(width) + (rows - 1) * rowSpacing;
    }
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }

protected:
    void resizeEvent(QResizeEvent *) override {
        const double cellWidth = _cellWidth(width());
        const int cellHeight = _cellHeight(width());
        for (int i = 0; i < _cells.size(); ++i) {
            const int column = i % menuColumns;
            const int row = i / menuColumns;
            // The offset is computed from the fractional width and truncated last, so rounding
            // does not add up across columns. At width 360 the fifth column starts at int(4 *
            // 73.6) = 294 and, 65 wide, ends at 359.
            const int left = int(column * (cellWidth + columnSpacing));
            _cells[i]->setGeometry(left, row * (cellHeight + rowSpacing), int(cellWidth), cellHeight);
        }
    }

private:
    static double _cellWidth(int width) {
        // Four gaps take 32 px before the rest is split in five. The floor of 1 keeps the width
        // positive when the grid is narrower than its gaps, as it may be before layout.
        return std::max(1.0, (width - (menuColumns - 1) * double(columnSpacing)) / menuColumns);
    }
    static int _cellHeight(int width) { return int(_cellWidth(width) / cellAspect); }
    QList<QWidget *> _cells;
};

// Stands in for a name that was counted but has no formal profile. The id is derived from the
// name, so it is unique only as long as names are, which buildEntries ensures for the profiles it
// adds.
StoryCharacterProfile virtualProfile(const QString &name, const QString &workId) {
    StoryCharacterProfile profile;
    profile.characterBlockId = QStringLiteral("virtual-") + name;
    profile.workId = workId;
    profile.characterName = name;
    profile.roleTier = StoryCharacterRoleTier::temporary;
    profile.summary = QStringLiteral("自动识别的临时角色");
    profile.sourceType = QStringLiteral("auto");
    return profile;
}

} // namespace

// Zero and negative counts give no badge text, 99 gives "99" and 100 or more gives "99+".
QString StoryCharacterQuickInsertMenu::badgeFor(qint64 count) {
    if (count < 1) return {};
    if (count >= 100) return QStringLiteral("99+");
    return QString::number(count);
}

// Example: formal Ana and Ben with counts Cy 4 and Ben 2. Cy gets a virtual profile and the order
// becomes Cy, Ben, Ana. Ana has no passed count, so her badge comes from the count stored in her
// profile for this chapter.
QList<StoryCharacterQuickInsertEntry> StoryCharacterQuickInsertMenu::buildEntries(
    const QList<StoryCharacterProfile> &formal, const StoryCharacterMentionCounts &mentionCounts, const QString &workId,
    const QString &chapterId) {
    QList<StoryCharacterProfile> profiles = formal;
    QHash<QString, qint64> counts;
    for (const auto &[name, count] : mentionCounts) {
        // The first count for a name wins; a plain insert would let a later duplicate overwrite
        // it.
        if (!counts.contains(name)) counts.insert(name, count);
    }
    // Without passed counts the formal list keeps the repository's order and gains no virtual
    // profiles.
    if (!mentionCounts.isEmpty()) {
        QSet<QString> names;
        for (const StoryCharacterProfile &profile : formal) names.insert(profile.characterName);
        for (const auto &[name, count] : mentionCounts) {
            if (count > 0 && !names.contains(name)) {
                // Adding the name at once stops a repeated count from creating a second virtual
                // profile.
                names.insert(name);
                profiles.append(virtualProfile(name, workId));
            }
        }
        // Stability matters for ties: equal counts keep the formal order, with formal profiles
        // ahead of virtual ones. Names without a passed count rank as 0, whatever their profile
        // has stored.
        std::stable_sort(profiles.begin(), profiles.end(), [&counts](const auto &a, const auto &b) {
            return counts.value(a.characterName, 0) > counts.value(b.characterName, 0);
        });
    }
    QList<StoryCharacterQuickInsertEntry> entries;
    for (const StoryCharacterProfile &profile : profiles) {
        const auto found = counts.constFind(profile.characterName);
        // Tests for presence, not for a non-zero value: a passed count of 0 hides the badge even
        // if the profile has a stored count.
        const qint64 count = found != counts.constEnd() ? *found : profile.chapterMentionCounts.value(chapterId, 0);
        entries.append({profile, badgeFor(count)});
    }
    return entries;
}

StoryCharacterQuickInsertMenu::StoryCharacterQuickInsertMenu(std::shared_ptr<StoryRepository> repository,
                                                             QString workId, QString chapterId,
                                                             std::function<void(const StoryCharacterProfile &)> onSelected,
                                                             StoryCharacterMentionCounts mentionCounts, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _workId(std::move(workId)), _chapterId(std::move(chapterId)),
      _onSelected(std::move(onSelected)), _mentionCounts(std::move(mentionCounts)) {
    setObjectName(QStringLiteral("editor-character-quick-insert"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    // The spinner goes up before the load starts, so the loading state cannot replace a result
    // that is already shown.
    _show(Shown::loading);
    detachTask(this, _load(), QStringLiteral("story"));
}

UiTask<> StoryCharacterQuickInsertMenu::_load() {
    // Copied into the coroutine frame, so the repository and the id passed to it stay alive for
    // the whole wait, independent of the members.
    const std::shared_ptr<StoryRepository> repository = _repository;
    const QString workId = _workId;
    QList<StoryCharacterProfile> formal;
    try {
        formal = co_await repository->listCharacterProfilesForScope(StoryCharacterReferenceScope::formal, workId);
    } catch (...) {
        // The spinner stays; the editor goes on.
        co_return;
    }
    _entries = buildEntries(formal, _mentionCounts, _workId, _chapterId);
    _show(_entries.isEmpty() ? Shown::empty : Shown::grid);
    // Emitted last, when entries and body are both in place. A failed load returns earlier and
    // does not emit it.
    emit loaded();
}

void StoryCharacterQuickInsertMenu::_show(Shown shown) {
    _shown = shown;
    // Null only on the first call. The old body is taken out of the layout at once because
    // deleteLater keeps it alive until the event loop runs, and it would otherwise share the
    // column with its successor.
    if (_body) {
        _column->removeWidget(_body);
        _body->deleteLater();
        _body = nullptr;
    }
    if (shown == Shown::loading) {
        auto *box = new QWidget(this);
        // Each state sets its own fixed height (136, 112 or 196), so the menu's height depends on
        // the state and not on the number of characters.
        box->setFixedHeight(136);
        auto *row = new QHBoxLayout(box);
        row->addWidget(new SharedProgressRing(24, QColor(), box), 0, Qt::AlignCenter);
        _body = box;
    } else if (shown == Shown::empty) {
        const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
        auto *label = new QLabel(StoryCharacterStrings::of(this).quickInsertEmpty());
        label->setObjectName(QStringLiteral("character-quick-insert-empty"));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, scheme.onSurfaceVariant);
        label->setPalette(palette);
        auto *panel = new NovelToolbarMenuPanel(label, QMargins(12, 10, 12, 12), false, {}, this);
        panel->setFixedHeight(112);
        _body = panel;
    } else {
        auto *grid = new QuickInsertGrid(nullptr);
        grid->setObjectName(QStringLiteral("editor-character-quick-insert-menu"));
        for (const StoryCharacterQuickInsertEntry &entry : _entries) {
            const auto select = [this](const StoryCharacterProfile &profile) {
                // Without a callback a pick does nothing.
                if (_onSelected) _onSelected(profile);
            };
            auto *cell = new CharacterMiniGridItem(entry.profile, entry.badge, select, 44);
            cell->setObjectName(QStringLiteral("character-quick-insert-name-") + entry.profile.characterName);
            grid->add(cell);
        }
        auto *panel = new NovelToolbarMenuPanel(grid, QMargins(12, 10, 12, 10), true,
                                                QStringLiteral("editor-character-quick-insert-scroll"), this);
        panel->setFixedHeight(196);
        _body = panel;
    }
    _column->addWidget(_body);
}

} // namespace inkvale
