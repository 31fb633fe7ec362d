#include "features/library/presentation/library_work_chapter_list.h"

#include "app/app_theme_tokens.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/library/domain/chapter_title_formatter.h"
#include "features/library/presentation/library_confirm_dialog.h"
#include "shared/presentation/shared_line_icons.h"
#include "features/library/presentation/library_labels.h"
#include "features/library/presentation/library_theme.h"
#include "features/library/presentation/library_widgets.h"
#include "features/library/presentation/library_word_count_format.h"
#include "app/platform/app_tasks.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

QString chapterListText(QLatin1StringView key, const QHash<QString, QString> &named = {}) {
    return appText(QString(key), named);
}

// The outlined card the tiles and the empty state sit in.
class ChapterListCard : public QWidget {
public:
    explicit ChapterListCard(QWidget *parent = nullptr) : QWidget(parent) {
        libraryFollowTheme(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override { libraryPaintOutlinedCard(this, 24); }
};

// A tile: the title, the relative time under it, the words at the right; the whole row opens.
class ChapterTileButton : public QPushButton {
public:
    explicit ChapterTileButton(QWidget *parent) : QPushButton(parent) {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(64);
        // Styled by the panel's one style sheet: hundreds of tiles are built at a time.
        setProperty("chapterTile", true);
    }
};

// themed: the label keeps its own colour in step with the theme; tile labels take theirs
// from the panel's style sheet instead.
QLabel *chapterListLabel(const QString &text, QWidget *parent, bool muted, int pointDelta = 0, bool bold = false,
                         bool themed = true) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = label->font();
    // The theme may size fonts in pixels.
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() + pointDelta);
    } else if (font.pixelSize() > 0) {
        font.setPixelSize(font.pixelSize() + pointDelta);
    }
    font.setBold(bold);
    label->setFont(font);
    if (!themed) return label;
    // Labels outlive a theme switch; their texts take the new colours with it.
    libraryFollowTheme(label, [label, muted] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(muted ? colors.onSurfaceVariant : colors.onSurface)));
    });
    return label;
}

// The meta sheet's content: the title with its check button, the summary below.
class ChapterMetaSheetContent : public QWidget {
public:
    ChapterMetaSheetContent(const PlumetChapter &chapter, AppSheetFrame &frame) {
        setObjectName(QStringLiteral("chapter-meta-sheet"));
        const QPointer<AppSheetFrame> owner(&frame);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 0, 20, 20);
        column->setSpacing(10);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        _title = new QLineEdit(chapter.title, this);
        _title->setObjectName(QStringLiteral("chapter-meta-title"));
        _title->setMaxLength(256);
        _title->setPlaceholderText(chapterListText(MessageKeys::chapterTitleLabel));
        _title->setAccessibleName(_title->placeholderText());
        _title->selectAll();
        _save = new QToolButton(this);
        _save->setObjectName(QStringLiteral("chapter-meta-save"));
        _save->setFixedSize(40, 40);
        _save->setToolTip(chapterListText(MessageKeys::save));
        _save->setAccessibleName(_save->toolTip());
        sharedBindLineIcon(_save, QStringLiteral("check"), [] { return SharedSchemeColors::current().primary; }, 20);
        row->addWidget(_title, 1);
        row->addWidget(_save);
        column->addLayout(row);
        _summary = new QPlainTextEdit(chapter.summary.value_or(QString()), this);
        _summary->setObjectName(QStringLiteral("chapter-meta-summary"));
        _summary->setPlaceholderText(chapterListText(MessageKeys::summaryLabel));
        _summary->setAccessibleName(_summary->placeholderText());
        _summary->setTabChangesFocus(true);
        _summary->setFixedHeight(_summary->fontMetrics().lineSpacing() * 4 + 16);
        column->addWidget(_summary);
        const auto submit = [this, owner] {
            if (_submitting || TextRules::isBlank(_title->text()) || !owner) return;
            _submitting = true;
            _refresh();
            owner->pop(QStringList{TextRules::trim(_title->text()), TextRules::trim(_summary->toPlainText())});
        };
        connect(_title, &QLineEdit::textChanged, this, [this] { _refresh(); });
        connect(_title, &QLineEdit::returnPressed, this, submit);
        connect(_save, &QToolButton::clicked, this, submit);
        _refresh();
        _title->setFocus();
    }

private:
    void _refresh() { _save->setEnabled(!_submitting && !TextRules::isBlank(_title->text())); }

    QLineEdit *_title = nullptr;
    QPlainTextEdit *_summary = nullptr;
    QToolButton *_save = nullptr;
    bool _submitting = false;
};

} // namespace

