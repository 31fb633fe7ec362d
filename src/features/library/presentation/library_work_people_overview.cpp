/*
 * Builds the people part of the work's design section: the character library with its two leading
 * tiers, and below it the relationship preview of the first bond graph. _buildPeopleOverview
 * clears the state, draws once without data and starts _loadPeople, which fills _profiles and then
 * _bondBundle and redraws after each. _showPeople rebuilds the whole column from these members on
 * every call, so the drawing follows from the state alone. A generation number makes loads of an
 * earlier build stop before they touch that state.
 */
#include "features/library/presentation/library_work_overview.h"

#include "app/app_theme_tokens.h"
#include "app/platform/app_tasks.h"
#include "features/library/presentation/bond_relationship_preview.h"
#include "features/library/presentation/library_theme.h"
#include "features/library/presentation/library_widgets.h"
#include "features/story/data/story_repository.h"
#include "features/story/presentation/character_list_items.h"
#include "features/story/presentation/story_character_preview_sheet.h"
#include "features/story/presentation/story_character_strings.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr QLatin1StringView peopleSource{"library_work_overview"};

// Missing keys and values that are no strings give an empty text, so callers test for emptiness
// alone. A stored " friend " gives "friend", the number 5 gives nothing.
QString peopleJsonText(const Json &payload, const char *key) {
    const auto value = payload.find(key);
    if (value == payload.end() || !value->is_string()) return QString();
    return TextRules::trim(json::toQString(value->get<std::string>()));
}

// A payload that cannot be parsed, or is valid JSON but no object, becomes an empty object.
// Callers can then look up keys without checking first.
Json peoplePayload(const StoryGraphNode &node) {
    const std::optional<Json> value = json::tryParse(node.payloadJson);
    return value && value->is_object() ? *value : Json::object();
}

// A payload value as text: a string as it is, another value in its JSON form.
QString peopleValueText(const Json &payload, const char *key) {
    // The number 12 gives "12" and true gives "true", while null and a missing key give an empty
    // text. Unlike peopleJsonText this keeps numbers and does not trim, which lets an id stored as
    // a number still match its text form.
    const auto value = payload.find(key);
    if (value == payload.end() || value->is_null()) return QString();
    if (value->is_string()) return json::toQString(value->get<std::string>());
    return json::toQString(value->dump());
}

QString overviewEventCount(int count) {
    return appText(QString(MessageKeys::workOverviewEventCount), {{QStringLiteral("count"), QString::number(count)}});
}

} // namespace

// The caller takes the returned widget and puts it into a layout. The action may be empty: the
// button is there all the same and its click does nothing. Object names grow from the key, so
// "work-people-library" also yields "work-people-library-meta" and "work-people-library-more".
QWidget *LibraryWorkDesignSection::_heading(const QString &title, const QString &key, std::function<void()> action,
                                            const QString &meta) {
    auto *heading = new QWidget;
    heading->setObjectName(key);
    auto *row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *name = new QLabel(title, heading);
    name->setTextFormat(Qt::PlainText);
    name->setFont(sharedTextFont(SharedTextRole::titleMedium, 600));
    // The title takes all spare width, which pushes the count and the button to the far end.
    row->addWidget(name, 1);
    if (!meta.isEmpty()) {
        auto *count = new QLabel(meta, heading);
        count->setObjectName(key + QStringLiteral("-meta"));
        count->setTextFormat(Qt::PlainText);
        count->setFont(sharedTextFont(SharedTextRole::bodySmall));
        libraryFollowTheme(count, [count] {
            count->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(SharedSchemeColors::current().onSurfaceVariant)));
        });
        row->addWidget(count);
    }
    const QString more = appText(QString(MessageKeys::commonMore));
    auto *button = new QPushButton(more, heading);
    button->setObjectName(key + QStringLiteral("-more"));
    // The visible word is the same under every heading, so the accessible name adds the title to
    // tell the buttons apart.
    button->setAccessibleName(appText(MessageKeys::commonMoreAbout, {{QStringLiteral("title"), title}}));
    button->setProperty("appButton", QStringLiteral("text"));
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, [action] {
        if (action) action();
    });
    row->addWidget(button);
    return heading;
}

