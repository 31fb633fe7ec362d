/*
 * Lists damaged and hostile works archives, each with the codes that the preview and the restore
 * are expected to fail with. Many cases start from validEntries, a small sound archive, and spoil
 * one thing in it through withEntry or another manifest, so the refusal can be traced to that one
 * change. Building the list writes no file: a row's make function writes its archive when a test
 * calls it with a path. The manifest helpers produce counts that either match those entries or
 * claim more than they hold.
 */
#pragma once

#include "data_management_test_support.h"

#include <functional>

namespace inkvale::test {

// The counts of one work and one file match validEntries. It gives no chapterCount and no tables
// list; extra can add them as raw JSON members without a leading comma, which is put in here. An
// extra of "chapterCount":1 ends the text with ,"chapterCount":1}.
inline QByteArray manifestBytes(const QString &extra = {}) {
    QString text = QStringLiteral("{\"kind\":\"works_backup\",\"formatVersion\":1,\"createdAt\":\"2026-03-14T09:05:07.123\","
                                  "\"appVersion\":\"1.0.0+1\",\"schemaVersion\":16,\"workCount\":1,\"fileCount\":1");
    if (!extra.isEmpty()) text += QLatin1Char(',') + extra;
    return (text + QLatin1Char('}')).toUtf8();
}

// A manifest that counts works, chapters and files, with more keys when given.
inline QByteArray countedManifest(int works, int chapters, int files, const QByteArray &more = {}) {
    // Here more must bring its own leading comma, unlike the extra of manifestBytes, or the result
    // is not JSON. Against validEntries, which holds one work, one chapter and one file, the
    // counts 1, 1, 1 are true, while 1, 2, 1 claims a chapter that is not there and the refusal
    // names story_chapters.
    return "{\"kind\":\"works_backup\",\"formatVersion\":1,\"schemaVersion\":16,\"workCount\":" + QByteArray::number(works) +
           ",\"fileCount\":" + QByteArray::number(files) + ",\"chapterCount\":" + QByteArray::number(chapters) + more + "}";
}

// The manifest of a full backup, listing the 17 tables, as the only entry would carry it.
inline QByteArray hollowManifest(int works, int files) {
    // Quotes the names and puts a comma before all but the first. The names come from
    // worksBackupTables, so the list follows the service's own when a table is added. With 4 works
    // and 62 files as its only entry, an archive claims a library it does not carry.
    QByteArray tables;
    for (const QString &table : worksBackupTables()) tables += (tables.isEmpty() ? "\"" : ",\"") + table.toUtf8() + "\"";
    return countedManifest(works, 0, files, ",\"tables\":[" + tables + "]");
}

// A small valid archive: one work with one chapter and its file.
inline QList<ArchiveEntry> validEntries(const QByteArray &manifest = manifestBytes()) {
    // The order matters to callers: the manifest is at index 0, where mid(1) drops it, and the
    // works table at index 1, where removeAt(1) does. The ids have to agree as well: chapter ca
    // belongs to work wa, and its content_path is the last entry's name without
    // files/plumet_workspace/.
    return {
        {QStringLiteral("manifest.json"), manifest},
        {QStringLiteral("data/story_works.json"),
         R"([{"id":"wa","title":"From the archive","status":"draft","created_at":1,"updated_at":1}])"},
        {QStringLiteral("data/story_chapters.json"),
         R"([{"id":"ca","work_id":"wa","title":"One","sort_order":0,"content_path":"works/wa/chapters/ca.md","created_at":1,"updated_at":1}])"},
        {QStringLiteral("files/plumet_workspace/works/wa/chapters/ca.md"), "archived words\n"},
    };
}

// Replaces the entry of the same name where it stands, or appends a new one. It therefore cannot
// produce a repeated name. The list is taken by value, so the caller's own stays as it was.
inline QList<ArchiveEntry> withEntry(QList<ArchiveEntry> entries, const ArchiveEntry &entry) {
    for (ArchiveEntry &existing : entries) {
        if (existing.name == entry.name) {
            existing = entry;
            return entries;
        }
    }
    entries.append(entry);
    return entries;
}

// An archive the works restore must refuse before anything changes: how it is made, the code
// the preview and the restore fail with ("ok": the preview accepts it) and, for some, the
// message.
struct BadArchive {
    const char *label;
    // Writes the archive to the path it is given, and may be called again for another path.
    std::function<void(const QString &path)> make;
    // A preview can accept what the restore refuses, because it is not expected to object to the
    // values inside a row. A word_count of 18446744073709551616, one more than an unsigned 64-bit
    // integer can hold, gives ok here and backup_table_invalid on restore. Where the damage is in
    // the manifest, in the entry names or in the counts, both codes are the same.
    const char *previewCode;
    // Expects database_error where the rows are well formed but the table itself refuses them: a
    // work without a title, or two chapters with the id ca. Such a failure comes while rows are
    // being inserted, so earlier inserts have to be undone.
    const char *restoreCode;
    // Null where the row sets no expectation for the wording.
    const char *message = nullptr;
};

// The malicious and damaged archives, one row each.
inline QList<BadArchive> maliciousWorksArchives() {
    // Each returned function owns a copy of its list, so it stays usable after this function has
    // returned.
    const auto entries = [](QList<ArchiveEntry> list) { return [list](const QString &path) { writeArchive(path, list); }; };
    // Keeps the valid tables and the chapter file and swaps the manifest alone. The reference to
    // entries is used only while the list is being built; the function handed back holds just its
    // own copy of the entries.
    const auto manifest = [&entries](const QByteArray &bytes) { return entries(validEntries(bytes)); };
    // Every bracket is closed, 200,000 bytes in all, so the text is correct JSON and only its
    // depth of 100,000 can be the reason to refuse it. A parser that recurses without a limit
    // could run out of stack on it.
    QByteArray deep(100'000, '[');
    deep += QByteArray(100'000, ']');
    return {
        {"not a ZIP", [](const QString &path) { writeFile(path, "plain text, no archive"); }, "backup_archive_unreadable",
         "backup_archive_unreadable"},
        {"truncated",
         [](const QString &path) {
             writeArchive(path, validEntries());
             // The first half still begins like a ZIP, but the central directory sits at the end
             // of the file and is lost with the second half, so the entries cannot be listed.
             const QByteArray bytes = readFile(path);
             writeFile(path, bytes.left(bytes.size() / 2));
         },
         "backup_archive_unreadable", "backup_archive_unreadable"},
        {"no manifest", entries(validEntries().mid(1)), "backup_manifest_missing", "backup_manifest_missing",
         "Backup package is missing manifest.json."},
        {"manifest array", manifest("[1,2]"), "backup_manifest_invalid", "backup_manifest_invalid",
         "Backup manifest has an invalid structure."},
        {"invalid UTF-8", manifest("{\"kind\":\"works_\xff\xfe\"}"), "json_invalid", "json_invalid"},
        {"deep nesting", manifest(deep), "json_invalid", "json_invalid"},
        {"kind other", manifest(R"({"kind":"other","formatVersion":1})"), "backup_unsupported", "backup_unsupported",
         "Backup package is not a supported works backup."},
        {"format 0", manifest(R"({"kind":"works_backup","formatVersion":0})"), "backup_unsupported", "backup_unsupported"},
        {"format 2", manifest(R"({"kind":"works_backup","formatVersion":2})"), "backup_unsupported", "backup_unsupported"},
        {"format text", manifest(R"({"kind":"works_backup","formatVersion":"1"})"), "json_type_error", "json_type_error"},
        // The preview reads the chapters too, to count them.
        {"chapters an object",
         entries(withEntry(validEntries(), {QStringLiteral("data/story_chapters.json"), R"({"id":"c"})"})),
         "backup_table_invalid", "backup_table_invalid", "Backup table payload is invalid: story_chapters"},
        {"value an object",
         entries(withEntry(validEntries(), {QStringLiteral("data/story_works.json"),
                                            R"([{"id":"wa","title":{"x":1},"created_at":1,"updated_at":1}])"})),
         "ok", "backup_table_invalid", "Backup table payload is invalid: story_works"},
        {"value true",
         entries(withEntry(validEntries(), {QStringLiteral("data/story_works.json"),
                                            R"([{"id":"wa","title":"t","word_count":true,"created_at":1,"updated_at":1}])"})),
         "ok", "backup_table_invalid"},
        {"value 2^64",
         entries(withEntry(validEntries(), {QStringLiteral("data/story_works.json"),
                                            R"([{"id":"wa","title":"t","word_count":18446744073709551616,"created_at":1,"updated_at":1}])"})),
         "ok", "backup_table_invalid"},
        {"work id climbing",
         entries(withEntry(validEntries(), {QStringLiteral("data/story_works.json"),
                                            R"([{"id":"../w","title":"t","created_at":1,"updated_at":1}])"})),
         "ok", "backup_table_invalid"},
        {"files/../x", entries(withEntry(validEntries(), {QStringLiteral("files/../x"), "x"})), "backup_entry_unsafe",
         "backup_entry_unsafe"},
        {"files//etc/x", entries(withEntry(validEntries(), {QStringLiteral("files//etc/x"), "x"})), "backup_entry_unsafe",
         "backup_entry_unsafe"},
        {"the database", entries(withEntry(validEntries(), {QStringLiteral("files/app_loom.sqlite"), "x"})),
         "backup_entry_unsafe", "backup_entry_unsafe"},
        {"climbing out of the workspace",
         entries(withEntry(validEntries(), {QStringLiteral("files/plumet_workspace/../app_loom.sqlite"), "x"})),
         "backup_entry_unsafe", "backup_entry_unsafe"},
        {"a repeated name",
         [](const QString &path) {
             QList<ArchiveEntry> list = validEntries();
             // Appended directly, since withEntry would replace the first entry instead. The
             // archive then holds two different contents under one name, and which of them counts
             // would depend on how it is read.
             list.append({QStringLiteral("files/plumet_workspace/works/wa/chapters/ca.md"), "second"});
             writeArchive(path, list);
         },
         "backup_entry_unsafe", "backup_entry_unsafe"},
        // Archives that hold less than their manifest names: a restore would leave fewer works,
        // chapters or files than there were.
        {"only a manifest naming 4 works and 62 files",
         entries({{QStringLiteral("manifest.json"), hollowManifest(4, 62)}}), "backup_incomplete", "backup_incomplete"},
        {"no works entry",
         [](const QString &path) {
             QList<ArchiveEntry> list = validEntries();
             // Takes out data/story_works.json while the manifest still counts one work. The
             // chapter and its file remain, so the archive is not empty, yet it must be refused
             // with story_works named as the part that is missing.
             list.removeAt(1);
             writeArchive(path, list);
         },
         "backup_incomplete", "backup_incomplete", "The backup file holds less than its manifest names: story_works"},
        {"works counted that are not there", manifest(countedManifest(4, 1, 1)), "backup_incomplete", "backup_incomplete"},
        {"chapters counted that are not there", manifest(countedManifest(1, 2, 1)), "backup_incomplete", "backup_incomplete",
         "The backup file holds less than its manifest names: story_chapters"},
        {"files counted that are not there", manifest(countedManifest(1, 1, 3)), "backup_incomplete", "backup_incomplete",
         "The backup file holds less than its manifest names: files"},
        {"a listed table missing", manifest(countedManifest(1, 1, 1, R"(,"tables":["story_works","story_chapters","story_blocks"])")),
         "backup_incomplete", "backup_incomplete", "The backup file holds less than its manifest names: story_blocks"},
        // Entries that are no regular file of the works, or whose names are unsafe.
        {"a link, then a file through it",
         entries(validEntries() + QList<ArchiveEntry>{{QStringLiteral("files/plumet_workspace/evil-link2"), "/tmp", 0120777},
                                                      {QStringLiteral("files/plumet_workspace/evil-link2/evil-through9.txt"), "x"}}),
         "backup_entry_unsafe", "backup_entry_unsafe"},
        {"a link in a work",
         entries(withEntry(validEntries(), {QStringLiteral("files/plumet_workspace/works/wa/link"), "/etc/passwd", 0120777})),
         "backup_entry_unsafe", "backup_entry_unsafe"},
        {"a pipe in a work", entries(withEntry(validEntries(), {QStringLiteral("files/plumet_workspace/works/wa/pipe"), {}, 010644})),
         "backup_entry_unsafe", "backup_entry_unsafe"},
        {"an unknown 300 MiB file in the workspace",
         entries(withEntry(validEntries(), {QStringLiteral("files/plumet_workspace/huge.bin"), "x", 0100644, true, 300ul * 1024 * 1024})),
         "backup_entry_unsafe", "backup_entry_unsafe", "The backup file holds an entry outside the works: files/plumet_workspace/huge.bin"},
        {"a file in a folder of no work", entries(withEntry(validEntries(), {QStringLiteral("files/plumet_workspace/elsewhere/x.md"), "x"})),
         "backup_entry_unsafe", "backup_entry_unsafe"},
        {"a folder of no work", entries(withEntry(validEntries(), {QStringLiteral("files/plumet_workspace/elsewhere/"), {}, 040755})),
         "backup_entry_unsafe", "backup_entry_unsafe"},
        {"a top-level ../", entries(withEntry(validEntries(), {QStringLiteral("../evil.txt"), "x"})), "backup_entry_unsafe",
         "backup_entry_unsafe"},
        {"an absolute name", entries(withEntry(validEntries(), {QStringLiteral("/tmp/evil.txt"), "x"})), "backup_entry_unsafe",
         "backup_entry_unsafe"},
        {"a table name climbing", entries(withEntry(validEntries(), {QStringLiteral("data/../../story_works.json"), "[]"})),
         "backup_entry_unsafe", "backup_entry_unsafe"},
        {"a backslash name", entries(withEntry(validEntries(), {QStringLiteral("files\\plumet_workspace\\works\\x.md"), "x"})),
         "backup_entry_unsafe", "backup_entry_unsafe"},
        {"a row without a title",
         entries(withEntry(validEntries(), {QStringLiteral("data/story_works.json"),
                                            R"([{"id":"wa","created_at":1,"updated_at":1}])"})),
         "ok", "database_error"},
        {"a duplicate chapter id",
         entries(withEntry(validEntries(),
                           {QStringLiteral("data/story_chapters.json"),
                            R"([{"id":"ca","work_id":"wa","title":"A","sort_order":0,"created_at":1,"updated_at":1},
                                {"id":"ca","work_id":"wa","title":"B","sort_order":1,"created_at":1,"updated_at":1}])"})),
         "ok", "database_error"},
    };
}

} // namespace inkvale::test
