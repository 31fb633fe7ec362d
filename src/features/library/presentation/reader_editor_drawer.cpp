#include "features/library/presentation/reader_editor_drawer.h"

#include "app/app_theme_tokens.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_tasks.h"
#include "features/library/domain/chapter_display_numbers.h"
#include "features/library/domain/chapter_title_formatter.h"
#include "shared/presentation/word_count_format.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/presentation/reader_annotation_composer_sheet.h"
#include "features/reader/presentation/reader_annotation_visuals.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_drawers.h"
#include "shared/presentation/shared_line_icons.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <vector>

namespace inkvale {

namespace {

const QString drawerTaskSource = QStringLiteral("ReaderEditorDrawerPanel");
// Chapters read and scanned at the same time during a search.
constexpr int drawerSearchWindow = 8;

QColor drawerAlpha(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return color;
}

QLabel *drawerPill(const QString &text, const QColor &color, QWidget *parent) {
    auto *pill = new QLabel(text, parent);
    pill->setTextFormat(Qt::PlainText);
    pill->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 1px 8px; }")
                            .arg(AppColors::css(color), AppColors::css(drawerAlpha(color, 0.16))));
    return pill;
}

// The preview with the first occurrence of the query set in semi-bold on an accent tint.
QString drawerPreviewHtml(const QString &preview, const QString &query, const ReaderEditorDrawerColors &colors) {
    const qsizetype at = query.isEmpty() ? -1 : preview.indexOf(query, 0, Qt::CaseInsensitive);
    if (at < 0) return preview.toHtmlEscaped();
    return preview.left(at).toHtmlEscaped() +
           QStringLiteral("<span style=\"font-weight:600; color:%1; background-color:%2;\">%3</span>")
               .arg(AppColors::css(colors.text), drawerAlpha(colors.accent, 0.18).name(QColor::HexArgb),
                    preview.mid(at, query.size()).toHtmlEscaped()) +
           preview.mid(at + query.size()).toHtmlEscaped();
}

} // namespace

// A tap surface around a search result.
class ReaderEditorDrawerCard : public QWidget {
public:
    explicit ReaderEditorDrawerCard(std::function<void()> onTap) : _onTap(std::move(onTap)) {
        setFocusPolicy(Qt::StrongFocus);
    }
    void tap() {
        if (_onTap) _onTap();
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        QWidget::mouseReleaseEvent(event);
        if (rect().contains(event->position().toPoint())) tap();
    }
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            tap();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> _onTap;
};

ReaderEditorDrawerColors ReaderEditorDrawerColors::fromPalette(const ReaderEditorPalette &palette) {
    return {palette.surfaceColor,     drawerAlpha(palette.dividerColor, 0.32), palette.textColor,
            palette.mutedTextColor,   palette.accentColor,                     drawerAlpha(palette.dividerColor, 0.58)};
}

QCoro::Task<ReaderEditorSearchOutcome> runReaderEditorSearch(std::shared_ptr<StoryWorkspaceRepository> repository,
                                                             QString workId, QString openChapterId,
                                                             std::optional<QString> openChapterText, QString query,
                                                             bool autoNumbering, ChapterNumberStyle style,
                                                             QString languageCode, std::function<bool()> stillWanted) {
    using namespace reader_editor_search;
    const auto abandoned = [&stillWanted] { return stillWanted && !stillWanted(); };
    const QList<PlumetChapter> chapters = co_await repository->listChapters(workId);
    ReaderEditorSearchOutcome outcome;
    if (abandoned()) co_return outcome;
    // One numbering for the whole list: numbering it again for every chapter grows with the
    // square of a long work.
    const QList<int> numbers = chapterDisplayNumbers(chapters);
    for (qsizetype first = 0; first < chapters.size(); first += drawerSearchWindow) {
        const qsizetype last = std::min<qsizetype>(chapters.size(), first + drawerSearchWindow);
        // The window's reads run together on the storage workers.
        std::vector<QCoro::Task<std::optional<QString>>> reads;
        for (qsizetype i = first; i < last; ++i) {
            const PlumetChapter &chapter = chapters.at(i);
            if (chapter.id == openChapterId && openChapterText) continue;
            reads.push_back(repository->getChapterMarkdownDocument(chapter.id));
        }
        QList<QFuture<ChapterScan>> scans;
        QList<bool> open;
        size_t read = 0;
        for (qsizetype i = first; i < last; ++i) {
            const PlumetChapter &chapter = chapters.at(i);
            const QString title = formatChapterTitle(autoNumbering, numbers.at(i), chapter.kind, languageCode, style,
                                                     chapter.title);
            const bool isOpen = chapter.id == openChapterId;
            open << isOpen;
            QString text;
            if (isOpen && openChapterText) {
                text = *openChapterText;
            } else {
                text = (co_await std::move(reads[read++])).value_or(QString());
            }
            const QString id = chapter.id;
            scans << QtConcurrent::run([id, title, query, text] { return scanChapter(id, title, query, text); });
        }
        for (qsizetype k = 0; k < scans.size(); ++k) {
            QFuture<ChapterScan> future = scans.at(k);
            const ChapterScan scan = co_await future;
            if (!mergeScan(outcome, scan, open.at(k))) co_return outcome;
        }
        // A newer query replaces this one: the rest of the work is not read for nothing.
        if (abandoned()) co_return outcome;
    }
    co_return outcome;
}