QWidget *LibraryWorkDesignSection::_buildPeopleOverview() {
    auto *overview = new QWidget;
    overview->setObjectName(QStringLiteral("work-people-overview"));
    // _showPeople casts the layout of this widget to QVBoxLayout without a check, so it has to
    // stay one.
    auto *column = new QVBoxLayout(overview);
    column->setContentsMargins(0, 0, 0, 0);
    _peopleBody = overview;
    // The state of an earlier build is dropped here, so the first drawing cannot show another
    // build's profiles or a preview that belonged to the old body.
    _bondPreview = nullptr;
    _profiles.reset();
    _bondBundle.reset();
    const std::optional<StoryGraph> bond = _firstGraph(QStringLiteral("bond"));
    _bondGraphId = bond ? std::optional<QString>(bond->id) : std::nullopt;
    // Draws at once with empty data, so the returned widget has its headings and entries before
    // any read is done.
    _showPeople();
    // The number is raised first and then passed on: a second build makes it 2, and a load still
    // running with 1 stops at its next check.
    detachTask(this, _loadPeople(++_peopleGeneration, _bondGraphId), peopleSource);
    return overview;
}

// Works in two stages, so the profiles appear without waiting for the graph. The graph id is a
// parameter and not read from the member later, which ties the load to the build that started it.
UiTask<> LibraryWorkDesignSection::_loadPeople(quint64 generation, std::optional<QString> bondGraphId) {
    const std::shared_ptr<StoryRepository> story = _story;
    const QString workId = _inputs.workId;
    // A failed read leaves the overview as if there were nothing; the log keeps the reason.
    // (Nothing with a destructor is declared inside a try block that awaits.)
    std::optional<QList<StoryCharacterProfile>> profiles;
    try {
        profiles = co_await story->listCharacterProfiles(workId);
    } catch (...) {
        reportDetachedFailure(std::current_exception(), peopleSource);
    }
    // Checked after each await and before a member is written; without it a slow old load could
    // overwrite the data of a newer build.
    if (generation != _peopleGeneration) co_return;
    // A failed profile read skips this redraw but does not end the load: the bond graph is still
    // fetched.
    if (profiles) {
        _profiles = std::move(profiles);
        _showPeople();
    }
    if (!bondGraphId) co_return;
    std::optional<StoryGraphBundle> bundle;
    try {
        bundle = co_await story->getGraphBundle(*bondGraphId);
    } catch (...) {
        reportDetachedFailure(std::current_exception(), peopleSource);
    }
    // Without a bundle the last drawing stands, which shows the relationship part as empty.
    if (generation != _peopleGeneration || !bundle) co_return;
    _bondBundle = std::move(bundle);
    _showPeople();
}

