#include "features/reader/presentation/reader_drawer.h"

#include "app/app_theme_tokens.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_sheet.h"
#include "app/shell/keyboard_return.h"
#include "features/reader/presentation/reader_annotation_visuals.h"
#include "features/reader/domain/reader_copy.h"
#include "features/reader/presentation/reader_settings_sheet.h"
#include "features/stats/data/reading_stat_provider.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_drawers.h"
#include "shared/presentation/shared_line_icons.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

const QString drawerTaskSource = QStringLiteral("ReaderDrawer");

QString drawerCss(const QColor &color) { return color.name(QColor::HexArgb); }

bool chapterExists(const ReaderBookSnapshot &book, const QString &chapterId) {
    return std::any_of(book.chapters.cbegin(), book.chapters.cend(),
                       [&](const ReaderChapterSnapshot &c) { return c.id == chapterId; });
}

void clearColumn(QWidget *rows) {
    QLayout *layout = rows->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) widget->deleteLater();
        delete item;
    }
}

QWidget *scrollingColumn(QWidget *parent, QWidget **rows) {
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The rows take the keyboard (and scroll into view as they do), not the area around them.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The panel's surface shows through.
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 4, 0, 12);
    column->setSpacing(0);
    scroll->setWidget(body);
    *rows = body;
    return scroll;
}

qint64 bookmarkOffset(const ReaderBookmarkSnapshot &bookmark) {
    return bookmark.locator ? bookmark.locator->startOffset : std::llround(bookmark.scrollOffset);
}

QListWidgetItem *headingItem(const QString &text, const QColor &color) {
    auto *item = new QListWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    item->setForeground(color);
    QFont font = item->font();
    font.setBold(true);
    item->setFont(font);
    return item;
}

// The last result of a chapter's group carries the divider below it, drawn in the room the
// delegate adds: a divider of its own would be one more, empty, item for a screen reader.
constexpr int groupEndRole = Qt::UserRole + 1;
constexpr int groupDividerHeight = 9;

class SearchGroupDelegate final : public QStyledItemDelegate {
public:
    SearchGroupDelegate(QColor divider, QObject *parent) : QStyledItemDelegate(parent), _divider(std::move(divider)) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.data(groupEndRole).toBool()) size.rheight() += groupDividerHeight;
        return size;
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        if (!index.data(groupEndRole).toBool()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem item = option;
        item.rect.adjust(0, 0, 0, -groupDividerHeight);
        QStyledItemDelegate::paint(painter, item, index);
        const int y = option.rect.bottom() - groupDividerHeight / 2;
        painter->save();
        painter->setPen(QPen(_divider, 1));
        painter->drawLine(option.rect.left(), y, option.rect.right(), y);
        painter->restore();
    }

private:
    QColor _divider;
};

} // namespace

// ---------------------------------------------------------------- contents

QString ReaderTocSheet::_formatDrawerChapterTitle(int index, const QString &title,
                                                  const std::optional<QString> &displayTitle, bool isSpecial) {
    const QString display = TextRules::trim(displayTitle.value_or(QString()));
    if (!display.isEmpty()) return display;
    const QString plain = TextRules::trim(title);
    if (isSpecial || plain.startsWith(QChar(0x7B2C))) return plain;
    return appText(QStringLiteral("readerDrawerChapterTitle"),
                   {{QStringLiteral("number"), QString::number(index + 1)}, {QStringLiteral("title"), plain}});
}

int ReaderTocSheet::_alignedOffset(int current, int viewportHeight, int maximum) {
    const int offset = current * rowHeight - std::max(0, (viewportHeight - rowHeight) / 2);
    return std::clamp(offset, 0, std::max(0, maximum));
}

ReaderTocSheet::ReaderTocSheet(const ReaderDrawerInputs &inputs, QWidget *parent) : QWidget(parent), _inputs(inputs) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _list = new QListWidget(this);
    _list->setObjectName(QStringLiteral("reader-drawer-toc"));
    _list->setAccessibleName(appText(QStringLiteral("writerToc")));
    _list->setUniformItemSizes(true);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setFrameShape(QFrame::NoFrame);
    column->addWidget(_list);
    connect(_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        if (_inputs.actions.chapterChosen) _inputs.actions.chapterChosen(_list->row(item));
    });
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (_inputs.actions.chapterChosen) _inputs.actions.chapterChosen(_list->row(item));
    });
    _fill();
}

