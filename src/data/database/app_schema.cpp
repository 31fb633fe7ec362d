/*
 * Holds the database schema as plain data and turns that data into SQL text; nothing here runs a
 * statement. Small builders make column specs, these are grouped into table specs, and the
 * finished list is built once on first use and only read afterwards. A create statement is
 * assembled from the bottom up: each column writes its own definition, using the shared helpers
 * for quoting names and writing default literals. Lookups by table name go through a hash of
 * positions into the same list, so the list is built before the hash. Index statements stand apart
 * as fixed text and repeat table and column names by hand.
 */
#include "data/database/app_schema.h"

#include "shared/domain/app_exception.h"

#include <QHash>

namespace inkvale {

namespace {

// Column builders, one per kind of column of this schema. A NOT NULL column without a
// default is required on insert.
struct AppSchemaColumns {
    // The builders below all end here, so the field name is always derived from the SQL name and
    // the two cannot drift apart. An empty optional for the default means no DEFAULT clause at
    // all, which differs from a default that holds zero.
    static ColumnSpec make(const char *name, SqlColumnType type, bool nullable, std::optional<SqlValue> defaultValue,
                           const char *references = "") {
        const QString sqlName = QString::fromLatin1(name);
        return ColumnSpec{sqlName, AppSchema::fieldNameOf(sqlName), type, nullable, std::move(defaultValue),
                          QString::fromLatin1(references)};
    }
    // Gives a NOT NULL column without a default. SQLite lets NULL into a primary key that is not
    // an integer rowid key, so text keys depend on the explicit NOT NULL that this builder brings.
    static ColumnSpec text(const char *name, const char *references = "") {
        return make(name, SqlColumnType::text, false, std::nullopt, references);
    }
    // A column built this way may be left out of an insert: "status" with "draft" yields DEFAULT
    // 'draft'. The text is given unescaped, since the quotes are added when the definition is
    // written.
    static ColumnSpec textOr(const char *name, const char *defaultText) {
        return make(name, SqlColumnType::text, false, SqlValue(QString::fromUtf8(defaultText)));
    }
    static ColumnSpec nullableText(const char *name) { return make(name, SqlColumnType::text, true, std::nullopt); }
    static ColumnSpec integer(const char *name) { return make(name, SqlColumnType::integer, false, std::nullopt); }
    // A default of 0 still counts as a default, because the optional is tested for presence and
    // not for its number; "word_count" therefore isn't a required field.
    static ColumnSpec integerOr(const char *name, qint64 defaultNumber) {
        return make(name, SqlColumnType::integer, false, SqlValue(defaultNumber));
    }
    static ColumnSpec nullableInteger(const char *name) {
        return make(name, SqlColumnType::integer, true, std::nullopt);
    }
    static ColumnSpec nullableReal(const char *name) { return make(name, SqlColumnType::real, true, std::nullopt); }

