/*
 * Shows the release notes section and renders each note's Markdown in a read-only text widget. The
 * first show event starts a fetch through the update service; its outcome is kept in the list of
 * notes and a few flags, and the card is always drawn from these. A finished load, the history
 * toggle and a change of language or theme all go through the same rebuild, which drops the old
 * card and makes a new one. A generation number lets a later load overrule an earlier one that is
 * still waiting. The text widget reads its Markdown again at each theme change, strips pictures
 * before the text is laid out, and reports a height that follows its width.
 */
#include "features/settings/presentation/settings_changelog_section.h"

#include "app/platform/ui_task.h"
#include "app/platform/platform_profile.h"
#include "app/theme_service.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/ledger_timestamp.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_panel_colors.h"
#include "shared/presentation/shared_panels.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_rounded_box.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// One counter for the documents of the whole process, raised by loadResource and read through
// resourceRequests. It is not reset between documents, so compare two readings rather than
// expecting zero.
int releaseNoteResourceRequests = 0;

// The text is looked up at the moment of the call and then stays in the widget, which is why a
// change of language has to build the widgets again.
QString changelogText(const char *key) { return appText(QString::fromLatin1(key)); }

// Plain text is forced because QLabel otherwise guesses the format, and a version or message
// holding something like "<b>" would be read as markup. Without a colour the label keeps the
// palette it inherits.
QLabel *changelogLabel(const QString &text, QWidget *parent, std::optional<QColor> color = std::nullopt) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, *color);
        label->setPalette(palette);
    }
    return label;
}

} // namespace

// ---------------------------------------------------------------- the note's body

int ReleaseNoteDocument::resourceRequests() { return releaseNoteResourceRequests; }

// The base method would go on to ask the parent editor or read a local file. Returning an invalid
// variant without calling it ends the lookup here, and the document treats the resource as
// missing.
QVariant ReleaseNoteDocument::loadResource(int, const QUrl &) {
    ++releaseNoteResourceRequests;
    return {};
}

// The multiline option lets "^" match after each line break, so "Fixes\n- crash" counts through
// its second line. A blank must follow the marker, so "**bold**" does not count, and neither does
// a numbered line such as "1. crash".
bool ReleaseNotesBody::hasListLine(const QString &markdown) {
    static const QRegularExpression listLine(QStringLiteral("^[ \\t]*[-*+][ \\t]"),
                                             QRegularExpression::MultilineOption);
    return listLine.match(markdown).hasMatch();
}

// Markdown joins neighbouring lines of a paragraph unless the first ends in two blanks.
// "a\nb\n\nc" becomes "a  \nb\n\nc": "a" is followed by text and gets the blanks, "b" is followed
// by an empty line and "c" is the last, so both stay as they are.
QString ReleaseNotesBody::_prepareMarkdown(const QString &markdown) {
    // One list line is enough to leave the whole note untouched, so single breaks in its ordinary
    // paragraphs then follow the normal Markdown rule and become spaces.
    if (hasListLine(markdown)) return markdown;
    QStringList lines = markdown.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        // Two lines of one paragraph: the break between them is kept as a hard break.
        if (!lines[i].trimmed().isEmpty() && !lines[i + 1].trimmed().isEmpty()) lines[i] += QStringLiteral("  ");
    }
    return lines.join(QLatin1Char('\n'));
}

// The source text is kept because _applyStyle reads it afresh each time; the styled document
// cannot simply be recoloured from the theme.
ReleaseNotesBody::ReleaseNotesBody(const QString &markdown, QWidget *parent) : QTextEdit(parent), _markdown(markdown) {
    setObjectName(QStringLiteral("settings-changelog-markdown"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    setFrameShape(QFrame::NoFrame);
    // With both bars off, text beyond the widget's edge could not be reached. The widget therefore
    // has to be as tall as its text, which the size hints and resizeEvent take care of.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::ArrowCursor);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; }"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Colours and fonts are written into the text's own formats, so a theme change does not reach
    // them by itself and the document has to be made again.
    _applyStyle();
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _applyStyle(); });
}