void ReaderTocSheet::setInputs(const ReaderDrawerInputs &inputs) {
    _inputs = inputs;
    _fill();
}

void ReaderTocSheet::_fill() {
    const ReaderColors &c = _inputs.colors;
    // The selected row is the chapter being read: in the accent where that reads on its tint.
    const ReaderAccentTint chosen = readerAccentTint(c.accent, c.surface, c.text, 0.10);
    _list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; color: %1; border: none; padding-left: 12px; }"
                                        "QListWidget::item:hover { background: %2; }"
                                        "QListWidget::item:selected { background: %2; color: %3; }")
                             .arg(drawerCss(c.text), drawerCss(chosen.ground), drawerCss(chosen.ink)));
    const int count = int(_inputs.book.chapters.size());
    if (_list->count() != count) {
        _list->clear();
        for (int i = 0; i < count; ++i) _list->addItem(new QListWidgetItem);
    }
    for (int i = 0; i < count; ++i) {
        const ReaderChapterSnapshot &chapter = _inputs.book.chapters.at(i);
        const bool current = i == _inputs.currentChapter;
        QListWidgetItem *item = _list->item(i);
        const QString text = _formatDrawerChapterTitle(i, chapter.title, chapter.displayTitle, chapter.isSpecial);
        item->setText(current ? text + QStringLiteral("  ✓") : text);
        item->setSizeHint(QSize(0, rowHeight));
        item->setForeground(current ? chosen.ink : c.text);
        // Selected, so a screen reader says which chapter is being read.
        if (current) _list->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
        item->setData(Qt::AccessibleTextRole, text);
    }
    _scheduleAlignCurrentChapter();
}

void ReaderTocSheet::_scheduleAlignCurrentChapter() {
    const std::pair<int, int> pair{_inputs.currentChapter, int(_inputs.book.chapters.size())};
    if (_alignedPair == pair) return;
    _alignedPair = pair;
    const QPointer<QListWidget> list(_list);
    const int current = pair.first;
    // After the next frame, when the list knows its height.
    QTimer::singleShot(0, this, [list, current] {
        if (!list) return;
        QScrollBar *bar = list->verticalScrollBar();
        bar->setValue(_alignedOffset(current, list->viewport()->height(), bar->maximum()));
    });
}

// ---------------------------------------------------------------- bookmarks

ReaderBookmarksSheet::ReaderBookmarksSheet(const ReaderDrawerInputs &inputs, QWidget *parent)
    : QWidget(parent), _inputs(inputs) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scrollingColumn(this, &_rows));
    _rows->setObjectName(QStringLiteral("reader-drawer-bookmarks"));
    _fill();
}

void ReaderBookmarksSheet::setInputs(const ReaderDrawerInputs &inputs) {
    _inputs = inputs;
    _fill();
}

void ReaderBookmarksSheet::_fill() {
    clearColumn(_rows);
    auto *column = static_cast<QVBoxLayout *>(_rows->layout());
    const SharedDrawerColors colors = ReaderPanelColorMapping::drawerPanel(_inputs.colors);
    if (_inputs.bookmarks.isEmpty()) {
        auto *heading = new QLabel(ReaderCopy::bookmarks(), _rows);
        heading->setObjectName(QStringLiteral("reader-bookmarks-heading"));
        heading->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; padding: 12px 16px 4px 16px;").arg(drawerCss(colors.text)));
        column->addWidget(heading);
        auto *empty = new SharedDrawerEmpty(colors, ReaderCopy::emptyBookmarks(), _rows);
        empty->setObjectName(QStringLiteral("reader-bookmarks-empty"));
        column->addWidget(empty);
        column->addStretch(1);
        return;
    }
    for (const ReaderBookmarkSnapshot &bookmark : _inputs.bookmarks) {
        const bool available = chapterExists(_inputs.book, bookmark.chapterId);
        auto *remove = new QToolButton(_rows);
        remove->setObjectName(QStringLiteral("reader-bookmark-remove"));
        remove->setText(QStringLiteral("✕"));
        remove->setToolTip(ReaderCopy::removeBookmark());
        remove->setAccessibleName(ReaderCopy::removeBookmark());
        remove->setAutoRaise(true);
        const ReaderDrawerActions actions = _inputs.actions;
        connect(remove, &QToolButton::clicked, remove, [actions, bookmark] {
            if (actions.bookmarkRemoved) actions.bookmarkRemoved(bookmark);
        });
        SharedDrawerRecordTile::Options options;
        options.title = bookmark.chapterTitle;
        options.titleMaxLines = 1;
        options.meta = available ? ReaderCopy::position() + QLatin1Char(' ') + QString::number(bookmarkOffset(bookmark))
                                 : ReaderCopy::chapterUnavailable();
        options.trailing = remove;
        if (available) {
            options.onTap = [actions, bookmark] {
                if (actions.bookmarkChosen) actions.bookmarkChosen(bookmark);
            };
        }
        auto *tile = new SharedDrawerRecordTile(colors, options, _rows);
        tile->setObjectName(QStringLiteral("reader-bookmark-row"));
        tile->setAccessibleName(options.title + QStringLiteral(", ") + options.meta);
        column->addWidget(tile);
    }
    column->addStretch(1);
}