LibraryWorkChapterList::LibraryWorkChapterList(std::shared_ptr<StoryWorkspaceRepository> repository, QString workId,
                                               LibraryWorkChapterListConfig config, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _workId(std::move(workId)), _config(std::move(config)) {
    setObjectName(QStringLiteral("library-work-chapter-list"));
    _descending = _config.descending;
    _column = new QVBoxLayout(this);
    // As tall as the tiles need: the page's scroll view scrolls them.
    _column->setSizeConstraint(QLayout::SetMinimumSize);
    _column->setContentsMargins(0, 0, 0, 24);
    _column->setSpacing(12);
    auto *progress = new QProgressBar(this);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumHeight(4);
    _progress = progress;
    _column->addWidget(_progress);
    _column->addStretch(1);

    _watch = _repository->watchChapters(_workId);
    const QPointer<LibraryWorkChapterList> self(this);
    _watch->onChanged(this, [self](const QList<PlumetChapter> &chapters) {
        if (self) self->_apply(chapters);
    });
    // A failed watch keeps the last list (or the progress bar) on screen.
    connect(&_watch->source(), &DatabaseWatch::failed, this, [](const QString &error) {
        AppDiagnostics::log(QStringLiteral("[library_work_chapters] chapter watch failed: ") + error);
    });
    if (const std::optional<QList<PlumetChapter>> current = _watch->current()) _apply(*current);
}

void LibraryWorkChapterList::setLeadingWidget(QWidget *widget) {
    if (_leading == widget) return;
    delete _leading;
    _leading = widget;
    if (_leading) {
        _leading->setParent(this);
        _column->insertWidget(0, _leading);
    }
}

QList<int> LibraryWorkChapterList::visiblePositions(int count, int limit, bool descending) {
    const int shown = std::clamp(limit, 0, count);
    QList<int> positions;
    positions.reserve(shown);
    if (descending) {
        for (int i = count - 1; i >= count - shown; --i) positions << i;
    } else {
        for (int i = 0; i < shown; ++i) positions << i;
    }
    return positions;
}

QString LibraryWorkChapterList::relativeTime(qint64 updatedAtMs, qint64 nowMs, bool chinese) {
    const qint64 elapsed = nowMs - updatedAtMs;
    const qint64 days = elapsed / 86'400'000;
    const qint64 hours = elapsed / 3'600'000;
    const qint64 minutes = elapsed / 60'000;
    if (days > 30) return QString::number(days / 30) + (chinese ? QStringLiteral("个月前") : QStringLiteral("mo ago"));
    if (days > 0) return QString::number(days) + (chinese ? QStringLiteral("天前") : QStringLiteral("d ago"));
    if (hours > 0) return QString::number(hours) + (chinese ? QStringLiteral("小时前") : QStringLiteral("h ago"));
    if (minutes <= 0) return chinese ? QStringLiteral("刚刚") : QStringLiteral("just now");
    return QString::number(minutes) + (chinese ? QStringLiteral("分钟前") : QStringLiteral("m ago"));
}

QStringList LibraryWorkChapterList::visibleChapterIds() const {
    QStringList ids;
    for (const PlumetChapter &chapter : _shown) ids << chapter.id;
    return ids;
}

QString LibraryWorkChapterList::tileTitle(const QString &chapterId) const {
    if (!_snapshot) return {};
    for (const PlumetChapter &chapter : *_snapshot) {
        if (chapter.id != chapterId) continue;
        const int number = _numbering ? _numbering->displayNumberOfId(chapter.id).value_or(0) : 0;
        return formatChapterTitle(_config.autoChapterNumbering, number, chapter.kind, libraryLanguageCode(),
                                  _config.chapterNumberStyle, chapter.title);
    }
    return {};
}

void LibraryWorkChapterList::_apply(const QList<PlumetChapter> &chapters) {
    _snapshot = chapters;
    // Numbered once per list received, over the whole list.
    QList<ChapterNumberingRow> rows;
    rows.reserve(chapters.size());
    for (const PlumetChapter &chapter : chapters) rows << ChapterNumberingRow{chapter.id, int(chapter.sortOrder), toStorage(chapter.kind)};
    _numbering = ChapterNumbering::fromRows(rows);
    _rebuild();
    emit chaptersShown();
}

void LibraryWorkChapterList::loadMore() {
    if (!_snapshot) return;
    _visibleLimit = std::clamp(_visibleLimit + pageSize, 0, int(_snapshot->size()));
    if (!_panel) {
        _rebuild();
        return;
    }
    setUpdatesEnabled(false);
    _addTiles();
    _placeLoadMore();
    setUpdatesEnabled(true);
}

void LibraryWorkChapterList::toggleSort() {
    _descending = !_descending;
    _rebuild();
    if (_config.onSortChanged) _config.onSortChanged(_descending);
}

void LibraryWorkChapterList::_rebuild() {
    setUpdatesEnabled(false);
    for (QWidget *widget : {_header, _panel, _empty}) delete widget;
    delete _loadMore;
    _header = nullptr;
    _panel = nullptr;
    _empty = nullptr;
    _loadMore = nullptr;
    _count = nullptr;
    _sort = nullptr;
    _shown.clear();
    _progress->setVisible(!_snapshot);
    int index = _column->indexOf(_progress) + 1;
    if (!_snapshot) {
        setUpdatesEnabled(true);
        return;
    }
    const QList<PlumetChapter> &chapters = *_snapshot;
    const bool chinese = libraryIsChinese();
    if (chapters.isEmpty()) {
        _empty = _buildEmptyState();
        _column->insertWidget(index, _empty);
        setUpdatesEnabled(true);
        return;
    }
    if (_config.multipleChapters) {
        _header = new QWidget(this);
        auto *row = new QHBoxLayout(_header);
        row->setContentsMargins(4, 0, 0, 0);
        const qsizetype n = chapters.size();
        const QString countText = chinese ? QStringLiteral("共 %1 章").arg(n)
                                          : (n == 1 ? QStringLiteral("1 chapter") : QStringLiteral("%1 chapters").arg(n));
        _count = chapterListLabel(countText, _header, true);
        _count->setObjectName(QStringLiteral("work-chapter-count"));
        _sort = new QToolButton(_header);
        _sort->setObjectName(QStringLiteral("work-chapter-sort"));
        _sort->setToolTip(_descending ? (chinese ? QStringLiteral("倒序排列") : QStringLiteral("Newest first"))
                                      : (chinese ? QStringLiteral("正序排列") : QStringLiteral("Oldest first")));
        _sort->setAccessibleName(_sort->toolTip());
        _sort->setText(_descending ? QStringLiteral("↑") : QStringLiteral("↓"));
        _sort->setAutoRaise(true);
        connect(_sort, &QToolButton::clicked, this, [this] { toggleSort(); });
        row->addWidget(_count);
        row->addStretch(1);
        row->addWidget(_sort);
        _column->insertWidget(index++, _header);
    }
    _panel = new ChapterListCard(this);
    _panel->setObjectName(QStringLiteral("work-chapter-panel"));
    // One style sheet and one menu icon for every tile, renewed with the theme: tile texts and
    // dividers never keep an earlier theme's colours.
    libraryFollowTheme(_panel, [this, panel = _panel] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        panel->setStyleSheet(
            QStringLiteral("QPushButton[chapterTile=\"true\"] { border: none; background: transparent; text-align: left; }"
                           "QLabel#chapter-tile-title { color: %1; }"
                           "QLabel#chapter-tile-time, QLabel#chapter-tile-words { color: %2; }"
                           "QWidget#chapter-tile-divider { background: %3; }")
                .arg(AppColors::css(colors.onSurface), AppColors::css(colors.onSurfaceVariant),
                     AppColors::css(colors.outlineVariant)));
        _tileMenuIcon = sharedLineIcon(QStringLiteral("moreVertical"), colors.onSurfaceVariant, 20);
        for (QToolButton *button : panel->findChildren<QToolButton *>()) {
            if (button->objectName().startsWith(QLatin1String("chapter-actions-"))) button->setIcon(_tileMenuIcon);
        }
    });
    auto *tiles = new QVBoxLayout(_panel);
    tiles->setSizeConstraint(QLayout::SetMinimumSize);
    tiles->setContentsMargins(0, 4, 0, 4);
    tiles->setSpacing(0);
    _addTiles();
    _column->insertWidget(index++, _panel);
    _placeLoadMore();
    setUpdatesEnabled(true);
}