    // Every table of this schema is keyed by its first column alone.
    static TableSpec table(const char *name, QList<ColumnSpec> columns) {
        // The key name is copied out before the list is moved into the spec on the next line; a
        // reference into the list would depend on where its elements end up. The list must hold at
        // least one column, and putting another column first changes the table's primary key.
        const QString key = columns.first().name;
        return TableSpec{QString::fromLatin1(name), std::move(columns), {key}};
    }
};

// Columns such as "parent_id", "block_id" or "current_revision_id" hold ids without a REFERENCES
// clause, so SQLite doesn't check that the row they name exists. Code that deletes or moves such
// rows has to look after these ids itself.
QList<TableSpec> buildAppSchemaTables() {
    using C = AppSchemaColumns;
    // The clause is pasted into the column definition as written, so the table name inside it must
    // be kept in step with the "story_works" entry below. It has no ON DELETE action: where
    // foreign keys are enforced, a work can't be deleted while rows still refer to it.
    const char *works = "REFERENCES story_works (id)";
    // A table stands after the tables it refers to, for example graphs, then nodes, then edges.
    // Creating or filling tables in list order thus puts parents before children, and emptying
    // them in reverse order removes children first. Keep this when adding a table.
    return {
        C::table("app_settings_entries",
                 {C::text("key"),
                  C::text("value_json"),
                  C::integer("updated_at")}),
        C::table("sync_queue_entries",
                 {C::text("id"),
                  C::text("entity_type"),
                  C::text("entity_id"),
                  C::text("action"),
                  C::text("payload_json"),
                  C::integer("created_at"),
                  C::nullableInteger("processed_at")}),
        C::table("story_works",
                 {C::text("id"),
                  C::text("title"),
                  C::textOr("author", ""),
                  C::textOr("subtitle", ""),
                  C::textOr("summary", ""),
                  C::nullableText("cover_uri"),
                  C::textOr("status", "draft"),
                  C::textOr("primary_genre", ""),
                  C::textOr("tags_json", "[]"),
                  C::integerOr("word_count", 0),
                  C::integerOr("chapter_count", 0),
                  C::nullableInteger("planned_word_count"),
                  C::nullableInteger("planned_words_per_chapter"),
                  C::nullableInteger("planned_chapter_count"),
                  C::integerOr("revision", 1),
                  C::nullableInteger("last_opened_at"),
                  C::textOr("source_type", "user"),
                  C::integer("created_at"),
                  C::integer("updated_at")}),
        C::table("story_work_covers",
                 {C::text("work_id", works),
                  C::text("cover_id"),
                  C::nullableText("design_path"),
                  C::nullableText("image_path"),
                  C::nullableText("thumbnail_path"),
                  C::textOr("storage_type", "local"),
                  C::textOr("metadata_json", "{}"),
                  C::integer("created_at"),
                  C::integer("updated_at")}),
        C::table("story_chapters",
                 {C::text("id"),
                  C::text("work_id", works),
                  C::nullableText("parent_id"),
                  C::textOr("kind", "chapter"),
                  C::text("title"),
                  C::integer("sort_order"),
                  C::textOr("status", "draft"),
                  C::nullableText("content_path"),
                  C::nullableText("content_format"),
                  C::nullableText("content_hash"),
                  C::integerOr("word_count", 0),
                  C::textOr("summary", ""),
                  C::textOr("summary_source", "manual"),
                  C::nullableInteger("summary_updated_at"),
                  C::integerOr("revision", 1),
                  C::nullableInteger("last_edited_at"),
                  C::integer("created_at"),
                  C::integer("updated_at")}),
        C::table("story_chapter_cards",
                 {C::text("chapter_id", "REFERENCES story_chapters (id) ON DELETE CASCADE"),
                  C::text("work_id", works),
                  C::textOr("function_kind", ""),
                  C::textOr("signals_json", "{}"),
                  C::textOr("open_threads_json", "[]"),
                  C::textOr("content_hash", ""),
                  C::integer("updated_at")}),
        C::table("story_blocks",
                 {C::text("id"),
                  C::text("work_id", works),
                  C::nullableText("chapter_id"),
                  C::text("kind"),
                  C::textOr("title", ""),
                  C::textOr("summary", ""),
                  C::textOr("payload_json", "{}"),
                  C::textOr("source_type", "manual"),
                  C::textOr("source_ref_json", "[]"),
                  C::nullableText("source_hash"),
                  C::nullableReal("confidence"),
                  C::integerOr("revision", 1),
                  C::integer("created_at"),
                  C::integer("updated_at")}),
        C::table("story_graphs",
                 {C::text("id"),
                  C::text("work_id", works),
                  C::text("kind"),
                  C::text("title"),
                  C::textOr("status", "draft"),
                  C::integerOr("revision", 1),
                  C::nullableText("active_snapshot_id"),
                  C::textOr("payload_json", "{}"),
                  C::integer("created_at"),
                  C::integer("updated_at")}),
        C::table("story_graph_nodes",
                 {C::text("id"),
                  C::text("graph_id", "REFERENCES story_graphs (id)"),
                  C::nullableText("block_id"),
                  C::text("node_type"),
                  C::text("label"),
                  C::textOr("payload_json", "{}"),
                  C::integerOr("sort_order", 0),
                  C::integer("created_at"),
                  C::integer("updated_at")}),
        C::table("story_graph_edges",
                 {C::text("id"),
                  C::text("graph_id", "REFERENCES story_graphs (id)"),
                  C::text("from_node_id", "REFERENCES story_graph_nodes (id)"),
                  C::text("to_node_id", "REFERENCES story_graph_nodes (id)"),
                  C::text("edge_type"),
                  C::textOr("label", ""),
                  C::textOr("payload_json", "{}"),
                  C::integer("created_at"),
                  C::integer("updated_at")}),
        C::table("story_projections",
                 {C::text("id"),
                  C::text("work_id", works),
                  C::nullableText("chapter_id"),
                  C::text("kind"),
                  C::text("input_hash"),
                  C::textOr("payload_json", "{}"),
                  C::integer("generated_at"),
                  C::nullableInteger("expires_at")}),
        C::table("story_suggestions",
                 {C::text("id"),
                  C::text("work_id", works),
                  C::nullableText("chapter_id"),
                  C::text("kind"),
                  C::text("target_type"),
                  C::nullableText("target_id"),
                  C::textOr("status", "proposed"),
                  C::textOr("prompt_json", "{}"),
                  C::textOr("payload_json", "{}"),
                  C::nullableText("context_hash"),
                  C::integer("created_at"),
                  C::integer("updated_at"),
                  C::nullableInteger("applied_at")}),
        C::table("ai_analysis_runs",
                 {C::text("id"),
                  C::text("work_id", works),
                  C::text("mode"),
                  C::text("status"),
                  C::integerOr("total_chapters", 0),
                  C::integerOr("completed_chapters", 0),
                  C::integerOr("failed_chapters", 0),
                  C::integerOr("last_chapter_sort_order", -1),
                  C::textOr("last_state_json", "{}"),
                  C::textOr("preflight_json", "{}"),
                  C::textOr("progress_json", "{}"),
                  C::textOr("options_json", "{}"),
                  C::textOr("metrics_json", "{}"),
                  C::integer("started_at"),
                  C::nullableInteger("finished_at"),
                  C::nullableInteger("paused_at"),
                  C::nullableText("error")}),
        C::table("ai_analysis_run_items",
                 {C::text("id"),
                  C::text("run_id", "REFERENCES ai_analysis_runs (id)"),
                  C::nullableText("chapter_id"),
                  C::text("kind"),
                  C::nullableText("target_id"),
                  C::text("action"),
                  C::nullableText("suggestion_id"),
                  C::textOr("before_json", "{}"),
                  C::textOr("after_json", "{}"),
                  C::textOr("evidence_json", "{}"),
                  C::nullableReal("confidence"),
                  C::integer("created_at")}),
        C::table("story_content_snapshots",
                 {C::text("id"),
                  C::text("work_id", works),
                  C::text("chapter_id", "REFERENCES story_chapters (id)"),
                  C::text("snapshot_path"),
                  C::text("content_hash"),
                  C::textOr("reason", "autosave"),
                  C::integer("created_at")}),
        C::table("story_published_works",
                 {C::text("id"),
                  C::text("work_id", works),
                  C::text("title"),
                  C::textOr("status", "draft"),
                  C::nullableText("current_revision_id"),
                  C::integer("created_at"),
                  C::integer("updated_at")}),
        C::table("story_published_revisions",
                 {C::text("id"),
                  C::text("published_work_id", "REFERENCES story_published_works (id)"),
                  C::text("work_id", works),
                  C::integer("revision_number"),
                  C::text("title"),
                  C::textOr("snapshot_json", "{}"),
                  C::textOr("status", "ready"),
                  C::integer("created_at")}),
        C::table("story_published_units",
                 {C::text("id"),
                  C::text("revision_id", "REFERENCES story_published_revisions (id)"),
                  C::nullableText("chapter_id"),
                  C::textOr("kind", "chapter"),
                  C::text("title"),
                  C::integer("sort_order"),
                  C::textOr("content_markdown", ""),
                  C::integerOr("word_count", 0),
                  C::integer("created_at")}),
        C::table("story_published_assets",
                 {C::text("id"),
                  C::text("revision_id", "REFERENCES story_published_revisions (id)"),
                  C::text("asset_type"),
                  C::text("asset_uri"),
                  C::textOr("metadata_json", "{}"),
                  C::integer("created_at")}),
    };
}

// The switch has no default branch, so a compiler can warn when a new column type is added without
// a name here. The return after it is reached only by a value outside the enumerators and gives a
// column with no declared type.
QString appSchemaTypeName(SqlColumnType type) {
    switch (type) {
    case SqlColumnType::text:
        return QStringLiteral("TEXT");
    case SqlColumnType::integer:
        return QStringLiteral("INTEGER");
    case SqlColumnType::real:
        return QStringLiteral("REAL");
    }
    return {};
}

} // namespace

// The pieces follow a fixed order: name, type, nullability, default, references. For example, the
// work id of a chapter becomes "work_id" TEXT NOT NULL REFERENCES story_works (id), and its status
// becomes "status" TEXT NOT NULL DEFAULT 'draft'.
QString ColumnSpec::definition() const {
    QString text = AppSchema::quoted(name) + QLatin1Char(' ') + appSchemaTypeName(type) +
                   (nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    // Tests whether a default was given, not what it is, so an integer default of 0 is still
    // written as DEFAULT 0.
    if (defaultValue) {
        text += QStringLiteral(" DEFAULT ") + AppSchema::literal(*defaultValue);
    }
    if (!references.isEmpty()) {
        text += QLatin1Char(' ') + references;
    }
    return text;
}

// Searches from the front and compares case-sensitively, although SQLite itself ignores case in
// names. The result is the position in declaration order, counted from 0: in "story_chapters",
// "title" gives 4. An unknown name gives -1, which callers must check before indexing.
int TableSpec::columnIndex(const QString &columnName) const {
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].name == columnName) {
            return i;
        }
    }
    return -1;
}