// ---------------------------------------------------------------- annotations

QString ReaderDrawerAnnotationsTab::badgeLetter(ReaderAnnotationType type) {
    switch (type) {
    case ReaderAnnotationType::note:
        return appText(QStringLiteral("readerAnnotationBadgeNote"));
    case ReaderAnnotationType::thought:
        return appText(QStringLiteral("readerAnnotationBadgeIdea"));
    case ReaderAnnotationType::highlight:
        return appText(QStringLiteral("readerAnnotationBadgeHighlight"));
    case ReaderAnnotationType::underline:
        return appText(QStringLiteral("readerAnnotationBadgeForeshadow"));
    }
    return QString();
}

ReaderDrawerAnnotationsTab::ReaderDrawerAnnotationsTab(const ReaderDrawerInputs &inputs, QWidget *parent)
    : QWidget(parent), _inputs(inputs) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scrollingColumn(this, &_rows));
    _rows->setObjectName(QStringLiteral("reader-drawer-annotations"));
    _fill();
}

void ReaderDrawerAnnotationsTab::setInputs(const ReaderDrawerInputs &inputs) {
    _inputs = inputs;
    _fill();
}

void ReaderDrawerAnnotationsTab::_fill() {
    clearColumn(_rows);
    auto *column = static_cast<QVBoxLayout *>(_rows->layout());
    const SharedDrawerColors colors = ReaderPanelColorMapping::drawerPanel(_inputs.colors);
    if (_inputs.annotations.isEmpty()) {
        auto *empty = new SharedDrawerEmpty(colors, ReaderCopy::emptyAnnotations(), _rows);
        empty->setObjectName(QStringLiteral("reader-annotations-empty"));
        column->addWidget(empty);
        column->addStretch(1);
        return;
    }
    for (const ReaderAnnotationSnapshot &annotation : _inputs.annotations) {
        const bool available = chapterExists(_inputs.book, annotation.chapterId);
        SharedDrawerRecordTile::Options options;
        options.title = annotation.selectedText;
        options.titleMaxLines = 2;
        options.meta = available ? annotation.chapterTitle
                                 : annotation.chapterTitle + QStringLiteral(" · ") +
                                       appText(QStringLiteral("readerChapterUnavailable"));
        options.body = annotation.body;
        options.leading = new SharedDrawerTextBadge(badgeLetter(annotation.type),
                                                    readerAnnotationColor(annotation.type, annotation.highlightColor));
        if (available) {
            const ReaderDrawerActions actions = _inputs.actions;
            options.onTap = [actions, annotation] {
                if (actions.annotationChosen) actions.annotationChosen(annotation);
            };
        }
        auto *tile = new SharedDrawerRecordTile(colors, options, _rows);
        tile->setObjectName(QStringLiteral("reader-annotation-row"));
        tile->setAccessibleName(options.title + QStringLiteral(", ") + options.meta);
        column->addWidget(tile);
    }
    column->addStretch(1);
}

// ---------------------------------------------------------------- search

QStringList &ReaderDrawerSearchTab::sharedHistory() {
    static QStringList history;
    return history;
}