// Builds a new document from the Markdown, removes its pictures, sets the block and character
// formats, and only then gives it to the editor in place of the last one.
void ReleaseNotesBody::_applyStyle() {
    // Read and styled in a document that nothing lays out yet: laying out a picture would read
    // it from wherever it points, so pictures from the server are left out first.
    auto *doc = new ReleaseNoteDocument(this);
    doc->setDocumentMargin(0);
    doc->setMarkdown(_prepareMarkdown(_markdown),
                     QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML));
    // Positions are gathered first and removed afterwards, as removing text would upset the
    // running iteration. Prepending puts the last picture first, so a removal does not shift those
    // still to come: with pictures at 5 and 20, taking out 20 leaves 5 valid, while the other
    // order would move 20 to 19.
    QList<std::pair<int, int>> images;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat()) images.prepend({fragment.position(), fragment.length()});
        }
    }
    for (const auto &[position, length] : images) {
        QTextCursor range(doc);
        range.setPosition(position);
        range.setPosition(position + length, QTextCursor::KeepAnchor);
        range.removeSelectedText();
    }
    // The list indent of the notes.
    doc->setIndentWidth(18);
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    const QFont body = sharedTextFont(SharedTextRole::bodyMedium);
    // Links get an underline in their own colour at half opacity, so it is fainter than the text
    // above it.
    QColor underline = colors.primary;
    underline.setAlphaF(0.5);
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        format.setLineHeight(145, QTextBlockFormat::ProportionalHeight);
        format.setBottomMargin(6);
        format.setTopMargin(0);
        cursor.setBlockFormat(format);
        // The bullet takes the block's colour; the text has its own.
        QTextCharFormat bullet = block.charFormat();
        bullet.setForeground(block.textList() ? colors.onSurfaceVariant : colors.onSurface);
        cursor.setBlockCharFormat(bullet);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            // This format holds just the font family, size and colours. It is merged into the
            // fragment, so properties it does not name, such as the bold or italic set by the
            // Markdown reader, survive.
            QTextCharFormat style;
            style.setFontFamilies(body.families());
            // A QFont set in points reports a pixel size of -1, and one set in pixels reports a
            // point size of -1, so the size is taken from whichever unit is in use.
            if (body.pixelSize() > 0) {
                style.setProperty(QTextFormat::FontPixelSize, body.pixelSize());
            } else {
                style.setFontPointSize(body.pointSizeF());
            }
            if (fragment.charFormat().isAnchor()) {
                style.setForeground(colors.primary);
                style.setFontUnderline(true);
                style.setUnderlineColor(underline);
            } else {
                style.setForeground(colors.onSurface);
            }
            QTextCursor range(doc);
            range.setPosition(fragment.position());
            range.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            range.mergeCharFormat(style);
        }
    }
    // The editor deletes its own first document itself; the later ones are ours.
    const QPointer<QTextDocument> previous = _document;
    // The document is handed over when its pictures are gone and its formats are set, so the
    // editor's first layout already sees the finished text.
    setDocument(doc);
    _document = doc;
    // On the first call there is no earlier document of ours, so the pointer is null and nothing
    // is deleted.
    if (previous) previous->deleteLater();
    // A new font or style can change the text's height, so the surrounding layout is told to ask
    // for the size hints again.
    updateGeometry();
}

// Measures by setting the width on the live document and putting the former width back, so the
// visible layout ends as it was. The width is at least 1, since a negative text width would mean
// no wrapping. The height is rounded up, 41.2 to 42, so the last line is not cut.
int ReleaseNotesBody::heightForWidth(int width) const {
    QTextDocument *doc = document();
    const qreal before = doc->textWidth();
    doc->setTextWidth(std::max(1, width));
    const int height = int(std::ceil(doc->size().height()));
    doc->setTextWidth(before);
    return height;
}

