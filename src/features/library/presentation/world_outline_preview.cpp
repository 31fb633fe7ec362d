/*
 * Shows world rules in two panes: the categories with their counts on the left, the rules of the
 * selected category on the right. The node list and the selected category are the whole state; a
 * change to either goes through _rebuild, which groups the rules again and replaces the content
 * widget. Clicking a category changes the selection, while clicking a rule opens a sheet with its
 * full text and leaves the panes alone.
 */
#include "features/library/presentation/world_outline_preview.h"

#include "app/app_theme_tokens.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "features/library/presentation/library_preview_parts.h"
#include "features/library/presentation/library_widgets.h"
#include "features/library/presentation/library_theme.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

constexpr QLatin1StringView worldPreviewSource{"world_outline_preview"};

struct WorldPreviewCategoryRow {
    WorldEntryCategory category;
    const char *icon;
    QLatin1StringView key;
};

// The order here is the order of the rows in the left pane. The table also supplies the icon and
// the label key, so a category missing from it would have no row and would borrow the first one's
// label.
const WorldPreviewCategoryRow worldPreviewCategories[] = {
    {WorldEntryCategory::rule, "rule", MessageKeys::workWorldCategoryRule},
    {WorldEntryCategory::region, "map", MessageKeys::workWorldCategoryRegion},
    {WorldEntryCategory::item, "inventory", MessageKeys::workWorldCategoryItem},
    {WorldEntryCategory::technique, "autoAwesome", MessageKeys::workWorldCategoryTechnique},
    {WorldEntryCategory::growth, "trendingUp", MessageKeys::workWorldCategoryGrowth},
    {WorldEntryCategory::faction, "people", MessageKeys::workWorldCategoryFaction},
};

const WorldPreviewCategoryRow &worldPreviewRowOf(WorldEntryCategory category) {
    for (const WorldPreviewCategoryRow &row : worldPreviewCategories) {
        if (row.category == category) return row;
    }
    // Falling back to the first row keeps the returned reference valid for any value.
    return worldPreviewCategories[0];
}

QString worldPreviewEmptyDetail() { return appText(QString(MessageKeys::workWorldRuleDetailEmpty)); }

QString worldPreviewValueText(const Json &value) {
    // A string is taken as it is, because dump would put quotes around it. Other values are shown
    // as JSON text: the number 12 gives "12" and a list gives "[1,2]".
    if (value.is_string()) return json::toQString(value.get<std::string>());
    return json::toQString(value.dump());
}

} // namespace