QString ReaderDrawerSearchTab::_formatDuration(qint64 seconds) {
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    if (hours < 1) return ReaderCopy::formatMinutes(int(minutes));
    return ReaderCopy::formatHours(int(hours), int(minutes));
}

ReaderDrawerSearchTab::ReaderDrawerSearchTab(const ReaderDrawerInputs &inputs, QWidget *parent)
    : QWidget(parent), _inputs(inputs) {
    const ReaderColors &c = _inputs.colors;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(8);
    _field = new QLineEdit(this);
    _field->setObjectName(QStringLiteral("reader-search-field"));
    _field->setPlaceholderText(ReaderCopy::searchHint());
    _field->setAccessibleName(ReaderCopy::searchHint());
    sharedAddSearchGlyph(_field, c.secondaryText, 18, ReaderCopy::search());
    // The field's clear button is a button of its own for a screen reader.
    const QList<QToolButton *> glyphs = _field->findChildren<QToolButton *>();
    _field->setClearButtonEnabled(true);
    for (QToolButton *button : _field->findChildren<QToolButton *>()) {
        if (!glyphs.contains(button)) button->setAccessibleName(appText(QStringLiteral("desktopChapterTreeClearSearch")));
    }
    column->addWidget(_field);
    _stats = new QLabel(this);
    _stats->setObjectName(QStringLiteral("reader-search-stats"));
    _stats->setStyleSheet(QStringLiteral("color: %1;").arg(drawerCss(c.secondaryText)));
    column->addWidget(_stats);
    _stack = new QStackedWidget(this);
    _historyList = new QListWidget(_stack);
    _historyList->setObjectName(QStringLiteral("reader-search-history"));
    _historyList->setAccessibleName(ReaderCopy::searchHistory());
    _resultList = new QListWidget(_stack);
    _resultList->setObjectName(QStringLiteral("reader-search-results"));
    _resultList->setAccessibleName(ReaderCopy::search());
    _resultList->setWordWrap(true);
    _resultList->setTextElideMode(Qt::ElideRight);
    _resultList->setItemDelegate(new SearchGroupDelegate(c.divider, _resultList));
    for (QListWidget *list : {_historyList, _resultList}) {
        list->setFrameShape(QFrame::NoFrame);
        list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; color: %1; border: none; }"
                                           "QListWidget::item { padding: 6px 4px; }"
                                           "QListWidget::item:selected, QListWidget::item:hover { background: %2; color: %1; }")
                                .arg(drawerCss(c.text), drawerCss(AppColors::atAlpha(c.accent, 0.10))));
    }
    _notFound = new QLabel(_stack);
    _notFound->setObjectName(QStringLiteral("reader-search-not-found"));
    _notFound->setAlignment(Qt::AlignCenter);
    _notFound->setWordWrap(true);
    _notFound->setStyleSheet(QStringLiteral("color: %1;").arg(drawerCss(c.secondaryText)));
    _stack->addWidget(_historyList);
    _stack->addWidget(_resultList);
    _stack->addWidget(_notFound);
    column->addWidget(_stack, 1);

    connect(_field, &QLineEdit::textEdited, this, [this](const QString &text) { _search(text); });
    const auto pickHistory = [this](QListWidgetItem *item) {
        const QString entry = item->data(Qt::UserRole).toString();
        if (entry.isEmpty()) return;
        _field->setText(entry);
        _search(entry);
    };
    connect(_historyList, &QListWidget::itemClicked, this, pickHistory);
    connect(_historyList, &QListWidget::itemActivated, this, pickHistory);
    const auto pickResult = [this](QListWidgetItem *item) {
        const QVariant index = item->data(Qt::UserRole);
        if (!index.isValid()) return;
        const int i = index.toInt();
        if (i >= 0 && i < _results.size() && _inputs.actions.searchResultChosen) _inputs.actions.searchResultChosen(_results.at(i));
    };
    connect(_resultList, &QListWidget::itemClicked, this, pickResult);
    connect(_resultList, &QListWidget::itemActivated, this, pickResult);

    _show();
    _loadStats();
    _loadSearchHistory();
    if (_inputs.onSearchShown) _inputs.onSearchShown();
}

ReaderDrawerSearchTab::~ReaderDrawerSearchTab() { ++*_generation; }

void ReaderDrawerSearchTab::setInputs(const ReaderDrawerInputs &inputs) { _inputs = inputs; }