void LibraryWorkDesignSection::_showPeople() {
    if (!_peopleBody) return;
    auto *column = static_cast<QVBoxLayout *>(_peopleBody->layout());
    // takeAt gives up the layout item but not the widget in it, so both are disposed of here.
    // Widgets are hidden at once and deleted later, since the redraw may come while one of them
    // still handles an event. Spacings have no widget, and just the item is deleted.
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    // The preview was among the widgets just removed, so the pointer must not outlive them.
    _bondPreview = nullptr;
    const StoryCharacterLibraryStrings strings = StoryCharacterLibraryStrings::of(this);
    const QList<StoryCharacterProfile> profiles = _profiles.value_or(QList<StoryCharacterProfile>());
    // Copied, so that the click handler below holds the callback itself and does not reach back
    // into _inputs.
    const auto library = _inputs.onOpenCharacterLibrary;
    column->addWidget(_heading(strings.libraryTitle(), QStringLiteral("work-people-library"), library,
                               profiles.isEmpty() ? QString() : QString::number(profiles.size())));
    column->addSpacing(12);

    // Other tiers get no card and are part of the heading's count alone: two leads, one secondary
    // lead and seven others give a count of 10 and cards for 2 and 1.
    QList<StoryCharacterProfile> leads;
    QList<StoryCharacterProfile> secondaries;
    for (const StoryCharacterProfile &profile : profiles) {
        if (profile.roleTier == StoryCharacterRoleTier::lead) leads << profile;
        if (profile.roleTier == StoryCharacterRoleTier::secondaryLead) secondaries << profile;
    }
    const QPointer<LibraryWorkDesignSection> self(this);
    // Capturing by reference is fine here, as the lambda is used within this call alone. The
    // handler inside it lives on with the grid and therefore captures just the guarded pointer, by
    // value.
    const auto tierCard = [&](const QString &key, const QString &label, const QList<StoryCharacterProfile> &tier) {
        // The grid shows the first four, the badge counts the whole tier: seven leads give four
        // tiles and a count of 7. A shorter tier is shown in full.
        auto *grid = new CharacterGridList(tier.mid(0, 4), [self](const StoryCharacterProfile &profile) {
            if (self) detachTask(showStoryCharacterPreviewSheet(self, profile, false), peopleSource);
        }, {}, {}, 52, 84, 8);
        grid->setObjectName(key + QStringLiteral("-grid"));
        auto *badge = new LibraryWorkBadge(StoryCharacterLibraryStrings::sectionCount(label, int(tier.size())));
        badge->setObjectName(key + QStringLiteral("-count"));
        auto *card = new SharedFeatureSectionCard(label, badge, {grid});
        card->setObjectName(key);
        return card;
    };
    // The entry row in the other branch also appears when there are profiles but none in these two
    // tiers.
    if (!leads.isEmpty() || !secondaries.isEmpty()) {
        auto *tiers = new QWidget;
        auto *tierColumn = new QVBoxLayout(tiers);
        tierColumn->setContentsMargins(0, 0, 0, 0);
        tierColumn->setSpacing(16);
        if (!leads.isEmpty()) tierColumn->addWidget(tierCard(QStringLiteral("work-people-tier-lead"), strings.sectionLead(), leads));
        if (!secondaries.isEmpty()) {
            tierColumn->addWidget(tierCard(QStringLiteral("work-people-tier-secondary"), strings.sectionSecondary(), secondaries));
        }
        column->addWidget(tiers);
    } else {
        auto *entry = new LibraryOverviewEntryRow(QStringLiteral("work-people-library-entry"), QStringLiteral("people"),
                                                  appText(QString(MessageKeys::libraryCharacterManageEntry)),
                                                  strings.entryDescription(), true);
        connect(entry, &QAbstractButton::clicked, this, [library] {
            if (library) library();
        });
        column->addWidget(entry);
    }
    column->addSpacing(24);

    const auto open = _inputs.onOpenOrCreateGraph;
    const QString relationship = appText(QString(MessageKeys::creativeRelationship));
    if (!_bondGraphId) {
        // Heading and row share this callback. The empty id asks for the work's graph to be found
        // or made.
        const auto create = [open] {
            if (open) open(StoryDesignGraphKind::bond, std::nullopt);
        };
        column->addWidget(_heading(relationship, QStringLiteral("work-people-relationship"), create));
        column->addSpacing(12);
        auto *entry = new LibraryOverviewEntryRow(QStringLiteral("design-graph-entry-bond"),
                                                  storyDesignGraphDescriptorFor(StoryDesignGraphKind::bond).icon,
                                                  appText(QString(MessageKeys::libraryRelationshipManageEntry)),
                                                  appText(QStringLiteral("bondMvp.relationshipIntro")), !_inputs.isModelEssay);
        connect(entry, &QAbstractButton::clicked, this, create);
        column->addWidget(entry);
    } else {
        QList<StoryGraphNode> events;
        QList<StoryGraphNode> characters;
        // Until the bundle has arrived both lists stay empty, so the heading says 0 events and the
        // empty text is shown; the redraw after the load replaces them.
        if (_bondBundle) {
            QSet<QString> laneIds;
            // A pass of its own, because a character may come before its events in the node list;
            // the second pass needs the full set of lanes.
            for (const StoryGraphNode &node : _bondBundle->nodes) {
                if (node.nodeType != QLatin1String("bond_event")) continue;
                events << node;
                const Json payload = peoplePayload(node);
                if (payload.contains("characterGraphNodeId")) laneIds.insert(peopleValueText(payload, "characterGraphNodeId"));
            }
            for (const StoryGraphNode &node : _bondBundle->nodes) {
                if (node.nodeType != QLatin1String("bond_character")) continue;
                // A character counts when it has a relationship type or when an event points at
                // it. Node "c2" without a type is kept if some event carries characterGraphNodeId
                // "c2", and left out otherwise.
                if (!peopleJsonText(peoplePayload(node), "relationshipType").isEmpty() || laneIds.contains(node.id)) {
                    characters << node;
                }
            }
            // A stable sort keeps characters with the same sortOrder in the order of the bundle,
            // so they do not change places between redraws.
            std::stable_sort(characters.begin(), characters.end(),
                             [](const StoryGraphNode &a, const StoryGraphNode &b) { return a.sortOrder < b.sortOrder; });
        }
        const std::optional<QString> graphId = _bondGraphId;
        const QString meta = overviewEventCount(int(events.size()));
        column->addWidget(_heading(relationship, QStringLiteral("work-people-relationship"),
                                   [open, graphId] {
                                       if (open) open(StoryDesignGraphKind::bond, graphId);
                                   },
                                   meta));
        column->addSpacing(12);
        const QString emptyText = appText(QStringLiteral("bondMvp.emptyRelationship"));
        // Events alone do not bring up the preview: with three events and no fitting character the
        // heading says 3 and the empty text stands below.
        if (characters.isEmpty()) {
            auto *empty = new QLabel(emptyText);
            empty->setObjectName(QStringLiteral("work-people-relationship-empty"));
            empty->setTextFormat(Qt::PlainText);
            empty->setWordWrap(true);
            column->addWidget(empty);
        } else {
            const QList<StoryCharacterProfile> known = profiles;
            const QString workId = _inputs.workId;
            // The callback owns copies of the profiles and the work id and calls a function that
            // needs no section, so it can be used for as long as the preview lives.
            _bondPreview = new BondRelationshipPreview(characters, events, [known, workId](const StoryGraphNode &node) {
                return _bondNodeProfile(node, known, workId);
            }, emptyText);
            column->addWidget(_bondPreview);
        }
    }
    // Sent after each redraw, as the content may have changed its height.
    emit contentChanged();
}