WorldOutlinePreview::WorldOutlinePreview(QList<StoryGraphNode> nodes, QString emptyLabel, QWidget *parent)
    : QWidget(parent), _nodes(std::move(nodes)), _emptyLabel(std::move(emptyLabel)) {
    setObjectName(QStringLiteral("world-outline-preview-host"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    // Needs _column, which _rebuild adds the content to.
    _rebuild();
}

void WorldOutlinePreview::setNodes(QList<StoryGraphNode> nodes) {
    // The selected category is kept, so new nodes appear under the category the reader was looking
    // at, even if it is now empty.
    _nodes = std::move(nodes);
    _rebuild();
}

void WorldOutlinePreview::_selectCategory(WorldEntryCategory category) {
    _selectedCategory = category;
    _rebuild();
}

QList<StoryGraphNode> WorldOutlinePreview::_sortedRules() const {
    QList<StoryGraphNode> rules;
    for (const StoryGraphNode &node : _nodes) {
        // Other node types are dropped here, before counting, so they affect neither the counts
        // nor the test for an empty preview.
        if (node.nodeType == QLatin1String("world_rule")) rules << node;
    }
    // The sort is stable: rules with equal sortOrder keep their order from _nodes instead of
    // changing places between rebuilds. Orders 2, 1, 1 come out as the second, the third, then the
    // first.
    std::stable_sort(rules.begin(), rules.end(),
                     [](const StoryGraphNode &a, const StoryGraphNode &b) { return a.sortOrder < b.sortOrder; });
    return rules;
}

Json WorldOutlinePreview::_payloadOf(const StoryGraphNode &node) {
    const std::optional<Json> value = json::tryParse(node.payloadJson);
    // Text that does not parse, or parses to something other than an object, becomes an empty
    // object. Callers can then use find without checking the payload first.
    return value && value->is_object() ? *value : Json::object();
}

WorldEntryCategory WorldOutlinePreview::_categoryOf(const StoryGraphNode &node) {
    const Json payload = _payloadOf(node);
    const auto category = payload.find("category");
    // A missing category is passed on as null, so fromPayload alone decides which category such a
    // rule belongs to.
    return WorldEntryCategory::fromPayload(category == payload.end() ? Json(nullptr) : *category);
}

QString WorldOutlinePreview::_ruleContent(const StoryGraphNode &node) {
    const Json payload = _payloadOf(node);
    // "content" is tried before "summary", and a missing or null value moves on to the next. An
    // empty string does not: {"content": "", "summary": "x"} gives an empty text, which the
    // callers replace with the empty detail message.
    for (const char *key : {"content", "summary"}) {
        const auto value = payload.find(key);
        if (value != payload.end() && !value->is_null()) return TextRules::trim(worldPreviewValueText(*value));
    }
    return QString();
}

QString WorldOutlinePreview::_categoryLabel(WorldEntryCategory category) {
    const WorldPreviewCategoryRow &row = worldPreviewRowOf(category);
    return appText(QString(row.key));
}

void WorldOutlinePreview::_rebuild() {
    // The rebuild can be running inside the clicked signal of a category row that belongs to the
    // old content. Deleting it directly would destroy the sender during its own signal, so
    // deletion waits for the event loop. Hiding it first keeps old and new content from sharing
    // the layout until then.
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    const QList<StoryGraphNode> rules = _sortedRules();
    // Without any rule the panes are left out altogether; a category that is merely empty is
    // handled by the right pane's own message.
    if (rules.isEmpty()) {
        _content = libraryPreviewEmpty(_emptyLabel);
        _column->addWidget(_content);
        return;
    }
    QHash<int, QList<StoryGraphNode>> groups;
    // The rules are already sorted and are appended in turn, so each group keeps that order.
    for (const StoryGraphNode &rule : rules) groups[int(_categoryOf(rule))] << rule;

    QList<QWidget *> categoryRows;
    for (const WorldPreviewCategoryRow &row : worldPreviewCategories) {
        // Asking for a group that does not exist gives an empty list, so a category without rules
        // still gets its row, with a count of 0.
        categoryRows << _buildCategoryRow(row.category, int(groups.value(int(row.category)).size()));
    }
    QScrollArea *left = libraryPreviewScroll(categoryRows);

    const QList<StoryGraphNode> selected = groups.value(int(_selectedCategory));
    QList<QWidget *> ruleRows;
    for (const StoryGraphNode &rule : selected) ruleRows << _buildRuleRow(rule);
    QWidget *right = libraryPreviewDetailPane(
        QStringLiteral("world-preview-rules"), _categoryLabel(_selectedCategory),
        appText(QString(MessageKeys::workWorldRulesCount), {{QStringLiteral("count"), QString::number(selected.size())}}),
        ruleRows, appText(QString(MessageKeys::workWorldNoCategoryRules)));
    _content = libraryPreviewSplit(QStringLiteral("world-outline-preview"), boxHeight, left, right, this);
    _column->addWidget(_content);
}

QWidget *WorldOutlinePreview::_buildCategoryRow(WorldEntryCategory category, int count) {
    // Can be captured by value in the color callback below, because a new selection builds new
    // rows instead of updating these.
    const bool selected = category == _selectedCategory;
    const QString label = _categoryLabel(category);
    // The spoken label joins name and count, for example "Region 4", as the two are separate
    // labels on screen.
    auto *row = new LibraryPreviewRow(QStringLiteral("world-preview-category-") + category.name(),
                                      label + QStringLiteral(" ") + QString::number(count));
    row->setSelected(selected);
    row->setFixedHeight(rowHeight - 6);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(10, 0, 10, 0);
    line->setSpacing(8);
    auto *icon = new QLabel(row);
    // Lets clicks on the icon fall through to the row, which is the button. The count label below
    // needs the same.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QString iconName = QLatin1String(worldPreviewRowOf(category).icon);
    // The color is given as a function, so it can be worked out again from the current scheme
    // instead of being fixed at creation.
    sharedBindLineIcon(icon, iconName, [selected] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        return selected ? colors.primary : colors.onSurfaceVariant;
    }, 16);
    line->addWidget(icon);
    auto *name = new SharedText(label, sharedTextFont(SharedTextRole::bodyMedium, selected ? 700 : 500), QColor(), 1, row);
    name->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    // Ignoring the width hint lets a long name give way to the space left between icon and count,
    // where it would otherwise push the row wider.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    line->addWidget(name, 1);
    auto *number = new QLabel(QString::number(count), row);
    number->setObjectName(QStringLiteral("world-preview-category-count"));
    number->setFont(sharedTextFont(SharedTextRole::labelSmall));
    number->setAttribute(Qt::WA_TransparentForMouseEvents);
    libraryFollowTheme(number, [number] {
        number->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(SharedSchemeColors::current().onSurfaceVariant)));
    });
    line->addWidget(number);
    connect(row, &QAbstractButton::clicked, this, [this, category] { _selectCategory(category); });
    return row;
}

