/*
 * Turns the flat lists of graph nodes and edges into the world tree and answers questions about
 * it. readEntries does the shared work: it files entries by category and hangs organizations under
 * the sources of their "contains" edges, and the list queries, the count and _buildOutline draw on
 * its result. Its lists point into the caller's nodes, while the finished outline holds copies.
 * _findNode, _pathWithin and _collectionSummary work on that outline alone. A payload that can't
 * be read makes its entry a rule without text instead of an error.
 */
#include "features/library/presentation/world_settings_outline.h"

#include "shared/domain/text_rules.h"

#include <QSet>

#include <algorithm>
#include <functional>
#include <vector>

namespace inkvale::WorldSettingsOutline {

namespace {

// A string comes back without quotes; other values become their JSON text, so 42 gives "42".
QString jsonText(const Json &value) {
    if (value.is_string()) return json::toQString(value.get<std::string>());
    return json::dump(value);
}

// Setting `node` marks this as a real entry: the reader then shows `content` instead of a summary
// of the children.
WorldOutlineNode leaf(const StoryGraphNode &node, WorldEntryCategory category, QString content) {
    WorldOutlineNode entry;
    entry.id = node.id;
    entry.title = node.label;
    entry.level = WorldNodeLevel::entry;
    entry.category = category;
    entry.node = node;
    entry.content = std::move(content);
    return entry;
}

// The first key that is present and not null decides, even if its text is blank: {"content": " ",
// "summary": "x"} gives an empty text, not "x". readPayload has to follow the same order.
QString contentOf(const Json &payload) {
    for (const char *key : {"content", "summary"}) {
        const auto found = payload.find(key);
        if (found != payload.end() && !found->is_null()) return TextRules::trim(jsonText(*found));
    }
    return {};
}

WorldEntryCategory categoryIn(const Json &payload) {
    const auto found = payload.find("category");
    return found == payload.end() ? WorldEntryCategory(WorldEntryCategory::rule) : WorldEntryCategory::fromPayload(*found);
}

// What the outline reads of a payload: its category and its text. A world has thousands of
// entries, so the payload is scanned once without building a document; a text that is not a
// string (a number, an object) is read from the document as before.
struct PayloadFields {
    // These defaults stand when the payload is empty, too long, malformed or not an object.
    WorldEntryCategory category = WorldEntryCategory::rule;
    QString content;
};

// Receives parser events and keeps just three members of the root object. The results count only
// when sax_parse succeeded and rootIsObject is set, since a failed parse can leave some members
// filled. Index 0 of `state` and `text` is "content", index 1 is "summary".
class PayloadScan final : public nlohmann::json_sax<Json> {
public:
    // Absent and null let the search go on to "summary", a string ends it, and any other value
    // sends readPayload to the full document.
    enum class Text { absent, null, string, other };
    std::string category;
    bool hasCategory = false;
    std::array<Text, 2> state{Text::absent, Text::absent};
    std::array<std::string, 2> text;
    bool rootIsObject = false;