// The pointer leads into this table's own column list, so it is valid only while the spec lives
// and its columns stay unchanged. For specs taken from the shared schema list that is the rest of
// the program. An unknown name gives null.
const ColumnSpec *TableSpec::column(const QString &columnName) const {
    const int index = columnIndex(columnName);
    return index < 0 ? nullptr : &columns[index];
}

// Returns field names, not SQL names. For "sync_queue_entries" the result is id, entityType,
// entityId, action, payloadJson, createdAt; processedAt is left out because it may be null. Key
// columns are included like the others.
QStringList TableSpec::requiredFields() const {
    QStringList fields;
    for (const ColumnSpec &spec : columns) {
        if (spec.requiredOnInsert()) {
            fields << spec.fieldName;
        }
    }
    return fields;
}

// For "app_settings_entries" this gives CREATE TABLE IF NOT EXISTS "app_settings_entries" ("key"
// TEXT NOT NULL, "value_json" TEXT NOT NULL, "updated_at" INTEGER NOT NULL, PRIMARY KEY ("key"));
// and on a file that already has the table it does nothing. A column added to the list above
// therefore reaches an existing file only through an upgrade step.
QString TableSpec::createStatement() const {
    QStringList parts;
    for (const ColumnSpec &spec : columns) {
        parts << spec.definition();
    }
    QStringList keys;
    for (const QString &key : primaryKey) {
        keys << AppSchema::quoted(key);
    }
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + AppSchema::quoted(name) + QStringLiteral(" (") +
           parts.join(QStringLiteral(", ")) + QStringLiteral(", PRIMARY KEY (") + keys.join(QStringLiteral(", ")) +
           QStringLiteral("));");
}