void LibraryWorkChapterList::_addTiles() {
    const QList<PlumetChapter> &chapters = *_snapshot;
    auto *tiles = static_cast<QVBoxLayout *>(_panel->layout());
    const QList<int> positions = visiblePositions(int(chapters.size()), _visibleLimit, _descending);
    // A longer limit keeps the tiles shown on top in either order: only the new ones are built.
    for (int i = int(_shown.size()); i < positions.size(); ++i) {
        const PlumetChapter &chapter = chapters.at(positions.at(i));
        _shown << chapter;
        if (i > 0) {
            auto *divider = new QWidget(_panel);
            divider->setObjectName(QStringLiteral("chapter-tile-divider"));
            divider->setAttribute(Qt::WA_StyledBackground);
            divider->setFixedHeight(1);
            auto *line = new QHBoxLayout;
            line->setContentsMargins(18, 0, 18, 0);
            line->addWidget(divider);
            tiles->addLayout(line);
        }
        tiles->addWidget(_buildTile(chapter, i == 0, i == positions.size() - 1));
    }
}

void LibraryWorkChapterList::_placeLoadMore() {
    delete _loadMore;
    _loadMore = nullptr;
    const int left = int(_snapshot->size()) - int(_shown.size());
    if (left <= 0) return;
    const bool chinese = libraryIsChinese();
    _loadMore = new QPushButton(chinese ? QStringLiteral("加载更多（还有 %1 章）").arg(left)
                                        : QStringLiteral("Load more (%1 left)").arg(left),
                                this);
    _loadMore->setObjectName(QStringLiteral("work-chapter-load-more"));
    _loadMore->setAccessibleName(_loadMore->text());
    _loadMore->setFlat(true);
    _loadMore->setCursor(Qt::PointingHandCursor);
    connect(_loadMore, &QPushButton::clicked, this, [this] { loadMore(); });
    _column->insertWidget(_column->indexOf(_panel) + 1, _loadMore, 0, Qt::AlignHCenter);
}