void ReaderDrawerSearchTab::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    const QPointer<QLineEdit> field(_field);
    QTimer::singleShot(0, this, [field] {
        if (field) field->setFocus(Qt::OtherFocusReason);
    });
}

QString ReaderDrawerSearchTab::_lastQueryKey() const { return lastQueryKeyPrefix + QLatin1Char(':') + _inputs.book.workId; }

void ReaderDrawerSearchTab::_loadSearchHistory() {
    const std::shared_ptr<AppPreferences> preferences = _inputs.preferences;
    if (!preferences) return;
    QString last;
    try {
        // A value of another type counts as absent.
        const std::optional<QVariant> stored = preferences->value(historyKey);
        if (stored && stored->typeId() == QMetaType::QStringList) {
            sharedHistory() = stored->toStringList().mid(0, historyCap);
        } else if (stored && stored->typeId() == QMetaType::QVariantList) {
            QStringList entries;
            bool texts = true;
            for (const QVariant &entry : stored->toList()) {
                if (entry.typeId() != QMetaType::QString) {
                    texts = false;
                    break;
                }
                entries << entry.toString();
            }
            if (texts) sharedHistory() = entries.mid(0, historyCap);
        } else if (stored && stored->typeId() == QMetaType::QString) {
            // A one-entry list comes back from the file as a text.
            sharedHistory() = QStringList{stored->toString()};
        }
        const std::optional<QVariant> query = preferences->value(_lastQueryKey());
        if (query && query->typeId() == QMetaType::QString) last = TextRules::trim(query->toString());
    } catch (...) {
        AppDiagnostics::debugConsole(QStringLiteral("[Reader] search history not read: ") +
                                     describeException(std::current_exception()));
        return;
    }
    if (!last.isEmpty()) {
        _field->setText(last);
        _search(last);
    } else {
        _show();
    }
}

void ReaderDrawerSearchTab::_loadStats() {
    const std::shared_ptr<ReadingStatProvider> stats = _inputs.readingStats;
    if (!stats) return;
    const QPointer<ReaderDrawerSearchTab> self(this);
    detachTask([](QPointer<ReaderDrawerSearchTab> self, std::shared_ptr<ReadingStatProvider> stats) -> QCoro::Task<> {
        const qint64 total = co_await stats->loadTotalSeconds();
        if (!self) co_return;
        self->_totalSeconds = total;
        self->_show();
    }(self, stats), drawerTaskSource);
}

void ReaderDrawerSearchTab::_persistSearchHistory() {
    const std::shared_ptr<AppPreferences> preferences = _inputs.preferences;
    if (!preferences) return;
    // The whole list as it is now; the store runs after this event, unawaited.
    const QStringList history = sharedHistory();
    QTimer::singleShot(0, qApp, [preferences, history] {
        try {
            preferences->setValue(historyKey, history);
        } catch (...) {
        }
    });
}

void ReaderDrawerSearchTab::_persistLastSearchQuery(const QString &query) {
    const std::shared_ptr<AppPreferences> preferences = _inputs.preferences;
    if (!preferences) return;
    const QString key = _lastQueryKey();
    QTimer::singleShot(0, qApp, [preferences, key, query] {
        try {
            preferences->setValue(key, query);
        } catch (...) {
        }
    });
}

void ReaderDrawerSearchTab::_clearLastSearchQuery() {
    const std::shared_ptr<AppPreferences> preferences = _inputs.preferences;
    if (!preferences) return;
    const QString key = _lastQueryKey();
    QTimer::singleShot(0, qApp, [preferences, key] {
        try {
            preferences->remove(key);
        } catch (...) {
        }
    });
}

void ReaderDrawerSearchTab::_search(const QString &text) {
    const QString q = TextRules::trim(text);
    if (q.isEmpty()) {
        ++*_generation;
        _query.clear();
        _results.clear();
        _clearLastSearchQuery();
        _show();
        return;
    }
    _query = q;
    QStringList &history = sharedHistory();
    history.removeAll(q);
    history.prepend(q);
    while (history.size() > historyCap) history.removeLast();
    _persistSearchHistory();
    _persistLastSearchQuery(q);
    _startScan();
}

void ReaderDrawerSearchTab::textsChanged() {
    if (!_query.isEmpty()) _startScan();
}

