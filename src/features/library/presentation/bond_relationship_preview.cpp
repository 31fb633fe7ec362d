/*
 * Shows a work's relationships as two panes: character lanes on the left and the events of the
 * selected lane on the right. The widget keeps its own copy of the lanes and events plus the id of
 * the selected lane, and each change of data or selection throws the content away and builds it
 * anew from that state. Events are tied to lanes by an id inside their JSON payload, which is
 * parsed leniently, so damaged payloads lead to missing details and not to errors. Clicking a lane
 * selects it; clicking an event opens a read-only detail sheet.
 */
#include "features/library/presentation/bond_relationship_preview.h"

#include "app/app_theme_tokens.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "features/library/presentation/library_preview_parts.h"
#include "features/library/presentation/library_widgets.h"
#include "features/library/presentation/library_theme.h"
#include "features/story/presentation/story_character_avatar.h"
#include "features/story/presentation/story_character_visuals.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

// The label under which the detached sheet task is started.
constexpr QLatin1StringView bondPreviewSource{"bond_relationship_preview"};

// A payload value as text: a string as it is, another value in its JSON form.
QString bondPreviewValueText(const Json &payload, const char *key) {
    // A missing key and a JSON null both give an empty string, so callers test for emptiness only.
    // The number 7 becomes "7" and the list ["a"] keeps its brackets and quotes.
    const auto value = payload.find(key);
    if (value == payload.end() || value->is_null()) return QString();
    if (value->is_string()) return json::toQString(value->get<std::string>());
    return json::toQString(value->dump());
}

QString bondPreviewTrimmed(const Json &payload, const char *key) { return TextRules::trim(bondPreviewValueText(payload, key)); }

// Trims before testing, so a label made of spaces also gets the localized "untitled" text and not
// a blank row.
QString bondPreviewEventTitle(const StoryGraphNode &event) {
    const QString label = TextRules::trim(event.label);
    return label.isEmpty() ? appText(QString(MessageKeys::libraryEventsUntitled)) : label;
}

QLabel *bondPreviewChip(const QString &text, QWidget *parent) {
    auto *chip = new QLabel(text, parent);
    chip->setObjectName(QStringLiteral("bond-preview-event-chip"));
    // Chips show text from the story. Without the plain format QLabel would guess, and a text such
    // as "<b>x</b>" would be rendered as markup instead of shown as typed.
    chip->setTextFormat(Qt::PlainText);
    chip->setFont(sharedTextFont(SharedTextRole::labelSmall));
    // The colours are read inside the callback and not captured, so that each run styles the chip
    // with the scheme current at that time.
    libraryFollowTheme(chip, [chip] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 4px 10px; }")
                                .arg(AppColors::css(colors.surfaceContainerHighest), AppColors::css(colors.onSurfaceVariant)));
    });
    return chip;
}