QWidget *WorldOutlinePreview::_buildRuleRow(const StoryGraphNode &node) {
    const QString content = _ruleContent(node);
    auto *row = new LibraryPreviewDotRow(QStringLiteral("world-preview-rule-") + node.id, node.label,
                                         content.isEmpty() ? worldPreviewEmptyDetail() : content);
    // The lambda holds a copy of the node, so the click does not depend on _nodes, which setNodes
    // may have replaced. The task is detached because a signal handler cannot await it.
    connect(row, &QAbstractButton::clicked, this, [this, node] { detachTask(_openRuleDetailSheet(node), worldPreviewSource); });
    return row;
}

// The node is taken by value on purpose: a coroutine keeps its parameters in its frame, and a
// reference could dangle while the sheet is open.
QCoro::Task<> WorldOutlinePreview::_openRuleDetailSheet(StoryGraphNode node) {
    // Text and category are worked out before the builder is made, so the builder captures plain
    // copies and does not touch this widget.
    const QString content = _ruleContent(node);
    const QString category = _categoryLabel(_categoryOf(node));
    AppSheet::Builder builder = [node, content, category](AppSheetFrame &) -> QWidget * {
        const LibrarySheetScrollBody sheet = libraryScrollingSheetBody(QStringLiteral("world-preview-rule-sheet"), 0);
        QWidget *box = sheet.box;
        QWidget *inner = sheet.inner;
        QVBoxLayout *column = sheet.column;
        auto *title = new QLabel(node.label, inner);
        title->setObjectName(QStringLiteral("world-preview-rule-title"));
        // Rule names and texts are data, so anything in them that looks like markup is shown
        // literally. The chip and the body are set the same way.
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        title->setFont(sharedTextFont(SharedTextRole::titleLarge, 700));
        column->addWidget(title);
        column->addSpacing(10);
        auto *chip = new QLabel(category, inner);
        chip->setObjectName(QStringLiteral("world-preview-rule-category"));
        chip->setTextFormat(Qt::PlainText);
        chip->setFont(sharedTextFont(SharedTextRole::labelSmall));
        libraryFollowTheme(chip, [chip] {
            const SharedSchemeColors colors = SharedSchemeColors::current();
            chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 4px 10px; }")
                                    .arg(AppColors::css(colors.surfaceContainerHighest), AppColors::css(colors.onSurfaceVariant)));
        });
        // Left alignment keeps the chip as wide as its text; without it the column would stretch
        // the background across the sheet.
        column->addWidget(chip, 0, Qt::AlignLeft);
        column->addSpacing(16);
        auto *body = new QLabel(content.isEmpty() ? worldPreviewEmptyDetail() : content, inner);
        body->setObjectName(QStringLiteral("world-preview-rule-content"));
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        body->setFont(sharedTextFont(SharedTextRole::bodyMedium, std::nullopt, 16));
        column->addWidget(body);
        // Takes up spare height, so a short text stays at the top and the labels are not spread
        // out.
        column->addStretch(1);
        return box;
    };
    co_await AppSheet::showContent(this, std::move(builder), QStringLiteral("world-preview-sheet-surface"), 0.6);
}

} // namespace inkvale