    bool null() override { return value(Text::null, nullptr); }
    bool boolean(bool) override { return value(Text::other, nullptr); }
    bool number_integer(number_integer_t) override { return value(Text::other, nullptr); }
    bool number_unsigned(number_unsigned_t) override { return value(Text::other, nullptr); }
    bool number_float(number_float_t, const string_t &) override { return value(Text::other, nullptr); }
    bool string(string_t &text) override { return value(Text::string, &text); }
    bool binary(binary_t &) override { return value(Text::other, nullptr); }
    bool start_object(std::size_t) override {
        if (_depth == 0) rootIsObject = true;
        else if (_depth == 1) value(Text::other, nullptr);
        // Returning false stops the parse, so a payload nested deeper than the limit is dropped
        // like a malformed one.
        return ++_depth <= json::maxNestingDepth;
    }
    bool end_object() override {
        --_depth;
        return true;
    }
    bool start_array(std::size_t) override {
        // An object or array as a member's value is noted here, before the depth rises; its
        // contents then lie too deep to be noted. A root array leaves rootIsObject false and is
        // refused.
        if (_depth == 1) value(Text::other, nullptr);
        return ++_depth <= json::maxNestingDepth;
    }
    bool end_array() override {
        --_depth;
        return true;
    }
    bool key(string_t &name) override {
        if (_depth == 1) _key = name == "category" ? 0 : name == "content" ? 1 : name == "summary" ? 2 : -1;
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    // A member of the root object; the last of a repeated name wins, as in the document.
    bool value(Text kind, std::string *string) {
        // In {"x": {"content": "a"}, "summary": "b"} the inner "content" arrives at depth 2 and is
        // passed over, so the entry's text is "b".
        if (_depth != 1 || _key < 0) return true;
        if (_key == 0) {
            // A later "category" that is not a string takes back an earlier one, and the entry
            // falls to the default.
            hasCategory = kind == Text::string;
            if (string) category = std::move(*string);
        } else {
            const std::size_t at = std::size_t(_key - 1);
            state[at] = kind;
            if (string) text[at] = std::move(*string);
        }
        _key = -1;
        return true;
    }
    // The number of open objects and arrays: 1 means directly inside the root.
    int _depth = 0;
    int _key = -1;
};

PayloadFields readPayload(const StoryGraphNode &node) {
    PayloadFields fields;
    // Counts UTF-16 units before the conversion to UTF-8: 262144 still pass, 262145 do not.
    // _payloadOf applies the same limit, so both ways of reading agree on which payloads are
    // dropped.
    if (node.payloadJson.isEmpty() || node.payloadJson.size() > payloadCharacterLimit) return fields;
    const QByteArray bytes = node.payloadJson.toUtf8();
    PayloadScan scan;
    if (!Json::sax_parse(bytes.constData(), bytes.constData() + bytes.size(), &scan) || !scan.rootIsObject) {
        return fields;
    }
    if (scan.hasCategory) fields.category = WorldEntryCategory::fromPayload(Json(std::move(scan.category)));
    for (std::size_t i = 0; i < scan.state.size(); ++i) {
        if (scan.state[i] == PayloadScan::Text::string) {
            fields.content = TextRules::trim(json::toQString(scan.text[i]));
            return fields;
        }
        if (scan.state[i] == PayloadScan::Text::other) {
            // The scan kept no value for this kind, so the payload is parsed a second time, now as
            // a document.
            fields.content = contentOf(_payloadOf(node));
            return fields;
        }
    }
    return fields;
}

// An entry in one of the outline's lists with the text its payload gave.
struct Read {
    const StoryGraphNode *node;
    qint64 sortOrder;
    QString content;
};
using ReadList = std::vector<Read>;

// Entries with equal sort orders keep the order they came in, hence the stable sort.
void sortRead(ReadList &list) {
    const auto before = [](const Read &a, const Read &b) { return a.sortOrder < b.sortOrder; };
    // A bundle comes in sort order already: then a look over the list is all it takes.
    if (std::is_sorted(list.begin(), list.end(), before)) return;
    std::stable_sort(list.begin(), list.end(), before);
}

Entries entriesOf(const ReadList &list) {
    Entries entries;
    entries.reserve(qsizetype(list.size()));
    for (const Read &read : list) entries.append(*read.node);
    return entries;
}

// The entries sorted into the outline's lists, each payload read once. The lists point into
// the nodes given, which outlive the reading.
struct Reading {
    std::array<ReadList, 5> groups;
    QHash<QString, ReadList> byRegion;
    ReadList unassigned;
};

// Works in two steps because an edge can name an organization that comes anywhere in the node
// list: first the nodes are filed and organizations set aside with an index by id, then the edges
// place them. Without `withContent` the payload is still read, as the category comes from it, but
// the text is dropped.
Reading readEntries(const QList<StoryGraphNode> &nodes, const QList<StoryGraphEdge> &edges, bool withContent) {
    Reading reading;
    ReadList factions;
    QHash<QString, qsizetype> factionIndex;
    for (const StoryGraphNode &node : nodes) {
        if (!_isEntry(node)) continue;
        PayloadFields fields = readPayload(node);
        Read read{&node, node.sortOrder, withContent ? std::move(fields.content) : QString()};
        if (fields.category == WorldEntryCategory::faction) {
            if (!factionIndex.contains(node.id)) factionIndex.insert(node.id, qsizetype(factions.size()));
            factions.push_back(std::move(read));
            continue;
        }
        // The enum value is the index, so the values other than faction have to run from 0 to 4 in
        // the order of outlineCategories, which _buildOutline pairs with groups[i]. Factions have
        // to leave the loop above, as there is no list for them here.
        reading.groups[std::size_t(static_cast<WorldEntryCategory::Value>(fields.category))].push_back(std::move(read));
    }
    QSet<QString> contained;
    contained.reserve(edges.size());
    for (const StoryGraphEdge &edge : edges) {
        if (edge.edgeType != containsEdgeType) continue;
        contained.insert(edge.toNodeId);
        const auto found = factionIndex.constFind(edge.toNodeId);
        // Copied, not moved: a further edge may reach the same organization, and the loop below
        // still reads `factions`.
        if (found != factionIndex.constEnd()) reading.byRegion[edge.fromNodeId].push_back(factions[std::size_t(*found)]);
    }
    for (const Read &read : factions) {
        if (!contained.contains(read.node->id)) reading.unassigned.push_back(read);
    }
    for (ReadList &group : reading.groups) sortRead(group);
    // These lists were filled in edge order, so they can need sorting even when the nodes came
    // sorted.
    for (ReadList &list : reading.byRegion) sortRead(list);
    sortRead(reading.unassigned);
    return reading;
}

} // namespace

bool _isEntry(const StoryGraphNode &node) { return node.nodeType == entryNodeType; }

Json _payloadOf(const StoryGraphNode &node) {
    if (node.payloadJson.isEmpty() || node.payloadJson.size() > payloadCharacterLimit) return Json::object();
    std::optional<Json> parsed = json::tryParse(node.payloadJson);
    if (!parsed || !parsed->is_object()) return Json::object();
    return std::move(*parsed);
}

WorldEntryCategory _categoryOf(const StoryGraphNode &node) { return categoryIn(_payloadOf(node)); }

QString _entryContent(const StoryGraphNode &node) { return contentOf(_payloadOf(node)); }

std::array<Entries, 5> _groupedEntries(const QList<StoryGraphNode> &nodes) {
    // Without edges every organization lands in `unassigned`, which is not used here; the five
    // groups don't depend on edges.
    const Reading reading = readEntries(nodes, {}, false);
    std::array<Entries, 5> groups;
    for (std::size_t i = 0; i < groups.size(); ++i) groups[i] = entriesOf(reading.groups[i]);
    return groups;
}

QHash<QString, Entries> _factionsByRegion(const QList<StoryGraphNode> &nodes, const QList<StoryGraphEdge> &edges) {
    const Reading reading = readEntries(nodes, edges, false);
    QHash<QString, Entries> byRegion;
    for (auto it = reading.byRegion.constBegin(); it != reading.byRegion.constEnd(); ++it) {
        byRegion.insert(it.key(), entriesOf(it.value()));
    }
    return byRegion;
}

Entries _unassignedFactions(const QList<StoryGraphNode> &nodes, const QList<StoryGraphEdge> &edges) {
    return entriesOf(readEntries(nodes, edges, false).unassigned);
}

namespace {

// Counts list places, not distinct nodes: two rules, one region and one organization reached by
// two "contains" edges make 2 + 1 + 2 = 5.
qsizetype countOf(const Reading &reading) {
    qsizetype total = 0;
    for (const ReadList &group : reading.groups) total += qsizetype(group.size());
    for (const ReadList &list : reading.byRegion) total += qsizetype(list.size());
    return total + qsizetype(reading.unassigned.size());
}

} // namespace

qsizetype _totalEntryCount(const QList<StoryGraphNode> &nodes, const QList<StoryGraphEdge> &edges) {
    return countOf(readEntries(nodes, edges, false));
}

// The five category nodes are created even when they have no entries, so an empty world still
// gives a root with five children. Texts are needed here, so the reading is done with content.
WorldOutlineNode _buildOutline(const QList<StoryGraphNode> &nodes, const QList<StoryGraphEdge> &edges,
                               qsizetype *totalEntryCount) {
    Reading reading = readEntries(nodes, edges, true);
    if (totalEntryCount) *totalEntryCount = countOf(reading);
    std::array<ReadList, 5> &groups = reading.groups;
    QHash<QString, ReadList> &byRegion = reading.byRegion;
    ReadList &unassigned = reading.unassigned;
    // Every read is used once: its text moves into the outline.
    const auto leafOf = [](Read &read, WorldEntryCategory category) {
        return leaf(*read.node, category, std::move(read.content));
    };
    WorldOutlineNode root;
    root.id = rootId;
    root.title = worldWorkspaceText(QStringLiteral("creativeWorld"));
    root.level = WorldNodeLevel::root;
    for (std::size_t i = 0; i < outlineCategories.size(); ++i) {
        const WorldEntryCategory category = outlineCategories[i];
        WorldOutlineNode node;
        node.id = categoryIdPrefix + category.name();
        node.title = worldCategoryLabel(category);
        node.level = WorldNodeLevel::category;
        node.category = category;
        node.children.reserve(qsizetype(groups[i].size()) + 1);
        for (Read &entry : groups[i]) {
            WorldOutlineNode child = leafOf(entry, category);
            if (category == WorldEntryCategory::region) {
                const auto found = byRegion.find(entry.node->id);
                if (found != byRegion.end()) {
                    child.children.reserve(qsizetype(found->size()));
                    for (Read &faction : *found) {
                        child.children.append(leafOf(faction, WorldEntryCategory::faction));
                    }
                }
            }
            node.children.append(std::move(child));
        }
        // The group comes after the sorted regions and only when it has members; the extra place
        // reserved above is for it. It has the level of an entry but no `node`, so
        // isUnassignedGroup is what tells it apart.
        if (category == WorldEntryCategory::region && !unassigned.empty()) {
            WorldOutlineNode group;
            group.id = unassignedGroupId;
            group.title = worldWorkspaceText(QStringLiteral("worldWorkspaceUnassignedRegion"));
            group.level = WorldNodeLevel::entry;
            group.category = WorldEntryCategory::region;
            group.isUnassignedGroup = true;
            group.children.reserve(qsizetype(unassigned.size()));
            for (Read &faction : unassigned) group.children.append(leafOf(faction, WorldEntryCategory::faction));
            node.children.append(std::move(group));
        }
        root.children.append(std::move(node));
    }
    return root;
}

// The pointer leads into the tree given, so it holds only as long as that tree lives unchanged.
const WorldOutlineNode *_findNode(const WorldOutlineNode &root, const QString &id) {
    if (root.id == id) return &root;
    for (const WorldOutlineNode &child : root.children) {
        if (const WorldOutlineNode *found = _findNode(child, id)) return found;
    }
    return nullptr;
}

QList<WorldOutlineNode> _pathWithin(const WorldOutlineNode &root, const QString &id) {
    QList<const WorldOutlineNode *> chain;
    // `chain` holds the nodes from the root to the current one: each is added on entry and removed
    // when its subtree lacks the id. A hit returns at once through all levels, which leaves
    // exactly the path. The lambda calls itself by name, so it needs the std::function type.
    const std::function<bool(const WorldOutlineNode &)> walk = [&](const WorldOutlineNode &node) {
        chain.append(&node);
        if (node.id == id) return true;
        for (const WorldOutlineNode &child : node.children) {
            if (walk(child)) return true;
        }
        chain.removeLast();
        return false;
    };
    QList<WorldOutlineNode> path;
    if (!walk(root)) return path;
    for (const WorldOutlineNode *node : chain) {
        WorldOutlineNode step = *node;
        // The reader needs titles and counts along the path, not whole subtrees.
        if (step.id != id) step.children.clear();
        path.append(std::move(step));
    }
    return path;
}

// For the world, categories with 2, 3, 0, 1 and 0 direct children give a sentence for 5 and 6, a
// blank line and one line per category. Organizations below a region are not in these numbers. The
// unassigned group is tested before the empty list, so it gets its hint whatever it holds.
QString _collectionSummary(const WorldOutlineNode &node) {
    if (node.level == WorldNodeLevel::root) {
        qsizetype entries = 0;
        for (const WorldOutlineNode &child : node.children) entries += child.entryCount();
        QStringList lines{worldSummarySentence(node.entryCount(), entries)};
        if (!node.children.isEmpty()) {
            lines.append(QString());
            for (const WorldOutlineNode &child : node.children) {
                lines.append(child.title + QStringLiteral(" · ") + QString::number(child.entryCount()));
            }
        }
        return lines.join(QLatin1Char('\n'));
    }
    if (node.isUnassignedGroup) return worldWorkspaceText(QStringLiteral("worldWorkspaceUnassignedRegionHint"));
    if (node.children.isEmpty()) return worldWorkspaceText(QStringLiteral("worldWorkspaceNoEntries"));
    QStringList lines;
    for (const WorldOutlineNode &child : node.children) lines.append(QStringLiteral("· ") + child.title);
    return lines.join(QLatin1Char('\n'));
}

QString nodeSignature(const QList<StoryGraphNode> &nodes, const QList<StoryGraphEdge> &edges) {
    // One buffer sized up front: thousands of small parts joined afterwards cost more than the text.
    qsizetype size = 1;
    // 24 covers two colons, the separator and up to 20 characters of a 64-bit number. Edges of
    // other types are counted too, so the estimate can be too large.
    for (const StoryGraphNode &node : nodes) size += node.id.size() + node.label.size() + 24;
    for (const StoryGraphEdge &edge : edges) size += edge.fromNodeId.size() + edge.toNodeId.size() + 2;
    QString signature;
    signature.reserve(size);
    bool first = true;
    for (const StoryGraphNode &node : nodes) {
        if (!first) signature += QLatin1Char('|');
        first = false;
        signature += node.id;
        signature += QLatin1Char(':');
        signature += node.label;
        signature += QLatin1Char(':');
        signature += QString::number(node.sortOrder);
    }
    // Written even without edges, to part the two lists. Nodes a "A" 0 and b "B" 1 with an edge
    // from a to b give "a:A:0|b:B:1#a>b". The order of the lists counts as well; a changed payload
    // leaves the signature as it was.
    signature += QLatin1Char('#');
    first = true;
    for (const StoryGraphEdge &edge : edges) {
        if (edge.edgeType != containsEdgeType) continue;
        if (!first) signature += QLatin1Char('|');
        first = false;
        signature += edge.fromNodeId;
        signature += QLatin1Char('>');
        signature += edge.toNodeId;
    }
    return signature;
}

std::optional<StoryGraphNode> _regionParentOf(const StoryGraphNode &organization, const QList<StoryGraphNode> &nodes,
                                              const QList<StoryGraphEdge> &edges) {
    for (const StoryGraphEdge &edge : edges) {
        if (edge.edgeType != containsEdgeType || edge.toNodeId != organization.id) continue;
        for (const StoryGraphNode &node : nodes) {
            if (node.id == edge.fromNodeId) return node;
        }
        // The first matching edge decides: when its source is not among the nodes, later edges are
        // not tried.
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace inkvale::WorldSettingsOutline