QWidget *bondPreviewSection(const QString &caption, const QString &value, QWidget *parent) {
    auto *section = new QWidget(parent);
    section->setObjectName(QStringLiteral("bond-preview-event-section"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel *title = libraryPreviewNote(caption, false);
    // The note is created without a parent, so it is given one here, before it enters the layout.
    title->setParent(section);
    column->addWidget(title);
    auto *text = new QLabel(value, section);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    // Lets the reader select and copy the text by mouse or keyboard, though the sheet offers no
    // editing.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setFont(sharedTextFont(SharedTextRole::bodyMedium));
    column->addWidget(text);
    return section;
}

} // namespace

BondRelationshipPreview::BondRelationshipPreview(QList<StoryGraphNode> lanes, QList<StoryGraphNode> events,
                                                 ProfileOf profileOf, QString emptyText, QWidget *parent)
    : QWidget(parent), _lanes(std::move(lanes)), _events(std::move(events)), _profileOf(std::move(profileOf)),
      _emptyText(std::move(emptyText)) {
    setObjectName(QStringLiteral("bond-relationship-preview-host"));
    // The layout has to exist before the first rebuild, which adds the content to it.
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _keepSelectionVisible();
    _rebuild();
}

// Replaces both lists together, since events refer to lanes by id. The selection is checked before
// the rebuild, so a lane that is still visible stays selected across a refresh.
void BondRelationshipPreview::setData(QList<StoryGraphNode> lanes, QList<StoryGraphNode> events) {
    _lanes = std::move(lanes);
    _events = std::move(events);
    _keepSelectionVisible();
    _rebuild();
}

// Keeps the selected id if it is among the visible lanes and otherwise takes the first. With "b"
// selected, new lanes b, d keep "b", while d, e select "d". With no lanes the old id is left
// alone, so that lane is selected again if it comes back in the next data.
void BondRelationshipPreview::_keepSelectionVisible() {
    const QList<StoryGraphNode> visible = _visibleLanes();
    if (visible.isEmpty()) return;
    for (const StoryGraphNode &lane : visible) {
        if (lane.id == _selectedLaneId) return;
    }
    _selectedLaneId = visible.first().id;
}

void BondRelationshipPreview::_selectLane(const QString &laneId) {
    _selectedLaneId = laneId;
    _rebuild();
}

// The first laneLimit lanes; mid() simply returns fewer when the list is shorter. Lanes past the
// limit can't be selected, and their events don't appear.
QList<StoryGraphNode> BondRelationshipPreview::_visibleLanes() const { return _lanes.mid(0, laneLimit); }

// Falls back to the first visible lane if the stored id isn't found, so no value means exactly
// that there are no lanes. The rebuild uses this to choose the empty view.
std::optional<StoryGraphNode> BondRelationshipPreview::_selectedLane() const {
    const QList<StoryGraphNode> visible = _visibleLanes();
    if (visible.isEmpty()) return std::nullopt;
    for (const StoryGraphNode &lane : visible) {
        if (lane.id == _selectedLaneId) return lane;
    }
    return visible.first();
}

// Text that isn't valid JSON, or is valid but not an object, such as "[1]", becomes an empty
// object. Callers can therefore look up keys without checking the type first.
Json BondRelationshipPreview::_payloadOf(const StoryGraphNode &node) {
    const std::optional<Json> value = json::tryParse(node.payloadJson);
    return value && value->is_object() ? *value : Json::object();
}

// Parses the payload of each event on every call. A rebuild calls it once per visible lane for the
// counts and once more for the selected lane, so 3 lanes and 10 events cost 40 parses.
QList<StoryGraphNode> BondRelationshipPreview::_eventsForLane(const StoryGraphNode &lane) const {
    QList<StoryGraphNode> events;
    for (const StoryGraphNode &event : _events) {
        const Json payload = _payloadOf(event);
        // A missing key would read as an empty string below and could then equal an empty lane id,
        // so such events are left out first.
        if (!payload.contains("characterGraphNodeId")) continue;
        if (bondPreviewValueText(payload, "characterGraphNodeId") == lane.id) events << event;
    }
    // Stable, so events with equal sortOrder keep their incoming order: x, y, z with orders 2, 1,
    // 1 come out as y, z, x. An unstable sort could shuffle equal events between rebuilds.
    std::stable_sort(events.begin(), events.end(),
                     [](const StoryGraphNode &a, const StoryGraphNode &b) { return a.sortOrder < b.sortOrder; });
    return events;
}

// Joins the non-blank parts in a fixed order. Type "rival", state " " and summary "met at school"
// give "rival · met at school". Unlike the detail sheet it skips values that aren't strings, so no
// raw JSON appears in a lane row.
QString BondRelationshipPreview::_relationshipPreview(const StoryGraphNode &lane) {
    const Json payload = _payloadOf(lane);
    QStringList parts;
    for (const char *key : {"relationshipType", "currentState", "relationshipSummary"}) {
        const auto value = payload.find(key);
        if (value == payload.end() || !value->is_string()) continue;
        const QString text = TextRules::trim(json::toQString(value->get<std::string>()));
        if (!text.isEmpty()) parts << text;
    }
    return parts.join(QStringLiteral(" · "));
}

void BondRelationshipPreview::_rebuild() {
    // The old content is hidden at once but deleted later, because a rebuild can start in the
    // click of a lane row inside it; deleting that row while its signal is still being delivered
    // would crash. Both paths below assign new content, so nothing keeps using the old one.
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    const std::optional<StoryGraphNode> selected = _selectedLane();
    if (!selected) {
        _content = libraryPreviewEmpty(_emptyText);
        _column->addWidget(_content);
        return;
    }
    QList<QWidget *> laneRows;
    // Compares with the lane actually found, not the stored id, so the highlighted row and the
    // right pane agree even when the first lane is only a fallback.
    for (const StoryGraphNode &lane : _visibleLanes()) laneRows << _buildLaneRow(lane, lane.id == selected->id);
    QScrollArea *left = libraryPreviewScroll(laneRows);

    const QList<StoryGraphNode> events = _eventsForLane(*selected);
    QList<QWidget *> eventRows;
    for (const StoryGraphNode &event : events) eventRows << _buildEventRow(event);
    QWidget *right = libraryPreviewDetailPane(
        QStringLiteral("bond-preview-events"), selected->label,
        appText(QString(MessageKeys::bondMvp_eventCount), {{QStringLiteral("count"), QString::number(events.size())}}),
        eventRows, appText(QString(MessageKeys::bondPreviewNoEvents)));
    _content = libraryPreviewSplit(QStringLiteral("bond-relationship-preview"), boxHeight, left, right, this);
    _column->addWidget(_content);
}

QWidget *BondRelationshipPreview::_buildLaneRow(const StoryGraphNode &lane, bool selected) {
    const int eventCount = int(_eventsForLane(lane).size());
    const QString preview = _relationshipPreview(lane);
    auto *row = new LibraryPreviewRow(QStringLiteral("bond-preview-lane-") + lane.id, lane.label);
    row->setAccessibleDescription(preview);
    row->setSelected(selected);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 6, 10, 6);
    line->setSpacing(8);
    auto *avatar = new StoryCharacterAvatar(_profileOf(lane), 26, QString(), 8, row);
    // The avatar and the count let mouse events through, so a click on them still reaches the row,
    // which is the button.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *name = new SharedText(lane.label, sharedTextFont(SharedTextRole::bodyMedium, selected ? 700 : 500), QColor(), 1, row);
    name->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    // The name's own width is ignored, so a long name can't widen the pane; the stretch given to
    // the text column decides how much room it gets.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addWidget(name);
    // Without a summary the second line is left out altogether, so no blank line remains under the
    // name.
    if (!preview.isEmpty()) {
        auto *second = new SharedText(preview, sharedTextFont(SharedTextRole::labelSmall), QColor(), 1, row);
        second->setObjectName(QStringLiteral("bond-preview-lane-summary"));
        second->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
        second->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        texts->addWidget(second);
    }
    line->addLayout(texts, 1);
    auto *count = new QLabel(QString::number(eventCount), row);
    count->setObjectName(QStringLiteral("bond-preview-lane-count"));
    count->setFont(sharedTextFont(SharedTextRole::labelSmall));
    count->setAttribute(Qt::WA_TransparentForMouseEvents);
    libraryFollowTheme(count, [count] {
        count->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(SharedSchemeColors::current().onSurfaceVariant)));
    });
    line->addWidget(count);
    // The id is copied because the lane belongs to a temporary list that is gone by the time the
    // row is clicked.
    const QString laneId = lane.id;
    connect(row, &QAbstractButton::clicked, this, [this, laneId] { _selectLane(laneId); });
    return row;
}