// Gives the stored profile that shares the node's block id, or else one put together from the
// node, so the preview has something to show even for a character missing from the library or
// before the profiles were read.
StoryCharacterProfile LibraryWorkDesignSection::_bondNodeProfile(const StoryGraphNode &node,
                                                                 const QList<StoryCharacterProfile> &profiles,
                                                                 const QString &workId) {
    const Json payload = peoplePayload(node);
    const QString blockId = peopleJsonText(payload, "characterBlockId");
    if (!blockId.isEmpty()) {
        for (const StoryCharacterProfile &profile : profiles) {
            if (profile.characterBlockId == blockId) return profile;
        }
    }
    StoryCharacterProfile made;
    // The id is taken from the payload, then from the node's own blockId, then from the node's id.
    // The next line covers a blockId that is set but empty, which value_or lets through.
    made.characterBlockId = !blockId.isEmpty() ? blockId : node.blockId.value_or(node.id);
    if (made.characterBlockId.isEmpty()) made.characterBlockId = node.id;
    made.workId = workId;
    const QString name = peopleJsonText(payload, "characterName");
    made.characterName = name.isEmpty() ? node.label : name;
    const auto tier = payload.find("roleTier");
    // A missing tier, or one that is no string, goes in as nullopt, and the conversion decides
    // what that means.
    made.roleTier = storyCharacterRoleTierFromStorageValue(
        tier != payload.end() && tier->is_string() ? std::optional<QString>(json::toQString(tier->get<std::string>())) : std::nullopt);
    const QString avatar = peopleJsonText(payload, "avatarUri");
    if (!avatar.isEmpty()) made.avatarUri = avatar;
    const auto mentions = payload.find("mentionCount");
    // Whole numbers are taken as they are, since a double loses exactness above 2^53. A count
    // stored with a fraction is cut: 2.7 becomes 2. With any other type the member keeps its
    // initial value.
    if (mentions != payload.end() && mentions->is_number_integer()) {
        made.mentionCount = mentions->get<qint64>();
    } else if (mentions != payload.end() && mentions->is_number()) {
        made.mentionCount = qint64(mentions->get<double>());
    }
    // Marks the profile as put together from a graph node.
    made.sourceType = QStringLiteral("graph");
    return made;
}

} // namespace inkvale
