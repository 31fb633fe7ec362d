/*
 * Turns a legacy backup payload into an import plan without writing anything. The build step reads
 * the work and topic stores, groups topics under their works, and runs one WorkPlanner per work in
 * record order. A planner first checks its work and the parent links between its topics; if a
 * blocking issue turns up, the plan carries the issues and no chapters, otherwise the topic tree
 * is walked depth first and folded into chapters and ideas. Counters from each plan are summed and
 * must balance before the fingerprint is taken. Records, groups and planners refer to the payload
 * in place, so it must stay alive and unchanged throughout.
 */
#include "features/migration/domain/legacy_import_preflight_planner.h"

#include "features/migration/domain/legacy_migration_exceptions.h"
#include "features/migration/domain/legacy_record_rules.h"
#include "shared/domain/text_rules.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace inkvale {

namespace {

constexpr QLatin1StringView booksStore{"QJ_Books"};
constexpr QLatin1StringView topicsStore{"QJ_Topics"};

// A record read in place: the payload outlives the plan made from it.
struct PortableRecord {
    QString legacyId;
    // A reference member makes the record non-assignable, so a vector of records cannot be sorted
    // in place. Sorting is done on positions or pointers instead.
    const Json &data;
    qint64 sort = 0;
};

// Being noreturn lets the defect switch in readImportStore end its failing cases without a break.
[[noreturn]] void failImport(const QString &message) { throw LegacyImportPreflightException(message); }

QString textOr(const Json &data, const char *key, const QString &fallback = {}) {
    return legacyTextValue(data, key).value_or(fallback);
}

// Fails the whole import when the store is absent, is not an array or holds a defective record, so
// the planners never see a partly read store. An empty array is accepted and gives no records.
std::vector<PortableRecord> readImportStore(const Json &stores, const QString &key) {
    const auto found = stores.find(json::toStd(key));
    if (found == stores.end() || !found->is_array()) {
        failImport(QStringLiteral("Legacy import store is missing or invalid: ") + key);
    }
    std::vector<LegacyPayloadRecordRef> refs;
    const LegacyRecordDefect defect = readLegacyPayloadRecordRefs(*found, refs);
    switch (defect) {
    case LegacyRecordDefect::notAnObject:
        failImport(QStringLiteral("Legacy import record is invalid: ") + key);
    case LegacyRecordDefect::invalidFields:
        failImport(QStringLiteral("Legacy import record fields are invalid: ") + key);
    case LegacyRecordDefect::none:
        break;
    }
    std::vector<PortableRecord> records;
    records.reserve(refs.size());
    // The id is moved out of the ref, while the data stays where it is in the payload and is only
    // referred to.
    for (LegacyPayloadRecordRef &ref : refs) records.push_back({std::move(ref.legacyId), *ref.data, ref.sort});
    return records;
}

bool recordLess(const PortableRecord *left, const PortableRecord *right) {
    return legacyRecordLess(left->sort, left->legacyId, right->sort, right->legacyId);
}

// CR LF, then any lone CR, become LF.
QString normalisedLines(QString text) {
    // The pair must go first. Swapped, "a\r\nb" would become "a\n\nb" and gain a blank line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Keeps a title usable as a Markdown heading, which ends at its line break: "A\r\nB" gives "A B".
QString oneLine(const QString &title) { return normalisedLines(title).split(QLatin1Char('\n')).join(QLatin1Char(' ')); }

// The first key that yields a text wins and the rest are not consulted or joined. A topic with
// none of them gives an empty string, which callers treat as having no body.
QString topicBody(const Json &data) {
    for (const char *key : {"body", "content", "text"}) {
        if (auto text = legacyTextValue(data, key)) {
            return *text;
        }
    }
    return {};
}

// Built on the first call and shared afterwards, so the expression is not constructed again for
// each title.
const QRegularExpression &appendixTitlePattern() {
    static const QRegularExpression pattern(TextRules::scriptPattern(QStringLiteral("尾声|后记|附注|附录|跋")));
    return pattern;
}

// A chapter while the walk is still adding to it. legacyId feeds the target chapter id, so
// changing how it is chosen changes the ids of imported chapters. The parts are joined with a
// blank line once the walk is over.
struct ChapterBuilder {
    QString legacyId;
    LegacyImportTargetChapterKind kind = LegacyImportTargetChapterKind::chapter;
    QString title;
    QString summary;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    std::optional<QString> volumeTitle;
    std::optional<QString> volumeSummary;
    QStringList sourceTopicIds;
    QStringList parts;

    void append(const QString &part) {
        // An empty part would still get its separators in the join: "a", "", "b" would end up with
        // three blank lines between the texts instead of one.
        if (!part.isEmpty()) {
            parts.append(normalisedLines(part));
        }
    }
};

struct Volume {
    std::optional<QString> title;
    std::optional<QString> summary;
    QString id;
};

// Plans a single work. The members gather state as it runs and the issues are moved out at the
// end, so an instance serves for one call of plan. The constructor arguments are kept as
// references and must outlive that call.
class WorkPlanner {
public:
    WorkPlanner(const QString &product, const PortableRecord &work, const std::vector<const PortableRecord *> &topics,
                const QHash<QString, const PortableRecord *> &payloadTopics, const QStringList &duplicateTopicIds)
        : _product(product), _work(work), _topics(topics), _payloadTopics(payloadTopics),
          _duplicateTopicIds(duplicateTopicIds) {}

    // The plan and how many of its topics were mapped and set aside.
    LegacyWorkImportPlan plan(qint64 &mapped, qint64 &auxiliary) {
        const QString &workId = _work.legacyId;
        const Json &data = _work.data;
        LegacyWorkImportPlan plan;
        plan.legacyWorkId = workId;
        plan.targetWorkId = legacyTargetId(_product, QStringLiteral("work"), workId);
        plan.title = textOr(data, "name");
        plan.author = textOr(data, "author");
        // The short summary stands in when the work has no summary; it is also kept unchanged in
        // the preserved metadata.
        plan.summary = legacyTextValue(data, "summary").value_or(textOr(data, "shortsummary"));
        plan.preservedMetadata = {textOr(data, "shortsummary"), textOr(data, "note"),   textOr(data, "tag"),
                                  textOr(data, "template"),     textOr(data, "status"), textOr(data, "booktype"),
                                  textOr(data, "coverpicturelink")};
        plan.sourceTopicCount = static_cast<qint64>(_topics.size());
        plan.createdAt = legacyTimeValue(data, "created");
        plan.updatedAt = legacyTimeValue(data, "updated");

        // Topics are known by their position in the work: a chain of 50,000 walks vectors, not
        // tables keyed by text.
        const qsizetype count = qsizetype(_topics.size());
        _firstOf.reserve(count);
        _firstAt.resize(_topics.size());
        for (qsizetype i = 0; i < count; ++i) {
            // A missing key is inserted as 0, which is why positions are stored plus one: 0 means
            // not seen yet. For ids A, B, A the table ends as A=1, B=2 and _firstAt becomes 0, 1,
            // 0.
            qsizetype &first = _firstOf[_topics[i]->legacyId];
            if (first == 0) first = i + 1;
            _firstAt[i] = first - 1;
        }
        checkWork(plan);
        checkTopics();
        // Warnings travel with a ready plan; a single blocking issue is enough to block the work.
        const bool blocked = std::any_of(_issues.begin(), _issues.end(), [](const LegacyImportIssue &issue) {
            return issue.severity == LegacyImportIssueSeverity::blocking;
        });
        if (blocked) {
            plan.status = LegacyImportWorkStatus::blocked;
            plan.issues = std::move(_issues);
            mapped = 0;
            auxiliary = 0;
            return plan;
        }
        // Relies on the checks above: one root, unique ids, parents within the work and no cycle.
        // Run without them, it could find no root or fail to reach some topics.
        mapTopicTree(plan);
        plan.status = LegacyImportWorkStatus::ready;
        plan.issues = std::move(_issues);
        mapped = _mappedCount;
        auxiliary = static_cast<qint64>(plan.auxiliaryTopicIds.size());
        return plan;
    }

private:
    void raise(const char *code, LegacyImportIssueSeverity severity, const QString &store, const QString &legacyId,
               bool withWorkId) {
        _issues.push_back({QString::fromLatin1(code), severity, store, legacyId,
                           withWorkId ? std::optional<QString>(_work.legacyId) : std::nullopt});
    }
    void workIssue(const char *code, LegacyImportIssueSeverity severity) {
        raise(code, severity, booksStore, _work.legacyId, true);
    }

    void checkWork(LegacyWorkImportPlan &plan) {
        const auto bid = legacyTextValue(_work.data, "bid");
        // A work without a bid passes; just a bid that differs from the record's id blocks.
        if (bid && *bid != _work.legacyId) {
            workIssue("book_id_mismatch", LegacyImportIssueSeverity::blocking);
        }
        const QString bookType = textOr(_work.data, "booktype");
        if (bookType == QLatin1String("novel") || bookType == QLatin1String("script") ||
            bookType == QLatin1String("chat")) {
            plan.genre = LegacyImportTargetGenre::longNovel;
        } else if (bookType == QLatin1String("ebook")) {
            plan.genre = LegacyImportTargetGenre::ebook;
        } else {
            workIssue("unsupported_book_type", LegacyImportIssueSeverity::blocking);
        }
        // The genre chosen above no longer tells script or chat from novel, so the change is
        // recorded as a warning.
        if (bookType == QLatin1String("script")) {
            workIssue("script_work_mapped_to_long_novel", LegacyImportIssueSeverity::warning);
        } else if (bookType == QLatin1String("chat")) {
            workIssue("chat_work_mapped_to_long_novel", LegacyImportIssueSeverity::warning);
        }
        const auto password = _work.data.find("ispassword");
        // Only a JSON true counts. A number or a string in this field does not block the work.
        if (password != _work.data.end() && password->is_boolean() && password->get<bool>()) {
            workIssue("protected_work_requires_policy", LegacyImportIssueSeverity::blocking);
        }
    }

    // Raises issues in a fixed order: roots, duplicates, parents, then cycles. It also fills
    // _parentAt, which both hasCycle and mapTopicTree read.
    void checkTopics() {
        const auto blocking = LegacyImportIssueSeverity::blocking;
        for (std::size_t i = 0; i < _topics.size(); ++i) {
            if (_topics[i]->data.value("type", Json()) == "root") {
                _roots.push_back(i);
            }
        }
        if (_roots.empty()) {
            // With no single topic to blame, the work's id goes into the issue although the store
            // named is the topic store. The same holds for several roots and for a cycle.
            raise("root_topic_missing", blocking, topicsStore, _work.legacyId, false);
        } else if (_roots.size() > 1) {
            raise("multiple_root_topics", blocking, topicsStore, _work.legacyId, false);
        }
        for (const QString &id : _duplicateTopicIds) {
            // Duplicates are found across the whole payload. If works A and B each hold one topic
            // "t", both are blocked, while a work without "t" is unaffected.
            if (_firstOf.contains(id)) {
                raise("duplicate_topic_id", blocking, topicsStore, id, false);
            }
        }
        _parentAt.assign(_topics.size(), -1);
        for (std::size_t i = 0; i < _topics.size(); ++i) {
            const PortableRecord *topic = _topics[i];
            const auto parent = legacyTextValue(topic->data, "parentid");
            const auto own = parent ? _firstOf.constFind(*parent) : _firstOf.constEnd();
            // The first record of an id stands for it in the parent walks.
            if (_firstAt[i] == qsizetype(i) && own != _firstOf.constEnd()) {
                _parentAt[i] = *own - 1;
            }
            // A root needs no parent, so the parent checks are skipped. Its link, if it has one
            // inside the work, was already recorded above, so a root that sits in a loop is still
            // found by hasCycle.
            if (topic->data.value("type", Json()) == "root") {
                continue;
            }
            // A parent inside the work is fine and raises nothing. One found elsewhere in the
            // payload, be it in another work or among the orphans, is reported as cross-work; one
            // found nowhere counts as missing, like an absent parentid.
            if (!parent) {
                raise("topic_parent_missing", blocking, topicsStore, topic->legacyId, false);
            } else if (own != _firstOf.constEnd()) {
            } else if (_payloadTopics.contains(*parent)) {
                raise("topic_parent_cross_work", blocking, topicsStore, topic->legacyId, false);
            } else {
                raise("topic_parent_missing", blocking, topicsStore, topic->legacyId, false);
            }
        }
        if (hasCycle()) {
            raise("topic_cycle", blocking, topicsStore, _work.legacyId, false);
        }
    }

    // One colouring pass over the parent links: a walk that meets its own path is a cycle;
    // one that reaches a finished topic or leaves the work is not, so each link is followed once.
    bool hasCycle() const {
        // The value 0, with which the vector is filled, stands for a topic not yet visited.
        enum Colour : char { onPath = 1, done = 2 };
        std::vector<char> colour(_topics.size(), 0);
        std::vector<qsizetype> path;
        for (std::size_t i = 0; i < _topics.size(); ++i) {
            qsizetype current = _firstAt[i];
            path.clear();
            while (true) {
                const char seen = colour[std::size_t(current)];
                // With links 0→1→2→1, the walk from 0 colours 0, 1 and 2, then meets 1 still on
                // the path and reports a cycle. A topic that is its own parent is caught on the
                // second step.
                if (seen == onPath) {
                    return true;
                }
                if (seen == done) {
                    break;
                }
                colour[std::size_t(current)] = onPath;
                path.push_back(current);
                const qsizetype parent = _parentAt[std::size_t(current)];
                if (parent < 0) {
                    break;
                }
                current = parent;
            }
            // Must happen before the next walk starts. Left as onPath, these topics would make a
            // later walk that merely joins them look like a cycle.
            for (const qsizetype at : path) {
                colour[std::size_t(at)] = done;
            }
        }
        return false;
    }

    // The returned reference holds until the next builder is added, since the vector may then
    // reallocate. Longer-lived links to a builder are kept as indexes.
    ChapterBuilder &addBuilder(ChapterBuilder builder) {
        _builders.push_back(std::move(builder));
        return _builders.back();
    }

    // Starts a new chapter at a section, or at a manage topic without children. A title matching
    // the appendix pattern makes it the appendix, of which a work has at most one.
    void boundary(std::size_t at) {
        const PortableRecord &topic = *_topics[at];
        const Json &data = topic.data;
        _mapped[at] = 1;
        const QString title = textOr(data, "title");
        const bool appendix = title.contains(appendixTitlePattern());
        const QString body = topicBody(data);
        // The summary takes the place of a missing body, so a topic with nothing but a summary
        // still brings text into its chapter.
        const QString part = body.isEmpty() ? textOr(data, "summary") : body;
        // Later appendix topics are folded into the first. Their text and ids are added and the
        // update time can rise, but the title and creation time remain those of the first.
        if (appendix && _appendix) {
            ChapterBuilder &builder = _builders[*_appendix];
            builder.sourceTopicIds.append(topic.legacyId);
            builder.append(part);
            builder.updatedAt = std::max(builder.updatedAt, legacyTimeValue(data, "updated"));
            return;
        }
        ChapterBuilder builder;
        builder.legacyId = topic.legacyId;
        builder.kind = appendix ? LegacyImportTargetChapterKind::appendix : LegacyImportTargetChapterKind::chapter;
        builder.title = title;
        builder.createdAt = legacyTimeValue(data, "created");
        builder.updatedAt = legacyTimeValue(data, "updated");
        builder.sourceTopicIds.append(topic.legacyId);
        if (!appendix && _volume) {
            builder.volumeTitle = _volume->title;
            builder.volumeSummary = _volume->summary;
            // The volume's id is listed in each chapter started under it, so one id can occur in
            // several chapters. Topics must therefore be counted through _mapped and not by adding
            // up these lists.
            builder.sourceTopicIds.append(_volume->id);
        }
        builder.append(part);
        addBuilder(std::move(builder));
        if (appendix) {
            // _current is left alone here, so screens met later still join the last regular
            // chapter and not the appendix.
            _appendix = _builders.size() - 1;
        } else {
            _current = _builders.size() - 1;
        }
    }

    // Handles one topic according to its type. The effect depends on the topics visited before it,
    // through _current, _preface, _appendix and _volume, so it must be called in reading order.
    void visit(std::size_t at, bool hasChildren, LegacyWorkImportPlan &plan) {
        const PortableRecord &topic = *_topics[at];
        const Json &data = topic.data;
        const QString type = textOr(data, "type");
        // The root is dealt with by mapTopicTree, both its body and its place in the mapped count.
        if (type == QLatin1String("root")) {
            return;
        }
        if (type == QLatin1String("primer")) {
            // All primers share one preface. The first supplies its title and times; each one, the
            // first included, then adds its id, summary and body.
            if (!_preface) {
                ChapterBuilder builder;
                builder.legacyId = topic.legacyId;
                builder.kind = LegacyImportTargetChapterKind::preface;
                builder.title = textOr(data, "title", QStringLiteral("序"));
                builder.createdAt = legacyTimeValue(data, "created");
                builder.updatedAt = legacyTimeValue(data, "updated");
                addBuilder(std::move(builder));
                _preface = _builders.size() - 1;
            }
            ChapterBuilder &preface = _builders[*_preface];
            preface.sourceTopicIds.append(topic.legacyId);
            _mapped[at] = 1;
            preface.append(textOr(data, "summary"));
            preface.append(topicBody(data));
        } else if (type == QLatin1String("manage")) {
            // Every volume is accounted for, also one under which no chapter starts.
            _mapped[at] = 1;
            // With children, the topic opens a volume and makes no chapter of its own; the volume
            // stays in force until another replaces it. Without children it is treated like a
            // section.
            if (hasChildren) {
                _volume = Volume{legacyTextValue(data, "title"), legacyTextValue(data, "summary"), topic.legacyId};
            } else {
                boundary(at);
            }
        } else if (type == QLatin1String("section")) {
            boundary(at);
        } else if (type == QLatin1String("screen")) {
            // A screen continues the current chapter. If none has been started, it opens one
            // itself and a warning records that the boundary was made up.
            if (!_current) {
                ChapterBuilder builder;
                builder.legacyId = topic.legacyId;
                builder.title = textOr(data, "title", QStringLiteral("正文"));
                builder.createdAt = legacyTimeValue(data, "created");
                builder.updatedAt = legacyTimeValue(data, "updated");
                addBuilder(std::move(builder));
                _current = _builders.size() - 1;
                raise("screen_without_chapter_boundary", LegacyImportIssueSeverity::warning, topicsStore,
                      topic.legacyId, true);
            }
            ChapterBuilder &chapter = _builders[*_current];
            chapter.sourceTopicIds.append(topic.legacyId);
            _mapped[at] = 1;
            if (const auto title = legacyTextValue(data, "title")) {
                chapter.append(QStringLiteral("### ") + oneLine(*title));
            }
            chapter.append(topicBody(data));
            // The chapter takes the latest update time among its screens, so an edit to one screen
            // shows on the whole chapter.
            chapter.updatedAt = std::max(chapter.updatedAt, legacyTimeValue(data, "updated"));
        } else if (type == QLatin1String("idea")) {
            LegacyIdeaImportPlan idea;
            idea.targetBlockId =
                legacyTargetId(_product, QStringLiteral("idea"), _work.legacyId + QLatin1Char('|') + topic.legacyId);
            idea.sourceTopicId = topic.legacyId;
            idea.title = textOr(data, "title", QStringLiteral("灵感"));
            idea.summary = textOr(data, "summary");
            idea.content = topicBody(data);
            // Ideas keep the sort value of their record, whereas chapters are renumbered by
            // position.
            idea.sortOrder = topic.sort;
            idea.createdAt = legacyTimeValue(data, "created");
            idea.updatedAt = legacyTimeValue(data, "updated");
            _mapped[at] = 1;
            plan.ideas.push_back(std::move(idea));
        } else {
            // Left unmarked in _mapped because it is counted through this list instead; doing both
            // would count the topic twice. Its children are still visited.
            plan.auxiliaryTopicIds.append(topic.legacyId);
            raise("unknown_topic_type_preserved", LegacyImportIssueSeverity::warning, topicsStore, topic.legacyId,
                  true);
        }
    }

    // Builds the child lists, walks the tree from the root to fill the builders, then orders them
    // and turns them into chapter plans. With the checks passed, each topic's parent chain ends at
    // the root, so the walk reaches every topic exactly once.
    void mapTopicTree(LegacyWorkImportPlan &plan) {
        _mapped.assign(_topics.size(), 0);
        const std::size_t rootAt = _roots.front();
        const PortableRecord &root = *_topics[rootAt];
        // A parent's children by position; a parent outside the work has none to visit.
        std::vector<std::vector<std::size_t>> children(_topics.size());
        bool hasBoundaryTypes = false;
        for (std::size_t i = 0; i < _topics.size(); ++i) {
            const QString type = textOr(_topics[i]->data, "type");
            hasBoundaryTypes = hasBoundaryTypes || type == QLatin1String("manage") || type == QLatin1String("section");
            if (const qsizetype parent = _parentAt[std::size_t(_firstAt[i])]; parent >= 0) {
                children[std::size_t(parent)].push_back(i);
            }
        }
        for (auto &list : children) {
            if (list.size() > 1) {
                // Siblings are visited in record order, not in payload order. Chapter positions
                // and the order of the joined text follow from this.
                std::stable_sort(list.begin(), list.end(),
                                 [this](std::size_t a, std::size_t b) { return recordLess(_topics[a], _topics[b]); });
            }
        }

        const QString rootBody = topicBody(root.data);
        // A root body becomes the opening chapter. Without one, an empty chapter is still made
        // when the work has no manage or section topic, so screens have somewhere to go and the
        // work does not end up without a chapter.
        if (!rootBody.isEmpty() || !hasBoundaryTypes) {
            ChapterBuilder builder;
            builder.legacyId = rootBody.isEmpty() ? QStringLiteral("body") : root.legacyId + QStringLiteral(":body");
            builder.title = QStringLiteral("正文");
            builder.createdAt = legacyTimeValue(root.data, "created");
            builder.updatedAt = legacyTimeValue(root.data, "updated");
            if (!rootBody.isEmpty()) {
                builder.summary = textOr(root.data, "summary");
                builder.sourceTopicIds.append(root.legacyId);
                builder.append(rootBody);
            }
            addBuilder(std::move(builder));
            // The builder list was empty until now, so this chapter has index 0.
            _current = 0;
        }

        // Depth first with an explicit stack, so a deep chain cannot exhaust the call stack:
        // each topic before its children, children in record order.
        std::vector<std::size_t> stack{rootAt};
        while (!stack.empty()) {
            const std::size_t at = stack.back();
            stack.pop_back();
            const std::vector<std::size_t> &found = children[std::size_t(_firstAt[at])];
            visit(at, !found.empty(), plan);
            // Pushed in reverse because the stack pops from its end: for children a, b, c, a is
            // popped first and its whole subtree is finished before b.
            stack.insert(stack.end(), found.rbegin(), found.rend());
        }

        std::vector<const ChapterBuilder *> ordered;
        qint64 regularCount = 0;
        // Groups the builders as preface, chapters, appendix and keeps the walk order within each
        // group. The pointers remain valid because no builder is added after the walk.
        for (const auto kind : {LegacyImportTargetChapterKind::preface, LegacyImportTargetChapterKind::chapter,
                                LegacyImportTargetChapterKind::appendix}) {
            for (const ChapterBuilder &builder : _builders) {
                if (builder.kind == kind) {
                    ordered.push_back(&builder);
                    regularCount += kind == LegacyImportTargetChapterKind::chapter ? 1 : 0;
                }
            }
        }
        qint64 regularPosition = 0;
        qint64 appendixPosition = 0;
        // The root counts as mapped even if it had no body and gave no chapter; otherwise the
        // topic counters would be one short.
        _mapped[rootAt] = 1;
        for (const ChapterBuilder *builder : ordered) {
            LegacyChapterImportPlan chapter;
            chapter.kind = builder->kind;
            chapter.title = TextRules::trim(builder->title);
            switch (builder->kind) {
            case LegacyImportTargetChapterKind::preface:
                chapter.sortOrder = -1;
                break;
            case LegacyImportTargetChapterKind::chapter:
                if (chapter.title.isEmpty()) {
                    // The position counts from 0 and the title from 1, so an untitled first
                    // chapter is called "第 1 章". Titled chapters use up a number too.
                    chapter.title = QStringLiteral("第 %1 章").arg(regularPosition + 1);
                }
                chapter.sortOrder = regularPosition++;
                break;
            case LegacyImportTargetChapterKind::appendix:
                // Continues after the last regular chapter: with chapters at 0, 1 and 2, the
                // appendix gets 3.
                chapter.sortOrder = regularCount + appendixPosition++;
                break;
            }
            chapter.targetChapterId = legacyTargetId(_product, QStringLiteral("chapter"),
                                                     _work.legacyId + QLatin1Char('|') + builder->legacyId);
            chapter.markdown = builder->parts.join(QStringLiteral("\n\n"));
            chapter.sourceTopicIds = builder->sourceTopicIds;
            chapter.summary = builder->summary;
            chapter.createdAt = builder->createdAt;
            chapter.updatedAt = builder->updatedAt;
            chapter.legacyVolumeTitle = builder->volumeTitle;
            chapter.legacyVolumeSummary = builder->volumeSummary;
            plan.chapters.push_back(std::move(chapter));
        }
        std::sort(plan.auxiliaryTopicIds.begin(), plan.auxiliaryTopicIds.end(),
                  [](const QString &left, const QString &right) { return QString::compare(left, right) < 0; });
        // Counts positions, so a topic named in several chapters counts once.
        _mappedCount = std::count(_mapped.begin(), _mapped.end(), char(1));
    }

    const QString &_product;
    const PortableRecord &_work;
    const std::vector<const PortableRecord *> &_topics;
    const QHash<QString, const PortableRecord *> &_payloadTopics;
    const QStringList &_duplicateTopicIds;

    std::vector<LegacyImportIssue> _issues;
    // Each id's first position among the work's topics, plus one.
    QHash<QString, qsizetype> _firstOf;
    // Each topic's first record of its id, and (for a first record) its parent's, or -1 when
    // the parent is not a topic of this work.
    std::vector<qsizetype> _firstAt;
    std::vector<qsizetype> _parentAt;
    std::vector<std::size_t> _roots;

    std::vector<ChapterBuilder> _builders;
    // Indexes into _builders, not pointers, because adding a builder can move the others. Unset
    // means that no such chapter has been started.
    std::optional<std::size_t> _current;
    std::optional<std::size_t> _preface;
    std::optional<std::size_t> _appendix;
    std::optional<Volume> _volume;
    // Positions whose topic ended up in a chapter, a volume or an idea (ids are unique here).
    std::vector<char> _mapped;
    qint64 _mappedCount = 0;
};

} // namespace

// Defects of the payload as a whole throw, while a problem within one work blocks that work and
// leaves the others to be planned.
LegacyImportPlan LegacyImportPreflightPlanner::build(const Json &payload, const LegacyBackupSource &source) const {
    QString defect;
    const Json *stores = legacyPlanStores(payload, source, QStringLiteral("import"), defect);
    if (!stores) {
        failImport(defect);
    }
    // Pointers into both vectors are kept by the index, the groups and the planners below, so
    // neither may change size from here on.
    const std::vector<PortableRecord> works = readImportStore(*stores, booksStore);
    const std::vector<PortableRecord> topics = readImportStore(*stores, topicsStore);

    QHash<QString, std::size_t> workIndex;
    workIndex.reserve(static_cast<qsizetype>(works.size()));
    for (std::size_t i = 0; i < works.size(); ++i) {
        // Topics find their work by its id, so a repeated work id would leave their owner
        // ambiguous. This ends the import, whereas a repeated topic id blocks just the works that
        // hold it.
        if (workIndex.contains(works[i].legacyId)) {
            failImport(QStringLiteral("Legacy payload contains duplicate work identifiers."));
        }
        workIndex.insert(works[i].legacyId, i);
    }

    QHash<QString, const PortableRecord *> topicIndex;
    topicIndex.reserve(static_cast<qsizetype>(topics.size()));
    QStringList duplicateTopicIds;
    QSet<QString> duplicateSeen;
    for (const PortableRecord &topic : topics) {
        if (topicIndex.contains(topic.legacyId)) {
            // Each repeated id is listed once, however many copies there are, so a work gets one
            // issue for it and not one per copy.
            if (!duplicateSeen.contains(topic.legacyId)) {
                duplicateSeen.insert(topic.legacyId);
                duplicateTopicIds.append(topic.legacyId);
            }
        } else {
            topicIndex.insert(topic.legacyId, &topic);
        }
    }

    std::vector<LegacyImportIssue> planIssues;
    std::vector<std::vector<const PortableRecord *>> topicsOfWork(works.size());
    for (const PortableRecord &topic : topics) {
        const auto bid = legacyTextValue(topic.data, "bid");
        const auto work = bid ? workIndex.constFind(*bid) : workIndex.constEnd();
        if (work == workIndex.constEnd()) {
            // The bid goes along as the work id, so the issue shows which work was looked for; it
            // is absent when the topic names none.
            planIssues.push_back({QStringLiteral("orphan_topic_work_missing"), LegacyImportIssueSeverity::warning,
                                  topicsStore, topic.legacyId, bid});
        } else {
            topicsOfWork[*work].push_back(&topic);
        }
    }

    std::vector<std::size_t> order(works.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // Plans are produced in record order, and the fingerprint is taken over them in that same
    // order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t left, std::size_t right) { return recordLess(&works[left], &works[right]); });

    LegacyImportConservation conservation;
    conservation.sourceWorkCount = static_cast<qint64>(works.size());
    conservation.sourceTopicCount = static_cast<qint64>(topics.size());
    // Holds because orphans are the one kind of issue put in this list. Another kind added to it
    // would upset the topic sum.
    conservation.orphanTopicCount = static_cast<qint64>(planIssues.size());
    std::vector<LegacyWorkImportPlan> plans;
    plans.reserve(works.size());
    for (const std::size_t index : order) {
        qint64 mapped = 0;
        qint64 auxiliary = 0;
        WorkPlanner planner(source.product(), works[index], topicsOfWork[index], topicIndex, duplicateTopicIds);
        LegacyWorkImportPlan plan = planner.plan(mapped, auxiliary);
        if (plan.status == LegacyImportWorkStatus::ready) {
            ++conservation.readyWorkCount;
            conservation.mappedTopicCount += mapped;
            conservation.auxiliaryTopicCount += auxiliary;
        } else {
            ++conservation.blockedWorkCount;
            // A blocked work's topics all count as blocked, whatever their type. For example, 10
            // topics may split into 4 mapped, 1 auxiliary, 2 orphaned and 3 blocked.
            conservation.blockedTopicCount += plan.sourceTopicCount;
        }
        plans.push_back(std::move(plan));
    }
    if (!conservation.balances()) {
        failImport(QStringLiteral("Legacy import conservation counters do not balance."));
    }

    // Must be computed before the plans are moved into the result, which would leave nothing to
    // digest.
    const QString digest = legacyPlanFingerprint(
        source, legacyJsonList(plans, [](const auto &plan) { return plan.fingerprintJson(); }),
        legacyJsonList(planIssues, [](const auto &issue) { return issue.toJson(); }), conservation.toJson());
    return LegacyImportPlan(std::move(plans), conservation, digest);
}

} // namespace inkvale