ReaderEditorDrawerPanel::ReaderEditorDrawerPanel(Inputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    if (!_inputs.clock) _inputs.clock = AppClock::system();
    setObjectName(QStringLiteral("reader-editor-drawer"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, _inputs.colors.background);
    palette.setColor(QPalette::Base, _inputs.colors.background);
    palette.setColor(QPalette::WindowText, _inputs.colors.text);
    palette.setColor(QPalette::Text, _inputs.colors.text);
    setPalette(palette);

    QList<SharedDrawerTabSpec> tabs;
    if (_inputs.showTocTab) {
        tabs << SharedDrawerTabSpec{appText(QStringLiteral("writerToc")), _buildTocTab()};
        _tabOrder << toc;
    }
    auto *bookmarkTab = _buildListTab(_bookmarkRows, _bookmarkArea);
    bookmarkTab->setObjectName(QStringLiteral("reader-editor-drawer-bookmarks"));
    tabs << SharedDrawerTabSpec{appText(QStringLiteral("writerBookmarks")), bookmarkTab};
    _tabOrder << bookmarks;
    auto *annotationTab = _buildListTab(_annotationRows, _annotationArea);
    annotationTab->setObjectName(QStringLiteral("reader-editor-drawer-annotations"));
    tabs << SharedDrawerTabSpec{appText(QStringLiteral("writerAnnotations")), annotationTab};
    _tabOrder << annotations;
    tabs << SharedDrawerTabSpec{appText(QStringLiteral("writerSearch")), _buildSearchTab()};
    _tabOrder << search;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _scaffold = new SharedDrawerTabScaffold(_frameIndexFor(_inputs.initialTab, _inputs.showTocTab),
                                            _inputs.colors.shared(), tabs, _inputs.embedded ? 12 : 0,
                                            !_inputs.embedded, this);
    column->addWidget(_scaffold);
    connect(_scaffold->tabBar(), &QTabBar::currentChanged, this, [this](int index) { _onTabShown(index); });
    // The annotations load when the drawer is created; the other lists when their tab shows.
    detachTask(this, _loadAnnotations(), drawerTaskSource);
}

ReaderEditorDrawerPanel::~ReaderEditorDrawerPanel() = default;

int ReaderEditorDrawerPanel::_frameIndexFor(int initialTab, bool showTocTab) {
    const int index = showTocTab ? initialTab : std::max(0, initialTab - 1);
    return std::clamp(index, 0, showTocTab ? 3 : 2);
}

ReaderEditorDrawerPanel::Tab ReaderEditorDrawerPanel::currentTab() const {
    const int index = _scaffold->currentIndex();
    return index >= 0 && index < _tabOrder.size() ? _tabOrder.at(index) : bookmarks;
}

void ReaderEditorDrawerPanel::showTab(Tab tab) {
    const qsizetype index = _tabOrder.indexOf(tab);
    if (index >= 0) _scaffold->setCurrentIndex(int(index));
}

QString ReaderEditorDrawerPanel::_languageCode() const {
    LocalizationRuntime *runtime = LocalizationRuntime::current();
    return runtime ? runtime->currentLocale() : QStringLiteral("zh");
}

QString ReaderEditorDrawerPanel::_formatTime(qint64 createdAtMs) {
    return QDateTime::fromMSecsSinceEpoch(createdAtMs).toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString ReaderEditorDrawerPanel::_readerEditorAnnotationTypeShortLabel(ReaderAnnotationType type) {
    switch (type) {
    case ReaderAnnotationType::note:
        return appText(QStringLiteral("writerAnnotationTypeShortNote"));
    case ReaderAnnotationType::thought:
        return appText(QStringLiteral("writerAnnotationTypeShortThought"));
    case ReaderAnnotationType::highlight:
        return appText(QStringLiteral("writerAnnotationTypeShortHighlight"));
    case ReaderAnnotationType::underline:
        return appText(QStringLiteral("writerAnnotationTypeShortUnderline"));
    }
    return QString();
}

void ReaderEditorDrawerPanel::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    _onTabShown(_scaffold->currentIndex());
}

void ReaderEditorDrawerPanel::_onTabShown(int frameIndex) {
    if (frameIndex < 0 || frameIndex >= _tabOrder.size()) return;
    switch (_tabOrder.at(frameIndex)) {
    case toc:
        detachTask(this, _loadChapters(), drawerTaskSource);
        break;
    case bookmarks:
        detachTask(this, _loadBookmarks(), drawerTaskSource);
        break;
    case annotations:
        break;
    case search:
        if (_searchField) {
            const QPointer<QLineEdit> field(_searchField);
            QTimer::singleShot(0, this, [field] {
                if (field && field->isVisible()) field->setFocus(Qt::OtherFocusReason);
            });
        }
        break;
    }
}

void ReaderEditorDrawerPanel::reloadLists() {
    if (_inputs.showTocTab) detachTask(this, _loadChapters(), drawerTaskSource);
    detachTask(this, _loadBookmarks(), drawerTaskSource);
    detachTask(this, _loadAnnotations(), drawerTaskSource);
}

void ReaderEditorDrawerPanel::_clearRows(QVBoxLayout *rows) {
    while (QLayoutItem *item = rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Hidden at once: a list drawn before the deletion runs never shows the old rows.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

QWidget *ReaderEditorDrawerPanel::_buildListTab(QVBoxLayout *&rows, QScrollArea *&area) {
    area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    rows = new QVBoxLayout;
    rows->setSpacing(4);
    column->addLayout(rows);
    column->addStretch(1);
    area->setWidget(body);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

QWidget *ReaderEditorDrawerPanel::_buildTocTab() {
    QWidget *tab = _buildListTab(_tocRows, _tocArea);
    tab->setObjectName(QStringLiteral("reader-editor-drawer-toc"));
    return tab;
}

QWidget *ReaderEditorDrawerPanel::_trailingIcon(bool here, QWidget *parent) const {
    auto *icon = new QLabel(parent);
    icon->setPixmap(sharedLineIcon(here ? QStringLiteral("focus") : QStringLiteral("chevronRight"),
                                   here ? _inputs.colors.accent : _inputs.colors.secondaryText, 18)
                        .pixmap(18, 18));
    icon->setObjectName(here ? QStringLiteral("drawer-locate-here") : QStringLiteral("drawer-open-elsewhere"));
    return icon;
}

// ---- Contents

UiTask<> ReaderEditorDrawerPanel::_loadChapters() {
    if (!_inputs.repository) co_return;
    std::shared_ptr<StoryWorkspaceRepository> repository = _inputs.repository;
    const QString workId = _inputs.workId;
    QList<PlumetChapter> chapters;
    try {
        chapters = co_await repository->listChapters(workId);
    } catch (...) {
        chapters.clear();
    }
    _chapters = chapters;
    _chapterNumbers = chapterDisplayNumbers(chapters);
    _renderToc();
}

QString ReaderEditorDrawerPanel::_displayTitle(int index) const {
    const PlumetChapter &chapter = _chapters.at(index);
    return formatChapterTitle(_inputs.autoChapterNumbering, _chapterNumbers.value(index),
                              chapter.kind, _languageCode(), _inputs.chapterNumberStyle, chapter.title);
}

void ReaderEditorDrawerPanel::_renderToc() {
    if (!_tocRows) return;
    _clearRows(_tocRows);
    const SharedDrawerColors colors = _inputs.colors.shared();
    if (_chapters.isEmpty()) {
        _tocRows->addWidget(new SharedDrawerEmpty(colors, appText(QStringLiteral("writerNoChapters"))));
        return;
    }
    const QString language = _languageCode();
    for (int i = 0; i < _chapters.size(); ++i) {
        const PlumetChapter &chapter = _chapters.at(i);
        const bool here = chapter.id == _inputs.chapterId;
        SharedDrawerRecordTile::Options options;
        options.title = _displayTitle(i);
        options.meta = formatWordCountStandalone(chapter.wordCount, language);
        options.titleMaxLines = 1;
        options.selected = here;
        if (here) {
            auto *check = new QLabel;
            check->setPixmap(sharedLineIcon(QStringLiteral("check"), _inputs.colors.accent, 18).pixmap(18, 18));
            options.trailing = check;
        }
        const QPointer<ReaderEditorDrawerPanel> self(this);
        const QString id = chapter.id;
        options.onTap = [self, id] {
            if (!self) return;
            if (self->_inputs.openChapter) self->_inputs.openChapter(id);
        };
        auto *row = new SharedDrawerRecordTile(colors, options);
        row->setObjectName(QStringLiteral("drawer-toc-") + chapter.id);
        row->setAccessibleName(options.title);
        _tocRows->addWidget(row);
    }
    _alignCurrentChapter();
}

void ReaderEditorDrawerPanel::_alignCurrentChapter() {
    qsizetype index = -1;
    for (qsizetype i = 0; i < _chapters.size(); ++i) {
        if (_chapters.at(i).id == _inputs.chapterId) index = i;
    }
    if (index < 0) return;
    if (_centredChapterId == _inputs.chapterId && _centredChapterCount == _chapters.size()) return;
    _centredChapterId = _inputs.chapterId;
    _centredChapterCount = int(_chapters.size());
    const QPointer<QScrollArea> area(_tocArea);
    QTimer::singleShot(0, this, [area, index] {
        if (!area) return;
        QScrollBar *bar = area->verticalScrollBar();
        const int viewport = area->viewport()->height();
        const int offset = int(index) * tocRowHeight - std::max((viewport - tocRowHeight) / 2, 0);
        bar->setValue(std::clamp(offset, 0, bar->maximum()));
    });
}

QList<QWidget *> ReaderEditorDrawerPanel::tocRows() const {
    QList<QWidget *> rows;
    if (!_tocRows) return rows;
    for (int i = 0; i < _tocRows->count(); ++i) {
        if (auto *tile = qobject_cast<SharedDrawerRecordTile *>(_tocRows->itemAt(i)->widget())) rows << tile;
    }
    return rows;
}

// ---- Bookmarks

UiTask<> ReaderEditorDrawerPanel::_loadBookmarks() {
    if (!_inputs.readerStateRepository) co_return;
    std::shared_ptr<ReaderLocalStateRepository> repository = _inputs.readerStateRepository;
    const QString workId = _inputs.workId;
    QList<ReaderBookmarkSnapshot> list;
    try {
        list = co_await repository->loadBookmarks(workId);
    } catch (...) {
        list.clear();
    }
    std::stable_sort(list.begin(), list.end(), [](const ReaderBookmarkSnapshot &a, const ReaderBookmarkSnapshot &b) {
        return a.createdAt > b.createdAt;
    });
    _bookmarks = list;
    _renderBookmarks();
}

void ReaderEditorDrawerPanel::_renderBookmarks() {
    _clearRows(_bookmarkRows);
    const SharedDrawerColors colors = _inputs.colors.shared();
    if (_bookmarks.isEmpty()) {
        _bookmarkRows->addWidget(new SharedDrawerEmpty(colors, appText(QStringLiteral("writerNoBookmarks"))));
        return;
    }
    for (const ReaderBookmarkSnapshot &bookmark : _bookmarks) {
        const bool here = bookmark.chapterId == _inputs.chapterId;
        SharedDrawerRecordTile::Options options;
        options.leading =
            new SharedDrawerIconBadge(colors, sharedLineIcon(QStringLiteral("bookmarks"), colors.accent, 20), here);
        options.title = bookmark.chapterTitle;
        options.titleMaxLines = 1;
        options.meta = _formatTime(bookmark.createdAt);
        options.selected = here;
        options.trailing = _trailingIcon(here, nullptr);
        const QPointer<ReaderEditorDrawerPanel> self(this);
        options.onTap = [self, bookmark] {
            if (self) self->_openBookmark(bookmark);
        };
        auto *row = new SharedDrawerRecordTile(colors, options);
        row->setObjectName(QStringLiteral("drawer-bookmark-") + bookmark.id);
        row->setAccessibleName(bookmark.chapterTitle);
        _bookmarkRows->addWidget(row);
    }
}

QList<QWidget *> ReaderEditorDrawerPanel::bookmarkRows() const {
    QList<QWidget *> rows;
    for (int i = 0; i < _bookmarkRows->count(); ++i) {
        if (auto *tile = qobject_cast<SharedDrawerRecordTile *>(_bookmarkRows->itemAt(i)->widget())) rows << tile;
    }
    return rows;
}

void ReaderEditorDrawerPanel::_openBookmark(const ReaderBookmarkSnapshot &bookmark) {
    if (bookmark.chapterId == _inputs.chapterId) {
        if (_inputs.closeDrawerIfNeeded) _inputs.closeDrawerIfNeeded();
        if (_inputs.revealBookmark) _inputs.revealBookmark(bookmark);
        return;
    }
    if (_inputs.openBookmarkElsewhere) _inputs.openBookmarkElsewhere(bookmark);
}

// ---- Annotations

UiTask<> ReaderEditorDrawerPanel::_loadAnnotations() {
    if (!_inputs.readerStateRepository) co_return;
    std::shared_ptr<ReaderLocalStateRepository> repository = _inputs.readerStateRepository;
    const QString workId = _inputs.workId;
    _annotationsLoading = true;
    _renderAnnotations();
    QList<ReaderAnnotationSnapshot> list;
    try {
        list = co_await repository->loadAnnotations(workId);
    } catch (...) {
        list.clear();
    }
    std::stable_sort(list.begin(), list.end(), [](const ReaderAnnotationSnapshot &a, const ReaderAnnotationSnapshot &b) {
        return a.updatedAt > b.updatedAt;
    });
    _annotations = list;
    _annotationsLoading = false;
    _renderAnnotations();
}

UiTask<> ReaderEditorDrawerPanel::_refreshAnnotations() { co_await _loadAnnotations(); }

void ReaderEditorDrawerPanel::_renderAnnotations() {
    _clearRows(_annotationRows);
    const SharedDrawerColors colors = _inputs.colors.shared();
    if (_annotationsLoading && _annotations.isEmpty()) {
        auto *busy = new SharedDrawerEmpty(colors, QStringLiteral("…"));
        busy->setObjectName(QStringLiteral("drawer-annotations-loading"));
        _annotationRows->addWidget(busy);
        return;
    }
    if (_annotations.isEmpty()) {
        _annotationRows->addWidget(new SharedDrawerEmpty(colors, appText(QStringLiteral("writerNoAnnotations"))));
        return;
    }
    for (const ReaderAnnotationSnapshot &annotation : _annotations) {
        const bool here = annotation.chapterId == _inputs.chapterId;
        SharedDrawerRecordTile::Options options;
        options.leading = new SharedDrawerTextBadge(_readerEditorAnnotationTypeShortLabel(annotation.type),
                                                    readerAnnotationColor(annotation.type, annotation.highlightColor),
                                                    0.16);
        options.title = annotation.selectedText.isEmpty() ? annotation.chapterTitle : annotation.selectedText;
        options.titleMaxLines = 2;
        options.meta = annotation.chapterTitle;
        options.body = annotation.body;
        options.selected = here;
        auto *button = new QToolButton;
        const QString tip = appText(here ? QStringLiteral("writerLocateBody") : QStringLiteral("writerOpenChapter"));
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setAutoRaise(true);
        button->setIcon(sharedLineIcon(here ? QStringLiteral("focus") : QStringLiteral("chevronRight"),
                                       here ? colors.accent : colors.mutedText, 18));
        button->setObjectName(here ? QStringLiteral("drawer-locate-here") : QStringLiteral("drawer-open-elsewhere"));
        options.trailing = button;
        const QPointer<ReaderEditorDrawerPanel> self(this);
        options.onTap = [self, annotation] {
            if (self) self->_revealAnnotation(annotation);
        };
        options.onLongPress = [self, annotation] {
            if (self) detachTask(self, self->_openAnnotationEditor(annotation), drawerTaskSource);
        };
        QObject::connect(button, &QToolButton::clicked, button, [self, annotation] {
            if (self) self->_revealAnnotation(annotation);
        });
        auto *row = new SharedDrawerRecordTile(colors, options);
        row->setObjectName(QStringLiteral("drawer-annotation-") + annotation.id);
        row->setAccessibleName(options.title);
        _annotationRows->addWidget(row);
    }
}

QList<QWidget *> ReaderEditorDrawerPanel::annotationRows() const {
    QList<QWidget *> rows;
    for (int i = 0; i < _annotationRows->count(); ++i) {
        if (auto *tile = qobject_cast<SharedDrawerRecordTile *>(_annotationRows->itemAt(i)->widget())) rows << tile;
    }
    return rows;
}

void ReaderEditorDrawerPanel::_revealAnnotation(const ReaderAnnotationSnapshot &annotation) {
    if (annotation.chapterId == _inputs.chapterId) {
        if (_inputs.closeDrawerIfNeeded) _inputs.closeDrawerIfNeeded();
        if (_inputs.revealAnnotation) _inputs.revealAnnotation(annotation);
        return;
    }
    if (_inputs.openAnnotationElsewhere) _inputs.openAnnotationElsewhere(annotation);
}

UiTask<> ReaderEditorDrawerPanel::_openAnnotationEditor(ReaderAnnotationSnapshot annotation) {
    ReaderAnnotationComposerSheet::Input input;
    input.selectedText = annotation.selectedText.isEmpty() ? annotation.chapterTitle : annotation.selectedText;
    input.initialBody = annotation.body;
    input.initialType = annotation.type;
    input.allowDelete = true;
    const std::optional<ReaderAnnotationComposerResult> result = co_await ReaderAnnotationComposerSheet::show(this, input);
    if (!result) co_return;
    const AnnotationEditResult edit{result->remove ? AnnotationEditAction::remove : AnnotationEditAction::save,
                                     result->type, result->body};
    if (_inputs.applyAnnotationEdit) {
        std::function<QCoro::Task<>(ReaderAnnotationSnapshot, AnnotationEditResult)> apply = _inputs.applyAnnotationEdit;
        co_await apply(annotation, edit);
    }
    co_await _refreshAnnotations();
}

// ---- Search

QWidget *ReaderEditorDrawerPanel::_buildSearchTab() {
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("reader-editor-drawer-search"));
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(12, 10, 12, 0);
    column->setSpacing(8);
    _searchField = new QLineEdit(tab);
    _searchField->setObjectName(QStringLiteral("reader-editor-search-field"));
    const QString hint = appText(QStringLiteral("writerSearchHint"));
    _searchField->setPlaceholderText(hint);
    _searchField->setAccessibleName(hint);
    sharedAddSearchGlyph(_searchField, _inputs.colors.secondaryText, 18, hint);
    _searchField->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: none; border-radius: 10px; "
                                               "padding: 8px; }")
                                    .arg(_inputs.colors.fieldFill.name(QColor::HexArgb),
                                         AppColors::css(_inputs.colors.text)));
    connect(_searchField, &QLineEdit::textEdited, this, [this](const QString &text) { _handleQueryChanged(text); });
    column->addWidget(_searchField);

    _summaryRow = new QWidget(tab);
    auto *summaryLine = new QHBoxLayout(_summaryRow);
    summaryLine->setContentsMargins(2, 0, 2, 0);
    summaryLine->setSpacing(6);
    _summary = new QLabel(_summaryRow);
    _summary->setObjectName(QStringLiteral("reader-editor-search-summary"));
    _summary->setTextFormat(Qt::PlainText);
    summaryLine->addWidget(_summary, 1);
    column->addWidget(_summaryRow);

    auto *area = new QScrollArea(tab);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _searchResults = new QWidget;
    _searchResults->setObjectName(QStringLiteral("reader-editor-search-results"));
    auto *resultsColumn = new QVBoxLayout(_searchResults);
    resultsColumn->setContentsMargins(0, 0, 0, 8);
    resultsColumn->setSpacing(4);
    _searchRows = new QVBoxLayout;
    _searchRows->setSpacing(4);
    resultsColumn->addLayout(_searchRows);
    resultsColumn->addStretch(1);
    area->setWidget(_searchResults);
    area->viewport()->setAutoFillBackground(false);
    column->addWidget(area, 1);
    _renderSearch();
    return tab;
}

void ReaderEditorDrawerPanel::_handleQueryChanged(const QString &text) {
    const QString trimmed = TextRules::trim(text);
    _debounce.reset();
    ++_generation;
    if (!trimmed.isEmpty()) {
        _query = trimmed;
        _searching = true;
        _searchError.reset();
        const int generation = _generation;
        const QPointer<ReaderEditorDrawerPanel> self(this);
        _debounce = _inputs.clock->schedule(searchDebounceMs, [self, trimmed, generation] {
            if (self) detachTask(self, self->_runSearch(trimmed, generation), drawerTaskSource);
        });
    } else {
        _query.clear();
        _searching = false;
        _searchError.reset();
        _outcome = ReaderEditorSearchOutcome();
    }
    _renderSearch();
}

UiTask<> ReaderEditorDrawerPanel::_runSearch(QString query, int generation) {
    if (!_inputs.repository) co_return;
    ++_searchRuns;
    std::shared_ptr<StoryWorkspaceRepository> repository = _inputs.repository;
    const std::optional<QString> openText = _inputs.searchSourceText ? _inputs.searchSourceText() : std::nullopt;
    // Read by the search between its chapters: it stops once this search is no longer the newest.
    const QPointer<ReaderEditorDrawerPanel> self(this);
    std::optional<ReaderEditorSearchOutcome> outcome;
    std::optional<QString> failure;
    try {
        QCoro::Task<ReaderEditorSearchOutcome> run = runReaderEditorSearch(
            repository, _inputs.workId, _inputs.chapterId, openText, query, _inputs.autoChapterNumbering,
            _inputs.chapterNumberStyle, _languageCode(),
            [self, generation] { return self && self->_generation == generation; });
        outcome = co_await std::move(run);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    if (_generation != generation) co_return;
    _searching = false;
    if (outcome) {
        _outcome = *outcome;
    } else {
        // The search ends instead of spinning; the author sees that it failed.
        AppDiagnostics::log(QStringLiteral("[editor drawer] search failed: ") + failure.value_or(QString()));
        _outcome = ReaderEditorSearchOutcome();
        _searchError = appText(QStringLiteral("writerSearchFailed"));
    }
    _renderSearch();
}

void ReaderEditorDrawerPanel::_renderSearch() {
    if (!_searchRows) return;
    _clearRows(_searchRows);
    const SharedDrawerColors colors = _inputs.colors.shared();
    // Summary row.
    _summaryRow->setVisible(!_query.isEmpty() || _searching);
    QHBoxLayout *line = qobject_cast<QHBoxLayout *>(_summaryRow->layout());
    while (line->count() > 1) {
        QLayoutItem *item = line->takeAt(1);
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    QPalette summaryPalette = _summary->palette();
    summaryPalette.setColor(QPalette::WindowText, _inputs.colors.secondaryText);
    _summary->setPalette(summaryPalette);
    if (_searching) {
        _summary->setText(appText(QStringLiteral("writerSearchingQuery"), {{QStringLiteral("query"), _query}}));
    } else if (_searchError) {
        _summary->setText(*_searchError);
    } else {
        _summary->setText(appText(_outcome.results.size() == 1 ? QStringLiteral("writerSearchResultCountOne")
                                                               : QStringLiteral("writerSearchResultCount"),
                                  {{QStringLiteral("count"), QString::number(_outcome.results.size())}}));
        if (_outcome.currentChapterHits > 0) {
            auto *pill = drawerPill(appText(QStringLiteral("writerCurrentChapterHitCount"),
                                            {{QStringLiteral("count"), QString::number(_outcome.currentChapterHits)}}),
                                    _inputs.colors.accent, _summaryRow);
            pill->setObjectName(QStringLiteral("reader-editor-search-hits-here"));
            line->addWidget(pill);
        }
        if (_outcome.truncated) {
            auto *truncated = new QLabel(appText(QStringLiteral("writerTruncated")), _summaryRow);
            truncated->setObjectName(QStringLiteral("reader-editor-search-truncated"));
            truncated->setPalette(summaryPalette);
            line->addWidget(truncated);
        }
    }

    auto empty = [&](const QString &text) {
        auto *label = new SharedDrawerEmpty(colors, text);
        label->setObjectName(QStringLiteral("reader-editor-search-empty"));
        _searchRows->addWidget(label);
    };
    if (_query.isEmpty()) {
        empty(appText(QStringLiteral("writerSearchPrompt")));
        return;
    }
    if (_searching && _outcome.results.isEmpty()) {
        empty(QStringLiteral("…"));
        return;
    }
    if (_outcome.results.isEmpty()) {
        empty(_searchError.value_or(appText(QStringLiteral("writerSearchNoMatch"))));
        return;
    }
    for (const ReaderEditorSearchResult &result : _outcome.results) {
        const bool here = result.chapterId == _inputs.chapterId;
        auto *card = new ReaderEditorDrawerCard([self = QPointer<ReaderEditorDrawerPanel>(this), result] {
            if (self) self->_openSearchResult(result);
        });
        card->setObjectName(QStringLiteral("drawer-search-result"));
        card->setAccessibleName(result.displayTitle);
        card->setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(8, 6, 8, 6);
        row->setSpacing(10);
        row->addWidget(new SharedDrawerIconBadge(colors, sharedLineIcon(QStringLiteral("search"), colors.accent, 18), here),
                       0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *titleLine = new QHBoxLayout;
        titleLine->setSpacing(6);
        auto *title = new QLabel(result.displayTitle, card);
        title->setTextFormat(Qt::PlainText);
        QPalette titlePalette = title->palette();
        titlePalette.setColor(QPalette::WindowText, here ? colors.accent : colors.text);
        title->setPalette(titlePalette);
        QFont titleFont = title->font();
        titleFont.setWeight(QFont::DemiBold);
        title->setFont(titleFont);
        titleLine->addWidget(title);
        if (here) titleLine->addWidget(drawerPill(appText(QStringLiteral("writerCurrentChapterBadge")), colors.accent, card));
        titleLine->addStretch(1);
        texts->addLayout(titleLine);
        auto *preview = new QLabel(card);
        preview->setObjectName(QStringLiteral("drawer-search-preview"));
        preview->setTextFormat(Qt::RichText);
        preview->setText(drawerPreviewHtml(result.preview, result.query, _inputs.colors));
        preview->setWordWrap(true);
        preview->setMaximumHeight(preview->fontMetrics().lineSpacing() * 2 + 4);
        QPalette previewPalette = preview->palette();
        previewPalette.setColor(QPalette::WindowText, colors.mutedText);
        preview->setPalette(previewPalette);
        texts->addWidget(preview);
        row->addLayout(texts, 1);
        row->addWidget(_trailingIcon(here, card), 0, Qt::AlignVCenter);
        _searchRows->addWidget(card);
    }
    if (_outcome.truncated) {
        auto *line2 = new QLabel(appText(QStringLiteral("writerSearchResultTruncated"),
                                         {{QStringLiteral("count"), QString::number(reader_editor_search::totalLimit)}}));
        line2->setObjectName(QStringLiteral("reader-editor-search-truncated-line"));
        line2->setAlignment(Qt::AlignCenter);
        line2->setWordWrap(true);
        QPalette palette = line2->palette();
        palette.setColor(QPalette::WindowText, colors.mutedText);
        line2->setPalette(palette);
        _searchRows->addWidget(line2);
    }
}

void ReaderEditorDrawerPanel::_openSearchResult(const ReaderEditorSearchResult &result) {
    if (result.chapterId == _inputs.chapterId) {
        if (_inputs.closeDrawerIfNeeded) _inputs.closeDrawerIfNeeded();
        if (_inputs.revealSearchResult) _inputs.revealSearchResult(result);
        return;
    }
    if (_inputs.openSearchResultElsewhere) _inputs.openSearchResultElsewhere(result);
}

} // namespace inkvale