void ReaderDrawerSearchTab::_startScan() {
    const quint64 generation = ++*_generation;
    const QList<ReaderSearchChapter> chapters = _inputs.searchChapters ? _inputs.searchChapters() : QList<ReaderSearchChapter>{};
    const QString query = _query;
    const std::shared_ptr<std::atomic<quint64>> current = _generation;
    ++_running;
    const QPointer<ReaderDrawerSearchTab> self(this);
    detachTask([](QPointer<ReaderDrawerSearchTab> self, QList<ReaderSearchChapter> chapters, QString query,
                  std::shared_ptr<std::atomic<quint64>> current, quint64 generation) -> QCoro::Task<> {
        QFuture<QList<ReaderSearchResult>> scan = QtConcurrent::run([chapters, query, current, generation] {
            return readerSearchBook(chapters, query, [current, generation] { return current->load() != generation; });
        });
        QList<ReaderSearchResult> found = co_await scan;
        if (!self) co_return;
        --self->_running;
        // Only the latest query shows.
        if (current->load() != generation) co_return;
        self->_results = std::move(found);
        self->_show();
        emit self->resultsShown();
    }(self, chapters, query, current, generation), drawerTaskSource);
}

std::map<int, QList<ReaderSearchResult>> ReaderDrawerSearchTab::_groupedResults() const {
    std::map<int, QList<ReaderSearchResult>> groups;
    for (const ReaderSearchResult &result : _results) groups[result.chapterIndex] << result;
    return groups;
}

void ReaderDrawerSearchTab::_show() {
    const ReaderColors &c = _inputs.colors;
    _stats->setVisible(_query.isEmpty());
    _stats->setText(ReaderCopy::totalReading() + QLatin1Char(' ') + _formatDuration(_totalSeconds));
    if (_query.isEmpty()) {
        _historyList->clear();
        const QStringList &history = sharedHistory();
        if (!history.isEmpty()) _historyList->addItem(headingItem(ReaderCopy::searchHistory(), c.secondaryText));
        for (const QString &entry : history) {
            auto *item = new QListWidgetItem(QIcon::fromTheme(QStringLiteral("document-open-recent")), entry);
            item->setData(Qt::UserRole, entry);
            _historyList->addItem(item);
        }
        _stack->setCurrentWidget(_historyList);
        return;
    }
    if (_results.isEmpty()) {
        _notFound->setText(ReaderCopy::searchNotFound(_query));
        _stack->setCurrentWidget(_notFound);
        return;
    }
    _resultList->clear();
    // Results are found in book order, so the groups list them one after the other.
    int resultIndex = 0;
    for (const auto &[chapter, group] : _groupedResults()) {
        const QString title = chapter < _inputs.book.chapters.size() ? _inputs.book.chapters.at(chapter).title : QString();
        _resultList->addItem(headingItem(title + QStringLiteral(" (") + QString::number(group.size()) + QLatin1Char(')'), c.accent));
        QListWidgetItem *last = nullptr;
        for (const ReaderSearchResult &result : group) {
            last = new QListWidgetItem(result.snippet);
            last->setData(Qt::UserRole, resultIndex++);
            last->setToolTip(result.snippet);
            _resultList->addItem(last);
        }
        if (last) last->setData(groupEndRole, true);
    }
    _stack->setCurrentWidget(_resultList);
}

// ---------------------------------------------------------------- frame

ReaderDrawer::ReaderDrawer(QWidget *host) : QWidget(host), _host(host) {
    setObjectName(QStringLiteral("reader-drawer"));
    setProperty("readerOverlay", true);
    _panel = new QWidget(this);
    _panel->setObjectName(QStringLiteral("reader-drawer-panel"));
    _panel->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(_panel);
    column->setContentsMargins(0, 0, 0, 0);
    host->installEventFilter(this);
    hide();
}

int ReaderDrawer::panelWidth(int hostWidth) { return std::min(int(std::lround(0.8 * hostWidth)), 420); }

void ReaderDrawer::setInputs(ReaderDrawerInputs inputs) {
    _inputs = std::move(inputs);
    _readerSurfaceTheme(_panel, _inputs.colors);
    const int requested = std::clamp(_inputs.requestedTab, 0, 3);
    if (_builtTab != requested) {
        _buildTabs();
        return;
    }
    _toc->setInputs(_inputs);
    _bookmarks->setInputs(_inputs);
    _annotations->setInputs(_inputs);
    if (_search) _search->setInputs(_inputs);
}

