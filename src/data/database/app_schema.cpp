#include "data/database/app_schema.h"

#include "shared/domain/app_exception.h"

#include <QHash>

namespace inkvale {

namespace {

// Column builders: a NOT NULL column without default is required on insert.
ColumnSpec appSchemaColumn(const char *name, SqlColumnType type, bool nullable, std::optional<SqlValue> defaultValue,
                           const char *references = "") {
    const QString sqlName = QString::fromLatin1(name);
    return ColumnSpec{sqlName, AppSchema::fieldNameOf(sqlName), type, nullable, std::move(defaultValue),
                      QString::fromLatin1(references)};
}
ColumnSpec appSchemaRequiredText(const char *name, const char *references = "") {
    return appSchemaColumn(name, SqlColumnType::text, false, std::nullopt, references);
}
ColumnSpec appSchemaTextWithDefault(const char *name, const char *defaultText) {
    return appSchemaColumn(name, SqlColumnType::text, false, SqlValue(QString::fromUtf8(defaultText)));
}
ColumnSpec appSchemaNullableText(const char *name) { return appSchemaColumn(name, SqlColumnType::text, true, std::nullopt); }
ColumnSpec appSchemaRequiredInteger(const char *name) {
    return appSchemaColumn(name, SqlColumnType::integer, false, std::nullopt);
}
ColumnSpec appSchemaIntegerWithDefault(const char *name, qint64 defaultNumber) {
    return appSchemaColumn(name, SqlColumnType::integer, false, SqlValue(defaultNumber));
}
ColumnSpec appSchemaNullableInteger(const char *name) {
    return appSchemaColumn(name, SqlColumnType::integer, true, std::nullopt);
}
ColumnSpec appSchemaNullableReal(const char *name) { return appSchemaColumn(name, SqlColumnType::real, true, std::nullopt); }

TableSpec appSchemaTable(const char *name, QList<ColumnSpec> columns) {
    // Every table of this schema is keyed by its first column alone.
    const QString key = columns.first().name;
    return TableSpec{QString::fromLatin1(name), std::move(columns), {key}};
}

QList<TableSpec> buildAppSchemaTables() {
    const char *works = "REFERENCES story_works (id)";
    return {
        appSchemaTable("app_settings_entries",
                       {appSchemaRequiredText("key"), appSchemaRequiredText("value_json"), appSchemaRequiredInteger("updated_at")}),
        appSchemaTable("sync_queue_entries",
                       {appSchemaRequiredText("id"), appSchemaRequiredText("entity_type"), appSchemaRequiredText("entity_id"),
                        appSchemaRequiredText("action"), appSchemaRequiredText("payload_json"), appSchemaRequiredInteger("created_at"),
                        appSchemaNullableInteger("processed_at")}),
        appSchemaTable("story_works",
                       {appSchemaRequiredText("id"), appSchemaRequiredText("title"), appSchemaTextWithDefault("author", ""),
                        appSchemaTextWithDefault("subtitle", ""), appSchemaTextWithDefault("summary", ""), appSchemaNullableText("cover_uri"),
                        appSchemaTextWithDefault("status", "draft"), appSchemaTextWithDefault("primary_genre", ""),
                        appSchemaTextWithDefault("tags_json", "[]"), appSchemaIntegerWithDefault("word_count", 0),
                        appSchemaIntegerWithDefault("chapter_count", 0), appSchemaNullableInteger("planned_word_count"),
                        appSchemaNullableInteger("planned_words_per_chapter"), appSchemaNullableInteger("planned_chapter_count"),
                        appSchemaIntegerWithDefault("revision", 1), appSchemaNullableInteger("last_opened_at"),
                        appSchemaTextWithDefault("source_type", "user"), appSchemaRequiredInteger("created_at"),
                        appSchemaRequiredInteger("updated_at")}),
        appSchemaTable("story_work_covers",
                       {appSchemaRequiredText("work_id", works), appSchemaRequiredText("cover_id"), appSchemaNullableText("design_path"),
                        appSchemaNullableText("image_path"), appSchemaNullableText("thumbnail_path"),
                        appSchemaTextWithDefault("storage_type", "local"), appSchemaTextWithDefault("metadata_json", "{}"),
                        appSchemaRequiredInteger("created_at"), appSchemaRequiredInteger("updated_at")}),
        appSchemaTable("story_chapters",
                       {appSchemaRequiredText("id"), appSchemaRequiredText("work_id", works), appSchemaNullableText("parent_id"),
                        appSchemaTextWithDefault("kind", "chapter"), appSchemaRequiredText("title"), appSchemaRequiredInteger("sort_order"),
                        appSchemaTextWithDefault("status", "draft"), appSchemaNullableText("content_path"),
                        appSchemaNullableText("content_format"), appSchemaNullableText("content_hash"),
                        appSchemaIntegerWithDefault("word_count", 0), appSchemaTextWithDefault("summary", ""),
                        appSchemaTextWithDefault("summary_source", "manual"), appSchemaNullableInteger("summary_updated_at"),
                        appSchemaIntegerWithDefault("revision", 1), appSchemaNullableInteger("last_edited_at"),
                        appSchemaRequiredInteger("created_at"), appSchemaRequiredInteger("updated_at")}),
        appSchemaTable("story_chapter_cards",
                       {appSchemaRequiredText("chapter_id", "REFERENCES story_chapters (id) ON DELETE CASCADE"),
                        appSchemaRequiredText("work_id", works), appSchemaTextWithDefault("function_kind", ""),
                        appSchemaTextWithDefault("signals_json", "{}"), appSchemaTextWithDefault("open_threads_json", "[]"),
                        appSchemaTextWithDefault("content_hash", ""), appSchemaRequiredInteger("updated_at")}),
        appSchemaTable("story_blocks",
                       {appSchemaRequiredText("id"), appSchemaRequiredText("work_id", works), appSchemaNullableText("chapter_id"),
                        appSchemaRequiredText("kind"), appSchemaTextWithDefault("title", ""), appSchemaTextWithDefault("summary", ""),
                        appSchemaTextWithDefault("payload_json", "{}"), appSchemaTextWithDefault("source_type", "manual"),
                        appSchemaTextWithDefault("source_ref_json", "[]"), appSchemaNullableText("source_hash"),
                        appSchemaNullableReal("confidence"), appSchemaIntegerWithDefault("revision", 1), appSchemaRequiredInteger("created_at"),
                        appSchemaRequiredInteger("updated_at")}),
        appSchemaTable("story_graphs",
                       {appSchemaRequiredText("id"), appSchemaRequiredText("work_id", works), appSchemaRequiredText("kind"),
                        appSchemaRequiredText("title"), appSchemaTextWithDefault("status", "draft"), appSchemaIntegerWithDefault("revision", 1),
                        appSchemaNullableText("active_snapshot_id"), appSchemaTextWithDefault("payload_json", "{}"),
                        appSchemaRequiredInteger("created_at"), appSchemaRequiredInteger("updated_at")}),
        appSchemaTable("story_graph_nodes",
                       {appSchemaRequiredText("id"), appSchemaRequiredText("graph_id", "REFERENCES story_graphs (id)"),
                        appSchemaNullableText("block_id"), appSchemaRequiredText("node_type"), appSchemaRequiredText("label"),
                        appSchemaTextWithDefault("payload_json", "{}"), appSchemaIntegerWithDefault("sort_order", 0),
                        appSchemaRequiredInteger("created_at"), appSchemaRequiredInteger("updated_at")}),
        appSchemaTable("story_graph_edges",
                       {appSchemaRequiredText("id"), appSchemaRequiredText("graph_id", "REFERENCES story_graphs (id)"),
                        appSchemaRequiredText("from_node_id", "REFERENCES story_graph_nodes (id)"),
                        appSchemaRequiredText("to_node_id", "REFERENCES story_graph_nodes (id)"), appSchemaRequiredText("edge_type"),
                        appSchemaTextWithDefault("label", ""), appSchemaTextWithDefault("payload_json", "{}"),
                        appSchemaRequiredInteger("created_at"), appSchemaRequiredInteger("updated_at")}),
        appSchemaTable("story_projections",
                       {appSchemaRequiredText("id"), appSchemaRequiredText("work_id", works), appSchemaNullableText("chapter_id"),
                        appSchemaRequiredText("kind"), appSchemaRequiredText("input_hash"), appSchemaTextWithDefault("payload_json", "{}"),
                        appSchemaRequiredInteger("generated_at"), appSchemaNullableInteger("expires_at")}),
        appSchemaTable("story_suggestions",
                       {appSchemaRequiredText("id"), appSchemaRequiredText("work_id", works), appSchemaNullableText("chapter_id"),
                        appSchemaRequiredText("kind"), appSchemaRequiredText("target_type"), appSchemaNullableText("target_id"),
                        appSchemaTextWithDefault("status", "proposed"), appSchemaTextWithDefault("prompt_json", "{}"),
                        appSchemaTextWithDefault("payload_json", "{}"), appSchemaNullableText("context_hash"),
                        appSchemaRequiredInteger("created_at"), appSchemaRequiredInteger("updated_at"), appSchemaNullableInteger("applied_at")}),
        appSchemaTable("ai_analysis_runs",
                       {appSchemaRequiredText("id"), appSchemaRequiredText("work_id", works), appSchemaRequiredText("mode"),
                        appSchemaRequiredText("status"), appSchemaIntegerWithDefault("total_chapters", 0),
                        appSchemaIntegerWithDefault("completed_chapters", 0), appSchemaIntegerWithDefault("failed_chapters", 0),
                        appSchemaIntegerWithDefault("last_chapter_sort_order", -1), appSchemaTextWithDefault("last_state_json", "{}"),
                        appSchemaTextWithDefault("preflight_json", "{}"), appSchemaTextWithDefault("progress_json", "{}"),
                        appSchemaTextWithDefault("options_json", "{}"), appSchemaTextWithDefault("metrics_json", "{}"),
                        appSchemaRequiredInteger("started_at"), appSchemaNullableInteger("finished_at"), appSchemaNullableInteger("paused_at"),
                        appSchemaNullableText("error")}),
        appSchemaTable("ai_analysis_run_items",
                       {appSchemaRequiredText("id"), appSchemaRequiredText("run_id", "REFERENCES ai_analysis_runs (id)"),
                        appSchemaNullableText("chapter_id"), appSchemaRequiredText("kind"), appSchemaNullableText("target_id"),
                        appSchemaRequiredText("action"), appSchemaNullableText("suggestion_id"), appSchemaTextWithDefault("before_json", "{}"),
                        appSchemaTextWithDefault("after_json", "{}"), appSchemaTextWithDefault("evidence_json", "{}"),
                        appSchemaNullableReal("confidence"), appSchemaRequiredInteger("created_at")}),
        appSchemaTable("story_content_snapshots",
                       {appSchemaRequiredText("id"), appSchemaRequiredText("work_id", works),
                        appSchemaRequiredText("chapter_id", "REFERENCES story_chapters (id)"), appSchemaRequiredText("snapshot_path"),
                        appSchemaRequiredText("content_hash"), appSchemaTextWithDefault("reason", "autosave"),
                        appSchemaRequiredInteger("created_at")}),
        appSchemaTable("story_published_works",
                       {appSchemaRequiredText("id"), appSchemaRequiredText("work_id", works), appSchemaRequiredText("title"),
                        appSchemaTextWithDefault("status", "draft"), appSchemaNullableText("current_revision_id"),
                        appSchemaRequiredInteger("created_at"), appSchemaRequiredInteger("updated_at")}),
        appSchemaTable("story_published_revisions",
                       {appSchemaRequiredText("id"),
                        appSchemaRequiredText("published_work_id", "REFERENCES story_published_works (id)"),
                        appSchemaRequiredText("work_id", works), appSchemaRequiredInteger("revision_number"), appSchemaRequiredText("title"),
                        appSchemaTextWithDefault("snapshot_json", "{}"), appSchemaTextWithDefault("status", "ready"),
                        appSchemaRequiredInteger("created_at")}),
        appSchemaTable("story_published_units",
                       {appSchemaRequiredText("id"), appSchemaRequiredText("revision_id", "REFERENCES story_published_revisions (id)"),
                        appSchemaNullableText("chapter_id"), appSchemaTextWithDefault("kind", "chapter"), appSchemaRequiredText("title"),
                        appSchemaRequiredInteger("sort_order"), appSchemaTextWithDefault("content_markdown", ""),
                        appSchemaIntegerWithDefault("word_count", 0), appSchemaRequiredInteger("created_at")}),
        appSchemaTable("story_published_assets",
                       {appSchemaRequiredText("id"), appSchemaRequiredText("revision_id", "REFERENCES story_published_revisions (id)"),
                        appSchemaRequiredText("asset_type"), appSchemaRequiredText("asset_uri"), appSchemaTextWithDefault("metadata_json", "{}"),
                        appSchemaRequiredInteger("created_at")}),
    };
}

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

QString ColumnSpec::definition() const {
    QString text = AppSchema::quoted(name) + QLatin1Char(' ') + appSchemaTypeName(type) +
                   (nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    if (defaultValue) {
        text += QStringLiteral(" DEFAULT ") + AppSchema::literal(*defaultValue);
    }
    if (!references.isEmpty()) {
        text += QLatin1Char(' ') + references;
    }
    return text;
}

int TableSpec::columnIndex(const QString &columnName) const {
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].name == columnName) {
            return i;
        }
    }
    return -1;
}