// Before the widget has a usable width, 320 stands in, so that the height is not worked out for a
// column one pixel wide.
QSize ReleaseNotesBody::sizeHint() const {
    const int width = this->width() > 1 ? this->width() : 320;
    return {width, heightForWidth(width)};
}

// The width may shrink to nothing, but the height may not fall below what the text needs at the
// present width.
QSize ReleaseNotesBody::minimumSizeHint() const { return {0, heightForWidth(std::max(1, width()))}; }

// A new width wraps the text differently, so the minimum height follows it, down as well as up.
// Setting it can cause another resize; once the height matches the text nothing more is asked for,
// which ends the round.
void ReleaseNotesBody::resizeEvent(QResizeEvent *event) {
    QTextEdit::resizeEvent(event);
    const int height = heightForWidth(viewport()->width());
    if (height != this->height()) {
        setMinimumHeight(height);
        updateGeometry();
    }
}

// ---------------------------------------------------------------- the section

SettingsChangelogSection::SettingsChangelogSection(AppPackageInfo packageInfo,
                                                   std::shared_ptr<SettingsUpdateService> updateService, QWidget *parent)
    : QWidget(parent), _packageInfo(std::move(packageInfo)), _service(std::move(updateService)) {
    setObjectName(QStringLiteral("settings-changelog-section"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    connectRetranslate(this, [this] { _rebuild(); });
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _rebuild(); });
}

// A widget is shown again each time its page returns, so the flag lets just the first show start a
// load. A failed load is not repeated here; that is left to the retry button.
void SettingsChangelogSection::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (_loadStarted) return;
    _loadStarted = true;
    detachTask(this, _load());
}

// Versions are compared as exact strings. With notes 1.5.0 and 1.4.0, an installed 1.4.0 gets the
// second and an installed 1.3.0 gets the first. The note is returned as a copy, so it does not
// depend on the list staying in place.
std::optional<SettingsReleaseNote> SettingsChangelogSection::_currentNote() const {
    if (_notes.isEmpty()) return std::nullopt;
    for (const SettingsReleaseNote &note : _notes) {
        if (note.version == _packageInfo.version) return note;
    }
    return _notes.first();
}

UiTask<> SettingsChangelogSection::_load() {
    // Set here too, so a load started directly also keeps the first show event from starting
    // another.
    _loadStarted = true;
    // Each load takes its own number. When two overlap, the earlier one finds after its wait that
    // its number is no longer current and leaves without touching the state.
    const quint64 generation = _loadGeneration.next();
    // Without a service the section goes straight to the failed state, with no fetch to wait for.
    if (!_service) {
        _loading = false;
        _failed = true;
        _rebuild();
        co_return;
    }
    // The flags change before the rebuild, so the progress ring is on screen while the fetch
    // waits.
    _loading = true;
    _failed = false;
    _rebuild();
    // The coroutine holds its own reference, which keeps the service alive until the fetch has
    // returned.
    const std::shared_ptr<SettingsUpdateService> service = _service;
    QList<SettingsReleaseNote> notes;
    bool failed = false;
    try {
        notes = co_await service->fetchReleaseNotes(AppLanguage::currentLanguageCode());
    } catch (...) {
        failed = true;
    }
    if (!_loadGeneration.isCurrent(generation)) co_return;
    _loading = false;
    // A failure leaves the earlier notes in the list, but the failed flag hides them until a later
    // load succeeds.
    if (failed) {
        _failed = true;
    } else {
        _notes = std::move(notes);
    }
    _rebuild();
}

// Replaces the whole card from the present state. Nothing inside a card is updated in place, so
// whatever must outlast a rebuild, such as the expanded history, has to be a member of the
// section.
void SettingsChangelogSection::_rebuild() {
    if (_content) {
        // Out of the tree at once; deleted later, as a button inside may be reporting its click.
        _layout->removeWidget(_content);
        _content->hide();
        // Without a parent the old card is also out of reach of findChild, which the history
        // toggle depends on to find the new button and not the old one.
        _content->setParent(nullptr);
        _content->deleteLater();
    }
    const SharedPanelColors colors = SharedFeatureSectionCard::panelColorsOf(this);
    auto *column = new QWidget;
    auto *rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(changelogLabel(changelogText("settingsWhatsNewPageDescription"), column, colors.mutedText));
    rows->addSpacing(12);
    rows->addWidget(_buildCurrentVersionTile());
    rows->addSpacing(12);
    rows->addWidget(_buildStatePart());
    auto *card = new SharedPanelSectionCard(colors, changelogText("settingsWhatsNew"), column, nullptr, true);
    _content = card;
    _layout->addWidget(card);
}