QWidget *BondRelationshipPreview::_buildEventRow(const StoryGraphNode &event) {
    const QString title = bondPreviewEventTitle(event);
    // An event without a description passes its title twice, so the row is never given an empty
    // text.
    const QString description = bondPreviewTrimmed(_payloadOf(event), "description");
    auto *row = new LibraryPreviewDotRow(QStringLiteral("bond-preview-event-") + event.id, title,
                                         description.isEmpty() ? title : description);
    connect(row, &QAbstractButton::clicked, this,
            [this, event] { detachTask(_openEventDetailSheet(event), bondPreviewSource); });
    return row;
}

// The event is taken by value since a coroutine can outlive its caller's variables across the
// await; a reference could dangle. All texts are read before the sheet opens.
QCoro::Task<> BondRelationshipPreview::_openEventDetailSheet(StoryGraphNode event) {
    const Json payload = _payloadOf(event);
    const QString title = bondPreviewEventTitle(event);
    const QString rhythmPoint = bondPreviewTrimmed(payload, "rhythmPoint");
    const QString chapter = bondPreviewTrimmed(payload, "rhythmChapterLabel");
    const bool ai = storyRecordIsAi(payload);
    const QString description = bondPreviewTrimmed(payload, "description");
    const QString location = bondPreviewTrimmed(payload, "location");
    const QString change = bondPreviewTrimmed(payload, "relationshipChange");
    // Captures copies of the prepared texts and nothing of this widget, so building the sheet's
    // content doesn't depend on the preview's current data.
    AppSheet::Builder builder = [=](AppSheetFrame &) -> QWidget * {
        const LibrarySheetScrollBody sheet = libraryScrollingSheetBody(QStringLiteral("bond-preview-event-detail"), 12);
        QWidget *box = sheet.box;
        QWidget *inner = sheet.inner;
        QVBoxLayout *column = sheet.column;
        auto *heading = new QLabel(title, inner);
        heading->setObjectName(QStringLiteral("bond-preview-event-title"));
        heading->setTextFormat(Qt::PlainText);
        heading->setWordWrap(true);
        heading->setFont(sharedTextFont(SharedTextRole::titleLarge, 700));
        column->addWidget(heading);
        QStringList chips;
        if (!rhythmPoint.isEmpty()) chips << rhythmPoint;
        if (!chapter.isEmpty()) {
            chips << appText(QString(MessageKeys::bondMvp_linkedChapter), {{QStringLiteral("label"), chapter}});
        }
        if (ai) chips << appText(QString(MessageKeys::bondMvp_originAi));
        // The row is added only if there is a chip, so an event without any leaves no gap under
        // the title. The order is fixed: rhythm point, linked chapter, AI origin.
        if (!chips.isEmpty()) {
            auto *chipRow = new QHBoxLayout;
            chipRow->setSpacing(8);
            for (const QString &chip : chips) chipRow->addWidget(bondPreviewChip(chip, inner));
            chipRow->addStretch(1);
            column->addLayout(chipRow);
        }
        if (!description.isEmpty()) {
            column->addWidget(
                bondPreviewSection(appText(QString(MessageKeys::bondInspectorLabelDescription)), description, inner));
        }
        if (!location.isEmpty()) {
            column->addWidget(bondPreviewSection(appText(QString(MessageKeys::bondInspectorLabelLocation)), location, inner));
        }
        if (!change.isEmpty()) {
            column->addWidget(bondPreviewSection(appText(QString(MessageKeys::bondMvp_relationshipChange)), change, inner));
        }
        // Only the three sections count here. An event that has just a rhythm point shows its chip
        // and the "empty" note together.
        if (description.isEmpty() && location.isEmpty() && change.isEmpty()) {
            QLabel *empty = libraryPreviewNote(appText(QString(MessageKeys::bondPreviewEventDetailEmpty)), false);
            empty->setObjectName(QStringLiteral("bond-preview-event-empty"));
            column->addWidget(empty);
        }
        // Takes up the spare height, so short content stays at the top of the sheet.
        column->addStretch(1);
        return box;
    };
    co_await AppSheet::showContent(this, std::move(builder), QStringLiteral("bond-preview-event-sheet"));
}

} // namespace inkvale
