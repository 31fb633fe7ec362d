/*
 * Turns the rows of chosen tables into one text, so that a test can compare database states before
 * and after a call as two strings. The two lists feed that dump and share no table, so a changed
 * row shows up in just one of the two dumps. Each table is read by its own blocking select, one
 * after another, so nothing should be writing while a dump is taken.
 */
#include "portable_backup_test_support.h"

#include "app/platform/app_tasks.h"

namespace inkvale::test {

QStringList portableStoryTables() {
    return {QStringLiteral("story_works"),        QStringLiteral("story_work_covers"),
            QStringLiteral("story_chapters"),     QStringLiteral("story_chapter_cards"),
            QStringLiteral("story_blocks"),       QStringLiteral("story_graphs"),
            QStringLiteral("story_graph_nodes"),  QStringLiteral("story_graph_edges"),
            QStringLiteral("story_content_snapshots")};
}

QStringList portableUntouchedTables() {
    return {QStringLiteral("story_projections"),       QStringLiteral("story_suggestions"),
            QStringLiteral("ai_analysis_runs"),        QStringLiteral("ai_analysis_run_items"),
            QStringLiteral("story_published_works"),   QStringLiteral("story_published_revisions"),
            QStringLiteral("story_published_units"),   QStringLiteral("story_published_assets"),
            QStringLiteral("app_settings_entries")};
}

QString dumpTables(AppDatabase &database, const QStringList &tables) {
    QStringList lines;
    for (const QString &table : tables) {
        // The heading keeps equal rows of different tables apart, and an empty table still shows
        // as its heading alone.
        lines << QStringLiteral("[%1]").arg(table);
        const QString sql = QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table);
        const SqlRows rows = blockingWait(database.select(sql));
        for (qsizetype row = 0; row < rows.size(); ++row) {
            QStringList values;
            for (int column = 0; column < rows.columnCount(); ++column) {
                const SqlValue &value = rows.at(row, column);
                // The type number keeps an integer 1 apart from a real 1.0 even where both display
                // alike. The value goes in last, so a percent marker inside it is not taken for a
                // placeholder.
                values << QStringLiteral("%1=%2:%3")
                              .arg(rows.columns().at(column))
                              .arg(int(value.type()))
                              .arg(value.toDisplayString());
            }
            lines << values.join(QLatin1Char(' '));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace inkvale::test