// The language guarantees that the list is built once, even if two threads make the first call
// together. References and pointers into it stay valid until the program ends. The function that
// builds it must not call back into this one, since re-entering the initialisation of a static is
// undefined.
const QList<TableSpec> &AppSchema::tables() {
    static const QList<TableSpec> all = buildAppSchemaTables();
    return all;
}

// IF NOT EXISTS looks at the index name only. If a column list changes here under the same name,
// files that already have the index keep the old one, so a changed index needs a new name or an
// explicit drop. A renamed column has to be changed here as well as in its table.
const QStringList &AppSchema::indexStatements() {
    static const QStringList statements = {
        // Chapter lists, placement and shifting by position; with the word count it also
        // answers a work's statistics without reading the table.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"story_chapters_work_order\" "
                       "ON \"story_chapters\" (\"work_id\", \"sort_order\", \"word_count\")"),
        // The preface and appendix of a work.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"story_chapters_work_kind\" "
                       "ON \"story_chapters\" (\"work_id\", \"kind\", \"sort_order\")"),
        // A revision's units in order: without it reading one revision scans every revision's
        // text and sorts the whole book through a temporary file.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"story_published_units_revision_order\" "
                       "ON \"story_published_units\" (\"revision_id\", \"sort_order\")"),
        // A run's items in order (history, rollback, resumed region accounts).
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"ai_analysis_run_items_run_created\" "
                       "ON \"ai_analysis_run_items\" (\"run_id\", \"created_at\")"),
        // The resumable and the last completed run of a work.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"ai_analysis_runs_work_mode_status\" "
                       "ON \"ai_analysis_runs\" (\"work_id\", \"mode\", \"status\")"),
        // The analyses of one chapter version, looked up by every mapping and status read.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"story_suggestions_work_chapter_context\" "
                       "ON \"story_suggestions\" (\"work_id\", \"chapter_id\", \"context_hash\")"),
    };
    return statements;
}