QWidget *LibraryWorkChapterList::_buildTile(const PlumetChapter &chapter, bool, bool) {
    auto *tile = new ChapterTileButton(_panel);
    tile->setObjectName(QStringLiteral("chapter-tile-") + chapter.id);
    const QString title = tileTitle(chapter.id);
    tile->setAccessibleName(title);
    const bool chinese = libraryIsChinese();
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(18, 10, 8, 10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = chapterListLabel(title, tile, false, 1, true, false);
    titleLabel->setObjectName(QStringLiteral("chapter-tile-title"));
    titleLabel->setMinimumWidth(1);
    auto *time = chapterListLabel(relativeTime(chapter.updatedAt, QDateTime::currentMSecsSinceEpoch(), chinese), tile, true, -1,
                                  false, false);
    time->setObjectName(QStringLiteral("chapter-tile-time"));
    texts->addWidget(titleLabel);
    texts->addWidget(time);
    row->addLayout(texts, 1);
    auto *words = chapterListLabel(chapterListText(MessageKeys::chapterWords, {{QStringLiteral("count"), formatWordCount(chapter.wordCount)}}),
                                   tile, true, -1, false, false);
    words->setObjectName(QStringLiteral("chapter-tile-words"));
    row->addWidget(words);
    const QString chapterId = chapter.id;
    connect(tile, &QPushButton::clicked, this, [this, chapterId] {
        if (_config.onOpenChapter) _config.onOpenChapter(chapterId);
    });
    if (!_config.readOnly) {
        auto *more = new QToolButton(tile);
        more->setObjectName(QStringLiteral("chapter-actions-") + chapter.id);
        more->setToolTip(chinese ? QStringLiteral("更多") : QStringLiteral("More"));
        more->setAccessibleName(more->toolTip());
        more->setAutoRaise(true);
        more->setPopupMode(QToolButton::InstantPopup);
        more->setIcon(_tileMenuIcon);
        more->setIconSize(QSize(20, 20));
        auto *menu = new QMenu(more);
        QAction *edit = menu->addAction(chapterListText(MessageKeys::libraryEditChapterAction));
        edit->setObjectName(QStringLiteral("edit"));
        QAction *remove = menu->addAction(chapterListText(MessageKeys::actionDeletePermanently));
        remove->setObjectName(QStringLiteral("delete"));
        const PlumetChapter copy = chapter;
        const QPointer<LibraryWorkChapterList> self(this);
        connect(edit, &QAction::triggered, this, [self, copy] {
            if (self) detachTask(self->editChapterMeta(copy), QStringLiteral("library_work_chapters"));
        });
        connect(remove, &QAction::triggered, this, [self, copy] {
            if (self) detachTask(self->deleteChapter(copy), QStringLiteral("library_work_chapters"));
        });
        more->setMenu(menu);
        row->addWidget(more);
    }
    return tile;
}

QWidget *LibraryWorkChapterList::_buildEmptyState() {
    auto *card = new ChapterListCard(this);
    card->setObjectName(QStringLiteral("work-empty-chapters"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(24, 28, 24, 28);
    column->setSpacing(10);
    auto *icon = new QLabel(card);
    sharedBindLineIcon(icon, QStringLiteral("notes"), [] { return SharedSchemeColors::current().primary; }, 28);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = chapterListLabel(chapterListText(MessageKeys::libraryContinueNoChapter), card, false, 1, true);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *hint = chapterListLabel(chapterListText(MessageKeys::libraryWorkEmptyChaptersHint), card, true);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint);
    const bool add = !_config.readOnly && _config.onAddChapter;
    const bool import = !_config.readOnly && _config.onImportDraft;
    if (add || import) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addStretch(1);
        if (add) {
            auto *button = new QPushButton(chapterListText(MessageKeys::libraryWriteFirstChapter), card);
            button->setObjectName(QStringLiteral("work-empty-add-chapter"));
            button->setAccessibleName(button->text());
            button->setProperty("appButton", QStringLiteral("filled"));
            button->setCursor(Qt::PointingHandCursor);
            connect(button, &QPushButton::clicked, this, [this] { _config.onAddChapter(); });
            row->addWidget(button);
        }
        if (import) {
            auto *button = new QPushButton(chapterListText(MessageKeys::libraryImportDraftAction), card);
            button->setObjectName(QStringLiteral("work-empty-import"));
            button->setAccessibleName(button->text());
            button->setProperty("appButton", QStringLiteral("outlined"));
            button->setCursor(Qt::PointingHandCursor);
            connect(button, &QPushButton::clicked, this, [this] { _config.onImportDraft(); });
            row->addWidget(button);
        }
        row->addStretch(1);
        column->addLayout(row);
    }
    return card;
}

void LibraryWorkChapterList::_showError(const QString &action, const std::exception_ptr &error) {
    reportDetachedFailure(error, QStringLiteral("library_work_chapters"));
    AppSnackBar::show(this, chapterListText(MessageKeys::libraryWorkActionFailed,
                                            {{QStringLiteral("action"), action}, {QStringLiteral("error"), describeException(error)}}));
}

QCoro::Task<> LibraryWorkChapterList::deleteChapter(PlumetChapter chapter) {
    const QPointer<LibraryWorkChapterList> self(this);
    const std::shared_ptr<StoryWorkspaceRepository> repository = _repository;
    const QString title = chapterListText(MessageKeys::libraryDeleteChapterTitle);
    const QHash<QString, QString> named{{QStringLiteral("title"), chapter.title}};
    const QString body = chapterListText(MessageKeys::libraryDeleteChapterConfirm, named);
    const QString key = QStringLiteral("library-delete-chapter-dialog");
    const bool confirmed = co_await libraryConfirmPermanentDeletion(this, title, body, key);
    if (!self || !confirmed) co_return;
    const std::function<QCoro::Task<bool>(QString)> before = _config.beforeDeleteChapter;
    std::exception_ptr failure;
    try {
        // An editor still on the chapter saves and leaves first, or the chapter stays.
        if (before && !co_await before(chapter.id)) co_return;
        if (!self) co_return;
        co_await repository->deleteChapter(chapter.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        _showError(chapterListText(MessageKeys::actionDeletePermanently), failure);
        co_return;
    }
    AppSnackBar::show(this, chapterListText(MessageKeys::libraryChapterDeleted, {{QStringLiteral("title"), chapter.title}}));
}

QCoro::Task<> LibraryWorkChapterList::editChapterMeta(PlumetChapter chapter) {
    const QPointer<LibraryWorkChapterList> self(this);
    const std::shared_ptr<StoryWorkspaceRepository> repository = _repository;
    AppSheetConfig config;
    config.title = chapterListText(MessageKeys::libraryEditChapterAction);
    config.maxWidth = 640;
    config.contentKey = QStringLiteral("chapter-meta-sheet-dialog");
    AppSheet::Builder builder = [chapter](AppSheetFrame &frame) -> QWidget * { return new ChapterMetaSheetContent(chapter, frame); };
    const std::optional<QVariant> result = co_await AppSheet::show(this, config, std::move(builder));
    if (!self || !result) co_return;
    const QStringList values = result->toStringList();
    if (values.size() != 2) co_return;
    std::exception_ptr failure;
    try {
        co_await repository->updateChapterMetadata(chapter.id, values.at(1), values.at(0));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        _showError(chapterListText(MessageKeys::libraryEditChapterAction), failure);
        co_return;
    }
    AppSnackBar::show(this, chapterListText(MessageKeys::libraryChapterUpdated, {{QStringLiteral("title"), values.at(0)}}));
}

} // namespace inkvale