QWidget *SettingsChangelogSection::_buildCurrentVersionTile() {
    auto *leading = new QLabel;
    leading->setFixedSize(24, 24);
    sharedBindLineIcon(leading, QStringLiteral("newReleases"), [leading] { return SharedSchemeColors::of(leading).primary; });
    // Version 1.4.0 with build 27 reads "v1.4.0 (27)".
    const QString version = QStringLiteral("v") + _packageInfo.version + QStringLiteral(" (") + _packageInfo.buildNumber +
                            QLatin1Char(')');
    auto *tile = new SharedFeatureActionTile(leading, changelogText("settingsAboutCurrentVersion"), version, nullptr, {});
    tile->setObjectName(QStringLiteral("settings-changelog-current"));
    tile->setAccessibleName(changelogText("settingsAboutCurrentVersion") + QStringLiteral(": ") + version);
    return tile;
}

// Picks one of three looks in a fixed order: loading, then failed or empty, then the notes. The
// order matters, as a reload may still have notes from before.
QWidget *SettingsChangelogSection::_buildStatePart() {
    const SharedPanelColors colors = SharedFeatureSectionCard::panelColorsOf(this);
    auto *part = new QWidget;
    auto *column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (_loading) {
        auto *row = new QWidget(part);
        row->setObjectName(QStringLiteral("settings-changelog-loading"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        line->addWidget(new SharedProgressRing(16, colors.accent, row));
        line->addWidget(changelogLabel(changelogText("settingsWhatsNewLoading"), row, colors.mutedText), 1);
        column->addWidget(row);
        return part;
    }
    const std::optional<SettingsReleaseNote> current = _currentNote();
    // There is no current note exactly when the list is empty, so a successful but empty answer
    // ends here too, with its own text and the same retry button.
    if (_failed || !current) {
        QLabel *message = changelogLabel(changelogText(_failed ? "settingsWhatsNewLoadFailed" : "settingsWhatsNewEmpty"),
                                         part, colors.mutedText);
        message->setObjectName(QStringLiteral("settings-changelog-error"));
        column->addWidget(message);
        const QString retryText = changelogText("settingsWhatsNewRetry");
        auto *retry = new QPushButton(retryText, part);
        retry->setObjectName(QStringLiteral("settings-changelog-retry"));
        retry->setAccessibleName(retryText);
        retry->setProperty("appButton", QStringLiteral("text"));
        retry->setCursor(Qt::PointingHandCursor);
        sharedBindLineIcon(retry, QStringLiteral("restart"), [retry] { return SharedSchemeColors::of(retry).primary; }, 18);
        // Calls _load directly, past the flag that showEvent checks. The load rebuilds the card
        // this button sits in while its click is still being handled.
        connect(retry, &QPushButton::clicked, this, [this] { detachTask(this, _load()); });
        column->addWidget(retry, 0, Qt::AlignLeft);
        return part;
    }
    // The highlighted note has a fixed title and carries its version in the line beside it; notes
    // of the history use the version as their title instead.
    column->addWidget(_buildNotesBlock(changelogText("settingsWhatsNewCurrentNote"), *current,
                                       QStringLiteral("v") + current->version, true,
                                       QStringLiteral("settings-changelog-current-card")));
    QList<SettingsReleaseNote> history;
    // Leaves out just the first note equal to the current one. With 1.5, 1.4 and an identical
    // second 1.4, and 1.4 installed, the history is 1.5 and 1.4. Notes newer than the installed
    // version are therefore listed here as well.
    bool skipped = false;
    for (const SettingsReleaseNote &note : _notes) {
        if (!skipped && note == *current) {
            skipped = true;
            continue;
        }
        history << note;
    }
    if (history.isEmpty()) return part;
    const QString toggleText = changelogText(_historyExpanded ? "settingsWhatsNewHistoryCollapse" : "settingsWhatsNewHistoryLink");
    auto *toggle = new QPushButton(toggleText, part);
    toggle->setObjectName(QStringLiteral("settings-changelog-history-toggle"));
    toggle->setAccessibleName(toggleText);
    toggle->setProperty("appButton", QStringLiteral("text"));
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setCheckable(true);
    toggle->setChecked(_historyExpanded);
    sharedBindLineIcon(toggle, _historyExpanded ? QStringLiteral("chevronDown") : QStringLiteral("chevronRight"),
                       [toggle] { return SharedSchemeColors::of(toggle).primary; }, 18);
    // The rebuild replaces the very button that was clicked, and the keyboard focus would go with
    // it, so the new button is looked up by name and given the focus.
    connect(toggle, &QPushButton::clicked, this, [this] {
        _historyExpanded = !_historyExpanded;
        _rebuild();
        if (auto *again = findChild<QPushButton *>(QStringLiteral("settings-changelog-history-toggle"))) again->setFocus();
    });
    column->addWidget(toggle, 0, Qt::AlignLeft);
    if (!_historyExpanded) return part;
    for (const SettingsReleaseNote &note : history) {
        const QString title = QStringLiteral("v") + note.version;
        column->addWidget(_buildNotesBlock(title, note, QString(), false, QStringLiteral("settings-changelog-history-") + note.version));
    }
    return part;
}

// Builds one note: a heading, an optional line beside it, and the body. A highlighted note gets a
// filled, outlined box and 14 pixels of padding; the others have neither and line up with the
// column.
QWidget *SettingsChangelogSection::_buildNotesBlock(const QString &title, const SettingsReleaseNote &note,
                                                    const QString &metaLabel, bool highlighted,
                                                    const QString &objectName) {
    const SharedPanelColors colors = SharedFeatureSectionCard::panelColorsOf(this);
    auto *block = new SharedRoundedBox;
    block->setObjectName(objectName);
    if (highlighted) {
        const SharedSchemeColors scheme = SharedSchemeColors::of(this);
        block->setLook(scheme.surfaceContainer, colors.outline, 16);
    }
    auto *column = new QVBoxLayout(block);
    const int padding = highlighted ? 14 : 0;
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    QLabel *heading = changelogLabel(title, block, colors.text);
    heading->setFont(sharedTextFont(SharedTextRole::titleSmall, 700));
    head->addWidget(heading, 1);
    // The line joins the parts that exist, such as "v1.4.0 · " and the date. A history note has at
    // most the date, and without one the line is left out.
    QStringList meta;
    if (!metaLabel.isEmpty()) meta << metaLabel;
    if (note.releasedAt) meta << formatLedgerTimestamp(note.releasedAtIso());
    if (!meta.isEmpty()) {
        QLabel *metaLine = changelogLabel(meta.join(QStringLiteral(" · ")), block, colors.mutedText);
        metaLine->setObjectName(QStringLiteral("settings-changelog-meta"));
        // The heading takes the spare width and may wrap, while this line keeps to one row.
        metaLine->setWordWrap(false);
        metaLine->setFont(sharedTextFont(SharedTextRole::labelMedium));
        head->addWidget(metaLine, 0, Qt::AlignTop);
    }
    column->addLayout(head);
    column->addWidget(new ReleaseNotesBody(note.changelog, block));
    // Every block has 12 pixels of space below.
    auto *holder = new QWidget;
    auto *outer = new QVBoxLayout(holder);
    outer->setContentsMargins(0, 0, 0, 12);
    outer->addWidget(block);
    // The caller gets the holder; the object name sits on the box inside it.
    return holder;
}

} // namespace inkvale