const TableSpec &AppSchema::table(const QString &name) {
    // Stores positions rather than copies of the specs: "story_works" maps to 2. The positions
    // stay right because the list never changes once built. Filling the map calls for the list, so
    // the dependency must run in this direction only.
    static const QHash<QString, qsizetype> byName = [] {
        QHash<QString, qsizetype> map;
        for (qsizetype i = 0; i < tables().size(); ++i) {
            map.insert(tables()[i].name, i);
        }
        return map;
    }();
    const auto it = byName.constFind(name);
    // An unknown name throws instead of returning an empty spec, so a misspelt table stops at
    // once. The match is exact, including case.
    if (it == byName.constEnd()) {
        throw StateError(QStringLiteral("No table in the schema: ") + name);
    }
    return tables()[*it];
}

// An underscore is dropped and sets a flag that makes the next character upper case:
// "planned_words_per_chapter" becomes "plannedWordsPerChapter". Doubled underscores collapse into
// one, so "a_b" and "a__b" would both give "aB"; column names within a table must differ by more
// than that.
QString AppSchema::fieldNameOf(const QString &columnName) {
    QString field;
    field.reserve(columnName.size());
    bool upper = false;
    for (const QChar ch : columnName) {
        if (ch == QLatin1Char('_')) {
            upper = true;
            continue;
        }
        field += upper ? ch.toUpper() : ch;
        upper = false;
    }
    return field;
}

// Writes a value straight into SQL text, which a DEFAULT clause needs because it can't take bound
// parameters.
QString AppSchema::literal(const SqlValue &value) {
    switch (value.type()) {
    case SqlValue::Type::text: {
        QString text = value.text();
        // Without doubling, an inner quote would end the literal early: it's becomes 'it''s'.
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }
    case SqlValue::Type::integer:
        return QString::number(value.integer());
    case SqlValue::Type::real:
        // Seventeen significant digits are enough to read back the same double, so 0.1 is written
        // as 0.10000000000000001. The number is formatted with a point whatever the user's locale,
        // as SQL requires.
        return QString::number(value.real(), 'g', 17);
    default:
        return QStringLiteral("NULL");
    }
}

QString AppSchema::quoted(const QString &name) {
    QString text = name;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace inkvale
