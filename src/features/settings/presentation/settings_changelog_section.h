#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_package_info.h"
#include "features/settings/data/settings_update_service.h"

#include <QList>
#include <QPointer>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace inkvale {

// A release note's document: it never loads a resource (no file, no network image) and
// counts what was asked of it.
class ReleaseNoteDocument : public QTextDocument {
    Q_OBJECT
public:
    using QTextDocument::QTextDocument;
    static int resourceRequests();

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

// A note's Markdown body: raw HTML is not parsed, images are dropped, links are coloured but
// inert, and the text is not selectable. Without a list line, single line breaks stay line
// breaks.
class ReleaseNotesBody : public QTextEdit {
    Q_OBJECT
public:
    explicit ReleaseNotesBody(const QString &markdown, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The text the Markdown reader is given: when no line is a list line, every line break
    // inside a paragraph becomes a hard break.
    static QString _prepareMarkdown(const QString &markdown);
    // Whether a line begins a list item ("- ", "* ", "+ " after optional blanks).
    static bool hasListLine(const QString &markdown);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _applyStyle();

    QString _markdown;
    QPointer<QTextDocument> _document;
};

// The release notes page's section: the installed version, the note of that version (or the
// newest) highlighted, and the history of the others behind a toggle. It loads once; a
// change of language or theme only redraws it.
class SettingsChangelogSection : public QWidget {
    Q_OBJECT
public:
    SettingsChangelogSection(AppPackageInfo packageInfo, std::shared_ptr<SettingsUpdateService> updateService,
                             QWidget *parent = nullptr);

    const QList<SettingsReleaseNote> &notes() const { return _notes; }
    bool isLoading() const { return _loading; }
    bool isHistoryExpanded() const { return _historyExpanded; }
    // The first note of the installed version, else the first; nothing without notes.
    std::optional<SettingsReleaseNote> _currentNote() const;

    UiTask<> _load();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _rebuild();
    QWidget *_buildStatePart();
    QWidget *_buildCurrentVersionTile();
    QWidget *_buildNotesBlock(const QString &title, const SettingsReleaseNote &note, const QString &metaLabel,
                              bool highlighted, const QString &objectName);

    AppPackageInfo _packageInfo;
    std::shared_ptr<SettingsUpdateService> _service;
    QList<SettingsReleaseNote> _notes;
    bool _loading = true;
    bool _failed = false;
    bool _historyExpanded = false;
    bool _loadStarted = false;
    AppGeneration _loadGeneration;
    QVBoxLayout *_layout = nullptr;
    QWidget *_content = nullptr;
};

} // namespace inkvale