const ColumnSpec *TableSpec::column(const QString &columnName) const {
    const int index = columnIndex(columnName);
    return index < 0 ? nullptr : &columns[index];
}

QStringList TableSpec::requiredFields() const {
    QStringList fields;
    for (const ColumnSpec &spec : columns) {
        if (spec.requiredOnInsert()) {
            fields << spec.fieldName;
        }
    }
    return fields;
}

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

const QList<TableSpec> &AppSchema::tables() {
    static const QList<TableSpec> all = buildAppSchemaTables();
    return all;
}

const TableSpec &AppSchema::table(const QString &name) {
    static const QHash<QString, qsizetype> byName = [] {
        QHash<QString, qsizetype> map;
        for (qsizetype i = 0; i < tables().size(); ++i) {
            map.insert(tables()[i].name, i);
        }
        return map;
    }();
    const auto it = byName.constFind(name);
    if (it == byName.constEnd()) {
        throw StateError(QStringLiteral("No table in the schema: ") + name);
    }
    return tables()[*it];
}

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

QString AppSchema::literal(const SqlValue &value) {
    switch (value.type()) {
    case SqlValue::Type::text: {
        QString text = value.text();
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }
    case SqlValue::Type::integer:
        return QString::number(value.integer());
    case SqlValue::Type::real:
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