void ReaderDrawer::_buildTabs() {
    const int requested = std::clamp(_inputs.requestedTab, 0, 3);
    _builtTab = requested;
    if (_tabs) _tabs->deleteLater();
    _toc = new ReaderTocSheet(_inputs);
    _bookmarks = new ReaderBookmarksSheet(_inputs);
    _annotations = new ReaderDrawerAnnotationsTab(_inputs);
    // The search tab comes into being when it is first shown.
    auto *searchHolder = new QWidget;
    auto *holderColumn = new QVBoxLayout(searchHolder);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    _search = nullptr;
    const QList<SharedDrawerTabSpec> specs = {
        {appText(QStringLiteral("writerToc")), _toc},
        {appText(QStringLiteral("writerBookmarks")), _bookmarks},
        {ReaderCopy::annotations(), _annotations},
        {ReaderCopy::search(), searchHolder},
    };
    _tabs = new SharedDrawerTabScaffold(requested, ReaderPanelColorMapping::drawerPanel(_inputs.colors), specs, 0, true, _panel);
    _panel->layout()->addWidget(_tabs);
    const QPointer<QWidget> holder(searchHolder);
    const auto ensureSearch = [this, holder](int index) {
        if (index != 3 || _search || !holder) return;
        _search = new ReaderDrawerSearchTab(_inputs, holder);
        holder->layout()->addWidget(_search);
        _search->show();
    };
    connect(_tabs->tabBar(), &QTabBar::currentChanged, this, ensureSearch);
    ensureSearch(requested);
}

void ReaderDrawer::textsChanged() {
    if (_search) _search->textsChanged();
}

void ReaderDrawer::open() {
    _focusBefore = QApplication::focusWidget();
    _focusBeforePath = keyboardPathOf(_focusBefore);
    _place();
    show();
    raise();
    // The keyboard goes to what the tab shows (the contents with the current chapter, the
    // first bookmark), else to the tabs.
    const QList<QWidget *> stops = _keyboardStops();
    if (stops.size() > 1) {
        stops.at(1)->setFocus(Qt::OtherFocusReason);
    } else if (!stops.isEmpty()) {
        stops.first()->setFocus(Qt::OtherFocusReason);
    }
}

QList<QWidget *> ReaderDrawer::_keyboardStops() const {
    QList<QWidget *> stops;
    if (!_tabs) return stops;
    stops << _tabs->tabBar();
    QWidget *page = _tabs->pages()->currentWidget();
    if (!page) return stops;
    // Rows are made again whenever the lists change, so the window's chain does not follow
    // the screen: the order is where they stand.
    QList<QWidget *> inside = AppSheetFrame::focusablesIn(page);
    const auto place = [this](QWidget *widget) { return widget->mapTo(_panel, QPoint(0, 0)); };
    std::stable_sort(inside.begin(), inside.end(), [&](QWidget *a, QWidget *b) {
        const QPoint pa = place(a);
        const QPoint pb = place(b);
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return stops + inside;
}

bool ReaderDrawer::focusNextPrevChild(bool next) {
    if (!isVisible()) return QWidget::focusNextPrevChild(next);
    return AppSheetFrame::cycleFocus(_keyboardStops(), next) || QWidget::focusNextPrevChild(next);
}

void ReaderDrawer::close() {
    hide();
    giveKeyboardBack(window(), _focusBefore, _focusBeforePath);
}

void ReaderDrawer::_place() {
    if (!_host) return;
    setGeometry(_host->rect());
    _panel->setGeometry(0, 0, panelWidth(_host->width()), _host->height());
}

bool ReaderDrawer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _host && event->type() == QEvent::Resize) _place();
    return QWidget::eventFilter(watched, event);
}

void ReaderDrawer::mousePressEvent(QMouseEvent *event) {
    // A press on the scrim closes the drawer; there is no edge swipe to open it.
    if (!_panel->geometry().contains(event->position().toPoint())) close();
}

void ReaderDrawer::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ReaderDrawer::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 90));
}

} // namespace inkvale
