/*
 * Builds the form that creates a work or edits a stored one, and saves what it holds. Members such
 * as _genre, _typeTag, _estimatedWords and _busy hold the state, and _refreshControls() redraws
 * the widgets from them after a change. Two coroutines start in the constructor, one for the type
 * options and one for the stored work; they may finish in either order, and loaded() waits for
 * both. The tiles go through _pickFor() to a popover or a sheet, and the confirm button goes
 * through submit() to _create() or _update(). Updating also redraws the cover after the metadata
 * is stored.
 */
#include "features/library/presentation/library_new_work_page.h"

#include "app/app_theme_tokens.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/community/data/community_category_catalog.h"
#include "features/community/data/community_category_repository.h"
#include "shared/domain/library_open_work_closer.h"
#include "features/cover/presentation/cover_designer_work_cover_draft_facade.h"
#include "features/cover/application/work_cover_draft_facade.h"
#include "features/library/presentation/library_labels.h"
#include "features/library/presentation/library_new_work_widgets.h"
#include "features/library/presentation/library_page_padding.h"
#include "features/library/presentation/library_theme.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_action_bar.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_setting_select_tile.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace inkvale {

// The repository is fetched without a contains() check because loading and saving dereference it
// directly. Categories and catalog may stay null, and _loadTypeOptions() copes with both cases.
// Covers get a locally built facade when none is registered, so _generateCover() can use the
// pointer without testing it.
LibraryNewWorkPage::Services LibraryNewWorkPage::Services::fromRegistry(AppServiceRegistry &registry) {
    LibraryNewWorkPage::Services services;
    services.repository = registry.get<StoryWorkspaceRepository>();
    if (registry.contains<CommunityCategoryRepository>()) services.categories = registry.get<CommunityCategoryRepository>();
    if (registry.contains<CommunityCategoryCatalog>()) services.catalog = registry.get<CommunityCategoryCatalog>();
    services.covers = registry.contains<WorkCoverDraftFacade>() ? registry.get<WorkCoverDraftFacade>()
                                                                : std::make_shared<CoverDesignerWorkCoverDraftFacade>();
    if (registry.contains<AppFilePicker>()) services.filePicker = registry.get<AppFilePicker>();
    if (registry.contains<LibraryOpenWorkCloser>()) services.closer = registry.get<LibraryOpenWorkCloser>();
    return services;
}

namespace {

constexpr QLatin1StringView newWorkLogTag{"[library_new_work_page] "};

// The order here is the order in which the numbering style picker offers its rows.
const ChapterNumberStyle newWorkNumberStyles[] = {ChapterNumberStyle::chapterArabic, ChapterNumberStyle::chapterCn,
                                                  ChapterNumberStyle::huiArabic,     ChapterNumberStyle::huiCn,
                                                  ChapterNumberStyle::keArabic,      ChapterNumberStyle::keCn};

// Turns a short list of name and value pairs into the hash that appText() takes. If a name is
// given twice, the later value wins.
QString newWorkText(QLatin1StringView key, const QList<std::pair<QString, QString>> &args = {}) {
    QHash<QString, QString> named;
    for (const auto &[name, value] : args) named.insert(name, value);
    return appText(QString(key), named);
}

// Picks which family of categories a genre draws its types from: ebook and article share the ebook
// group, and the other genres fall into the novel group.
CommunityCategoryGroup newWorkCategoryGroup(PlumetGenre genre) {
    return genre == PlumetGenre::ebook || genre == PlumetGenre::article ? CommunityCategoryGroup::ebook
                                                                        : CommunityCategoryGroup::novel;
}

} // namespace

LibraryNewWorkPage::LibraryNewWorkPage(Services services, std::optional<PlumetGenre> genre,
                                       std::optional<QString> workId, std::function<void(const QString &)> onCompleted,
                                       bool embedded, QWidget *parent)
    : QWidget(parent), _services(std::move(services)), _genre(genre), _workId(std::move(workId)),
      _onCompleted(std::move(onCompleted)), _embedded(embedded) {
    setObjectName(QStringLiteral("library-new-work-page"));
    // The widgets must exist first, since _applyGenre(), _retranslate() and _refreshControls()
    // dereference them without checks.
    _buildUi();
    _applyGenre();
    connectRetranslate(this, [this] { _retranslate(); });
    _refreshControls();
    _title->setFocus();
    // Set before either loader starts. Without a category repository _loadTypeOptions() reaches
    // _markLoaded() without suspending, and a flag still false there would announce loaded()
    // before the stored work had been read.
    _workLoading = _workId.has_value();
    detachTask(this, _loadTypeOptions(), QStringLiteral("library"));
    if (_workId) detachTask(this, _loadForEdit(), QStringLiteral("library"));
}

LibraryNewWorkPage::~LibraryNewWorkPage() = default;

void LibraryNewWorkPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Only the first show moves the focus; when the page is hidden and shown again, the focus is
    // left alone.
    if (_shownOnce) return;
    _shownOnce = true;
    // The focus set while the page was being built is lost when it is placed in the window, and
    // the control that opened it hands the keyboard along the focus chain (to Back) as it hides.
    // Once the page is in place, typing goes into the title.
    QMetaObject::invokeMethod(this, [self = QPointer<LibraryNewWorkPage>(this)] {
        if (self && self->_title->isVisible() && self->_title->isEnabled()) self->_title->setFocus(Qt::OtherFocusReason);
    }, Qt::QueuedConnection);
}

// Allows 50 pixels a row plus 12, capped at 55% of the screen height and never below 64. On a
// screen 800 high the cap is 440: 6 options want 312 and get it, 20 want 1012 and get 440. With no
// options the wanted 12 is raised to 64. The floor is applied last, so on a very low screen it
// wins over the cap.
int LibraryNewWorkPage::pickerListHeight(int optionCount, int screenHeight) {
    const int wanted = 50 * optionCount + 12;
    return std::max(64, std::min(wanted, int(screenHeight * 0.55)));
}

// Gives the lower-case text after the last dot, so "Book.EPUB" becomes "epub" and "a.tar.gz"
// becomes "gz". For a name without a dot lastIndexOf() returns -1 and mid(0) keeps the whole name.
// The path is therefore consulted only when the name is empty or ends in a dot, and only if the
// path has a dot itself.
QString LibraryNewWorkPage::importExtension(const QString &fileName, const QString &path) {
    const auto afterDot = [](const QString &text) { return text.mid(text.lastIndexOf(QLatin1Char('.')) + 1); };
    QString extension = afterDot(fileName);
    if (extension.isEmpty() && path.contains(QLatin1Char('.'))) extension = afterDot(path);
    return TextRules::trim(extension).toLower();
}

// ---- The screen

void LibraryNewWorkPage::_buildUi() {
    // Stacks three parts: a fixed top bar, a scrolling body that takes the spare height, and a
    // fixed toolbar with the confirm button. Texts are left empty here, as _retranslate() fills
    // them in.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    _topBar = new QWidget(this);
    _topBar->setFixedHeight(56);
    auto *bar = new QHBoxLayout(_topBar);
    bar->setContentsMargins(8, 0, 8, 0);
    // The embedded form has a close button and an import button in the toolbar, while the full
    // page has a back button and a menu that holds the import. The widgets of the other form are
    // not created, so code that touches them elsewhere tests the pointer first.
    if (!_embedded) {
        _back = new SharedAppBarBackButton([this] { _close(); }, std::nullopt, _topBar);
        _back->setAccessibleName(_back->toolTip());
        bar->addWidget(_back);
    }
    _heading = new QLabel(_topBar);
    _heading->setTextFormat(Qt::PlainText);
    _heading->setProperty("appText", QStringLiteral("titleLarge"));
    bar->addWidget(_heading, 1);
    if (_embedded) {
        _closeButton = new QToolButton(_topBar);
        _closeButton->setObjectName(QStringLiteral("new-work-desktop-close"));
        _closeButton->setAutoRaise(true);
        connect(_closeButton, &QToolButton::clicked, this, [this] { _close(); });
        bar->addWidget(_closeButton);
    } else {
        _moreButton = new QToolButton(_topBar);
        _moreButton->setObjectName(QStringLiteral("new-work-more"));
        _moreButton->setAutoRaise(true);
        _moreButton->setPopupMode(QToolButton::InstantPopup);
        _moreButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
        auto *menu = new QMenu(_moreButton);
        // _retranslate() finds this action as the first one in the menu, so an entry added before
        // it would receive the import label instead.
        QAction *import = menu->addAction(QString());
        import->setObjectName(QStringLiteral("new-work-menu-import"));
        connect(import, &QAction::triggered, this, [this] { detachTask(this, importFromFile(), QStringLiteral("library")); });
        _moreButton->setMenu(menu);
        bar->addWidget(_moreButton);
    }
    outer->addWidget(_topBar);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Its fields take the focus, not the frame around them.
    scroll->setFocusPolicy(Qt::NoFocus);
    _body = new QWidget(scroll);
    auto *column = new QVBoxLayout(_body);
    column->setSpacing(16);

    _title = new QLineEdit(_body);
    _title->setObjectName(QStringLiteral("new-work-title"));
    // Each keystroke re-evaluates _canCreate(), which is how the confirm button follows the title.
    // The handler also runs when _loadForEdit() sets the text.
    connect(_title, &QLineEdit::textChanged, this, [this] { _refreshControls(); });
    // _summary is created further down; the lambda reads the member when Enter is pressed, by
    // which time it is set.
    connect(_title, &QLineEdit::returnPressed, this, [this] { _summary->setFocus(); });
    column->addWidget(_title);

    _typeLoadingBox = new QFrame(_body);
    _typeLoadingBox->setObjectName(QStringLiteral("new-work-type-loading"));
    auto *loadingRow = new QHBoxLayout(_typeLoadingBox);
    loadingRow->setContentsMargins(16, 14, 16, 14);
    auto *spinner = new QProgressBar(_typeLoadingBox);
    // An equal minimum and maximum of 0 puts the bar in its busy state, with no percentage to
    // report.
    spinner->setRange(0, 0);
    spinner->setFixedSize(18, 18);
    spinner->setTextVisible(false);
    loadingRow->addWidget(spinner);
    _typeLoadingText = new QLabel(_typeLoadingBox);
    _typeLoadingText->setTextFormat(Qt::PlainText);
    loadingRow->addWidget(_typeLoadingText, 1);
    column->addWidget(_typeLoadingBox);

    _typeTile = new LibraryNewWorkChoiceTile(QStringLiteral("new-work-type-tile"), _body);
    _rangeTile = new LibraryNewWorkChoiceTile(QStringLiteral("new-work-estimated-words-tile"), _body);
    _chapterSizeTile = new LibraryNewWorkChoiceTile(QStringLiteral("new-work-words-per-chapter-tile"), _body);
    // The tiles share one handler, and _pickFor() tells them apart by comparing the pointer. A new
    // tile needs its own branch there, or it would be treated as the numbering style tile.
    for (LibraryNewWorkChoiceTile *tile : {_typeTile, _rangeTile, _chapterSizeTile}) {
        connect(tile, &LibraryNewWorkChoiceTile::clicked, this,
                [this, tile] { detachTask(this, _pickFor(tile), QStringLiteral("library")); });
        column->addWidget(tile);
    }
    _chapterSizeHint = new QLabel(_body);
    _chapterSizeHint->setTextFormat(Qt::PlainText);
    _chapterSizeHint->setWordWrap(true);
    _chapterSizeHint->setProperty("appText", QStringLiteral("bodySmall"));
    column->addWidget(_chapterSizeHint);

    _summary = new QPlainTextEdit(_body);
    _summary->setObjectName(QStringLiteral("new-work-summary"));
    _summary->setProperty("appField", true);
    // Tab moves on to the next control rather than entering a tab character, so the keyboard can
    // leave the field.
    _summary->setTabChangesFocus(true);
    // Room for two lines of text plus 28 pixels: with a line spacing of 20 the field is 68 high.
    // The height is fixed, so longer summaries scroll inside it.
    const int lineHeight = _summary->fontMetrics().lineSpacing();
    _summary->setFixedHeight(2 * lineHeight + 28);
    column->addWidget(_summary);

    _advanced = new QWidget(_body);
    auto *advancedColumn = new QVBoxLayout(_advanced);
    advancedColumn->setContentsMargins(0, 0, 0, 0);
    _advancedToggle = new QToolButton(_advanced);
    _advancedToggle->setObjectName(QStringLiteral("new-work-advanced"));
    _advancedToggle->setCheckable(true);
    _advancedToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _advancedToggle->setArrowType(Qt::RightArrow);
    _advancedToggle->setAutoRaise(true);
    advancedColumn->addWidget(_advancedToggle);
    _advancedBody = new QWidget(_advanced);
    auto *advancedInner = new QVBoxLayout(_advancedBody);
    advancedInner->setContentsMargins(8, 0, 0, 0);
    _autoNumbering = new QCheckBox(_advancedBody);
    _autoNumbering->setObjectName(QStringLiteral("new-work-auto-numbering"));
    advancedInner->addWidget(_autoNumbering);
    _autoNumberingHint = new QLabel(_advancedBody);
    _autoNumberingHint->setTextFormat(Qt::PlainText);
    _autoNumberingHint->setProperty("appText", QStringLiteral("bodySmall"));
    advancedInner->addWidget(_autoNumberingHint);
    _styleTile = new LibraryNewWorkChoiceTile(QStringLiteral("new-work-numbering-style-tile"), _advancedBody);
    connect(_styleTile, &LibraryNewWorkChoiceTile::clicked, this,
            [this] { detachTask(this, _pickFor(_styleTile), QStringLiteral("library")); });
    advancedInner->addWidget(_styleTile);
    // The section starts folded, matching the unchecked toggle and its right arrow. From then on
    // the toggled handler keeps arrow and visibility in step.
    _advancedBody->hide();
    advancedColumn->addWidget(_advancedBody);
    connect(_advancedToggle, &QToolButton::toggled, this, [this](bool open) {
        _advancedToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        _advancedBody->setVisible(open);
    });
    // Runs for the user's clicks. When _refreshControls() writes the stored value into the box it
    // blocks this signal, so the member remains the source and the box its display.
    connect(_autoNumbering, &QCheckBox::toggled, this, [this](bool on) {
        _autoChapterNumbering = on;
        _refreshControls();
    });
    column->addWidget(_advanced);
    column->addStretch(1);
    scroll->setWidget(_body);
    outer->addWidget(scroll, 1);

    _toolbar = new QWidget(this);
    _toolbar->setObjectName(QStringLiteral("new-work-keyboard-toolbar"));
    _toolbar->setFixedHeight(52);
    auto *tools = new QHBoxLayout(_toolbar);
    tools->setContentsMargins(12, 4, 12, 4);
    if (_embedded) {
        _importButton = new QPushButton(_toolbar);
        _importButton->setObjectName(QStringLiteral("new-work-desktop-import"));
        _importButton->setProperty("appButton", QStringLiteral("outlined"));
        connect(_importButton, &QPushButton::clicked, this,
                [this] { detachTask(this, importFromFile(), QStringLiteral("library")); });
        tools->addWidget(_importButton);
    }
    tools->addStretch(1);
    _confirm = new QPushButton(_toolbar);
    _confirm->setObjectName(QStringLiteral("new-work-confirm-button"));
    _confirm->setProperty("appButton", QStringLiteral("filled"));
    connect(_confirm, &QPushButton::clicked, this, [this] { detachTask(this, submit(), QStringLiteral("library")); });
    tools->addWidget(_confirm);
    outer->addWidget(_toolbar);

    // Over the body only: the bars stay visible, their actions idle while busy.
    _overlay = new LibraryImportProgressOverlay(scroll);

    // Icons and the border are drawn with fixed colours, so they have to be made again from the
    // current scheme when the theme changes. The confirm icon is left to _refreshControls(),
    // because it also depends on the busy and enabled states.
    libraryFollowTheme(this, [this] {
        const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
        const QColor ink = scheme.onSurface;
        if (_closeButton) _closeButton->setIcon(sharedLineIcon(QStringLiteral("close"), ink));
        if (_moreButton) _moreButton->setIcon(sharedLineIcon(QStringLiteral("moreVertical"), ink));
        if (_importButton) _importButton->setIcon(sharedLineIcon(QStringLiteral("upload"), scheme.primary, 18));
        _typeLoadingBox->setStyleSheet(QStringLiteral("#new-work-type-loading { border: 1px solid %1; border-radius: 14px; }")
                                           .arg(AppColors::css(scheme.outlineVariant)));
    });
}

void LibraryNewWorkPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The body padding is computed from the page, so it is taken again at each new size.
    _body->layout()->setContentsMargins(libraryPageBodyPadding(this));
    // The overlay is in no layout, so nothing else here sizes it; it is stretched by hand over the
    // whole scroll area.
    if (_overlay->parentWidget()) _overlay->setGeometry(_overlay->parentWidget()->rect());
}

void LibraryNewWorkPage::_retranslate() {
    const auto l10n = AppLocalizations::of(this);
    if (!l10n) return;
    // An edit opened without a genre has no heading yet; _applyGenre() sets it once the stored
    // work has supplied one.
    _heading->setText(_genre ? plumetGenreLabel(*_genre, *l10n) : QString());
    if (_closeButton) {
        _closeButton->setToolTip(newWorkText(MessageKeys::close));
        _closeButton->setAccessibleName(newWorkText(MessageKeys::close));
    }
    if (_moreButton) {
        _moreButton->setToolTip(newWorkText(MessageKeys::commonMore));
        _moreButton->setAccessibleName(newWorkText(MessageKeys::commonMore));
        _moreButton->menu()->actions().constFirst()->setText(newWorkText(MessageKeys::libraryImportEpubTxt));
    }
    _title->setPlaceholderText(l10n->workTitleLabel());
    _title->setAccessibleName(l10n->workTitleLabel());
    _typeLoadingText->setText(l10n->communityCategoryLoading());
    _typeTile->setLabel(l10n->typeCategoryLabel());
    _rangeTile->setLabel(l10n->estimatedWordsLabel());
    _chapterSizeTile->setLabel(newWorkText(MessageKeys::newWorkWordsPerChapter));
    _chapterSizeHint->setText(newWorkText(MessageKeys::newWorkWordsPerChapterHint));
    _summary->setPlaceholderText(l10n->summaryLabel());
    _summary->setAccessibleName(l10n->summaryLabel());
    _advancedToggle->setText(l10n->advancedSettings());
    _advancedToggle->setAccessibleName(l10n->advancedSettings());
    _autoNumbering->setText(l10n->autoChapterNumberingLabel());
    _autoNumbering->setAccessibleName(l10n->autoChapterNumberingLabel());
    _autoNumberingHint->setText(l10n->autoChapterNumberingHint());
    _styleTile->setLabel(l10n->numberingStyleLabel());
    if (_importButton) {
        _importButton->setText(newWorkText(MessageKeys::libraryImportEpubTxt));
        _importButton->setAccessibleName(_importButton->text());
    }
    // The presence of a work id is what separates editing from creating, here as in submit().
    _confirm->setText(_workId ? l10n->save() : l10n->createWork());
    _confirm->setAccessibleName(_confirm->text());
    // The values shown in the tiles are localized as well, and this call is what renews them in
    // the new language.
    _refreshControls();
}

// The initial state a genre gives, and the controls it shows.
void LibraryNewWorkPage::_applyGenre() {
    // Nothing can be said about words or chapters without a genre, so those controls stay hidden.
    // _loadForEdit() calls this method again when the stored genre is known.
    if (!_genre) {
        _rangeTile->hide();
        _chapterSizeTile->hide();
        _chapterSizeHint->hide();
        _advanced->hide();
        return;
    }
    // Seeds the first range only when none has been chosen, so that a chaptered work meets the
    // _canCreate() condition without a visit to the picker.
    if (_needsWords() && !_estimatedWords) _estimatedWords = QString(estimatedWordRanges[0]);
    // Overwrites the current choice with the default of the genre: on for works with chapters, off
    // for the rest. _loadForEdit() must therefore copy the stored setting after calling this
    // method, not before.
    _autoChapterNumbering = _needsChapters();
    _rangeTile->setVisible(_needsWords());
    _chapterSizeTile->setVisible(_needsWords() && _needsChapters());
    _chapterSizeHint->setVisible(_needsWords() && _needsChapters());
    _advanced->setVisible(_needsChapters());
    if (const auto l10n = AppLocalizations::of(this)) _heading->setText(plumetGenreLabel(*_genre, *l10n));
}

// Brings the widgets in line with the members and changes no state of its own, so it can be called
// as often as needed. Code that changes a member shown on screen has to call it afterwards, or the
// old value stays visible. Without localizations the texts are skipped, but visibility and
// enabling are still updated.
void LibraryNewWorkPage::_refreshControls() {
    const auto l10n = AppLocalizations::of(this);
    _typeLoadingBox->setVisible(_typesLoading);
    _typeTile->setVisible(!_typesLoading);
    if (l10n) {
        _typeTile->setValueText(_typeTag ? libraryTypeOptionLabel(*l10n, *_typeTag) : QString());
        _rangeTile->setValueText(_estimatedWords ? l10n->estimatedWordsTag(*_estimatedWords) : QString());
        _chapterSizeTile->setValueText(
            newWorkText(MessageKeys::newWorkWordsPerChapterOption, {{QStringLiteral("count"), QString::number(_wordsPerChapter)}}));
        _styleTile->setValueText(l10n->numberingStyleName(toStorage(_chapterNumberStyle)));
    }
    {
        // A changed check state would otherwise emit toggled(), whose handler calls this method
        // again from within itself.
        const QSignalBlocker blocker(_autoNumbering);
        _autoNumbering->setChecked(_autoChapterNumbering);
    }
    _styleTile->setVisible(_autoChapterNumbering);
    // Has to come before the icon below, whose colour is chosen from the button's enabled state.
    _confirm->setEnabled(_canCreate());
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    _confirm->setIcon(sharedLineIcon(_busy ? QStringLiteral("clock") : QStringLiteral("check"),
                                     _confirm->isEnabled() ? scheme.onPrimary : AppColors::atAlpha(scheme.onSurface, 0.38), 18));
    if (_importButton) _importButton->setEnabled(!_busy);
}

bool LibraryNewWorkPage::_needsChapters() const {
    // The genre test comes first and guards the dereference; with no genre the answer is false.
    return _genre && PlumetGenreCapabilities::of(*_genre).multipleChapters;
}

// The genres that are divided into chapters are exactly those that plan word counts.
bool LibraryNewWorkPage::_needsWords() const { return _needsChapters(); }

bool LibraryNewWorkPage::_canCreate() const {
    // A title of nothing but spaces trims to empty and keeps the button off. The type is required
    // for every genre, the word range only for those that plan words, and the summary for none.
    // Being busy also counts as a no, which is what stops a second save while one is running.
    return _genre && !TextRules::trim(_title->text()).isEmpty() && _typeTag && (!_needsWords() || _estimatedWords) &&
           !_busy;
}

// Collects the settings that creating and updating have in common; _update() adds the id, title
// and summary itself. Word counts stay unset for a genre without chapters, even if the members
// still hold values, and automatic numbering is forced off. The longNovel fallback is not reached
// through submit(), which has already required a genre.
WorkDraftMetadataUpdate LibraryNewWorkPage::_formSettings() const {
    WorkDraftMetadataUpdate settings;
    settings.primaryGenre = toStorage(_genre.value_or(PlumetGenre::longNovel));
    settings.typeTag = _typeTag;
    if (_needsWords()) settings.estimatedWords = _estimatedWords;
    if (_needsChapters()) settings.plannedWordsPerChapter = _wordsPerChapter;
    settings.autoChapterNumbering = _needsChapters() && _autoChapterNumbering;
    settings.chapterNumberStyle = toStorage(_chapterNumberStyle);
    return settings;
}

// Besides the confirm button this idles the import button, and _pickFor() returns at once while
// the flag is set. Each path that sets it must clear it again, on failure too, or the form stays
// locked.
void LibraryNewWorkPage::_setBusy(bool busy) {
    _busy = busy;
    _refreshControls();
}

void LibraryNewWorkPage::_showMessage(const QString &text) { AppSnackBar::show(this, text); }

void LibraryNewWorkPage::_close() {
    // Goes back when there is a page to go back to, and otherwise opens the library, for instance
    // when this page is the first on the stack. Without a router nothing happens.
    if (AppRouter *router = AppRouter::of(this); router && router->canPop()) {
        router->pop();
    } else if (router) {
        router->goNamed(QStringLiteral("library"));
    }
}

// ---- Loading

void LibraryNewWorkPage::_markLoaded() {
    // Each loader calls this after clearing its own flag, so the one that finishes last emits
    // loaded(). If the types arrive while the work is still being read, the controls are refreshed
    // but no signal goes out. For a new work _workLoading is false from the start and the types
    // alone decide.
    _refreshControls();
    if (!_typesLoading && !_workLoading) emit loaded();
}

QCoro::Task<> LibraryNewWorkPage::whenLoaded() {
    // The flags are tested first because a signal that has already gone out would not wake a later
    // waiter.
    if (_typesLoading || _workLoading) co_await qCoro(this, &LibraryNewWorkPage::loaded);
}

UiTask<> LibraryNewWorkPage::_loadTypeOptions() {
    // These copies live in the coroutine's frame and keep the services alive across the co_await,
    // including the catalog that is used by reference below.
    const std::shared_ptr<CommunityCategoryRepository> categories = _services.categories;
    const std::shared_ptr<CommunityCategoryCatalog> catalog = _services.catalog;
    QList<CommunityCategoryOption> loaded;
    // With no category repository the list stays empty, and _rebuildTypeOptions() looks further
    // for options. A missing catalog is replaced by the shared instance.
    if (categories) {
        CommunityCategoryCatalog &shared = catalog ? *catalog : CommunityCategoryCatalog::instance();
        loaded = co_await shared.ensureLoaded(categories);
    }
    // Both members must be set before the calls below: _rebuildTypeOptions() reads the fetched
    // list, and _markLoaded() tests the flag.
    _fetchedCategories = loaded;
    _typesLoading = false;
    _rebuildTypeOptions();
    _markLoaded();
}

void LibraryNewWorkPage::_rebuildTypeOptions() {
    // Without a genre yet (edit without one) the stored genre decides the group, later.
    if (!_genre) return;
    const CommunityCategoryGroup group = newWorkCategoryGroup(*_genre);
    QList<CommunityCategoryOption> options = libraryTypeOptionsFor(group, _fetchedCategories);
    // Nothing cached and nothing fetched: the built-in keys, so a work can still be made.
    if (options.isEmpty()) options = libraryOfflineTypeOptions(group);
    _typeOptions = options;
    // Only fills a gap. A type the user picked or a stored work brought along is kept, even if the
    // new options do not contain it.
    if (!_typeTag) _typeTag = libraryDefaultTypeTag(_typeOptions);
}

UiTask<> LibraryNewWorkPage::_loadForEdit() {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    std::optional<PlumetWork> work;
    try {
        work = co_await repository->getWork(*_workId);
    } catch (const std::exception &error) {
        AppDiagnostics::log(newWorkLogTag + QStringLiteral("读取作品失败: ") + describeException(error));
    }
    // Cleared before the check below, so that a work that could not be read still lets loaded() go
    // out and whenLoaded() return.
    _workLoading = false;
    // Covers both a read that threw and a work that was not found; the form then keeps its initial
    // values.
    if (!work) {
        _markLoaded();
        co_return;
    }
    // Remembered now because _genre is filled in just below, while a later step still needs to
    // know where it came from. A genre passed to the constructor takes precedence over the stored
    // one.
    const bool genreFromWork = !_genre;
    if (genreFromWork) {
        _genre = plumetGenreFromStorage(work->primaryGenre);
        // Must precede the copying of stored values: it resets automatic numbering and may seed a
        // word range, and both are then replaced by what the work holds.
        _applyGenre();
    }
    _title->setText(work->title);
    _summary->setPlainText(work->summary);
    // Replaces the default that _rebuildTypeOptions() may have set if the types arrived first. It
    // also comes before the rebuild below, which then finds a type and leaves it alone.
    if (work->typeTag) _typeTag = work->typeTag;
    // If the types came first, their rebuild returned early for want of a genre and is made up for
    // here. If they are still on their way, _loadTypeOptions() will do it, now with the genre
    // known.
    if (genreFromWork && !_typesLoading) _rebuildTypeOptions();
    // A work without a stored range or chapter size keeps what the form already has, so the tiles
    // are not emptied.
    if (work->estimatedWords) _estimatedWords = work->estimatedWords;
    if (work->plannedWordsPerChapter) _wordsPerChapter = int(*work->plannedWordsPerChapter);
    _autoChapterNumbering = work->autoChapterNumbering;
    _chapterNumberStyle = chapterNumberStyleFromStorage(work->chapterNumberStyle);
    _markLoaded();
}

// ---- Choices

UiTask<> LibraryNewWorkPage::_pickFor(LibraryNewWorkChoiceTile *tile) {
    // Gathers the options, the current value and a label function for the tile, waits for the
    // picker, then stores the answer in the matching member. Options travel as stored values,
    // strings or ints, and become readable text only through labelOf.
    if (_busy) co_return;
    const auto l10n = AppLocalizations::of(this);
    if (!l10n) co_return;
    QVariantList options;
    std::optional<QVariant> selected;
    std::function<QString(const QVariant &)> labelOf;
    // The label functions each keep a copy of this, so they still work while the picker is open
    // and do not refer back to a local.
    const AppLocalizations texts = *l10n;
    if (tile == _typeTile) {
        for (const CommunityCategoryOption &option : _typeOptions) options << option.name;
        // A tag chosen or stored before the options changed stays offered.
        if (_typeTag && !options.contains(*_typeTag)) options << *_typeTag;
        if (_typeTag) selected = *_typeTag;
        labelOf = [texts](const QVariant &value) { return libraryTypeOptionLabel(texts, value.toString()); };
    } else if (tile == _rangeTile) {
        for (QLatin1StringView range : estimatedWordRanges) options << QString(range);
        if (_estimatedWords) selected = *_estimatedWords;
        labelOf = [texts](const QVariant &value) { return texts.estimatedWordsTag(value.toString()); };
    } else if (tile == _chapterSizeTile) {
        for (int size : wordsPerChapterChoices) options << size;
        selected = _wordsPerChapter;
        labelOf = [](const QVariant &value) {
            return newWorkText(MessageKeys::newWorkWordsPerChapterOption,
                               {{QStringLiteral("count"), QString::number(value.toInt())}});
        };
    } else {
        // The last branch belongs to the numbering style tile. Styles travel in their storage form
        // and are converted back once one is picked.
        for (ChapterNumberStyle style : newWorkNumberStyles) options << toStorage(style);
        selected = toStorage(_chapterNumberStyle);
        labelOf = [texts](const QVariant &value) { return texts.numberingStyleName(value.toString()); };
    }
    const std::optional<QVariant> picked = co_await _showSettingPicker(tile, options, selected, labelOf);
    // Closing the picker without a choice yields no value, and the member keeps what it had.
    if (!picked) co_return;
    if (tile == _typeTile) {
        _typeTag = picked->toString();
    } else if (tile == _rangeTile) {
        _estimatedWords = picked->toString();
    } else if (tile == _chapterSizeTile) {
        _wordsPerChapter = picked->toInt();
    } else {
        _chapterNumberStyle = chapterNumberStyleFromStorage(picked->toString());
    }
    _refreshControls();
}

QCoro::Task<std::optional<QVariant>> LibraryNewWorkPage::_showSettingPicker(
    LibraryNewWorkChoiceTile *tile, QVariantList options, std::optional<QVariant> selected,
    std::function<QString(const QVariant &)> labelOf) {
    // The arguments are taken by value and copied again into the builders, so the list does not
    // depend on the caller's variables while the picker is open.
    const QString title = tile->label();
    if (_embedded || PlatformProfile::isDesktopSurfaceOf(this)) {
        // Without any screen to ask, a height of 800 is assumed, which caps the list at 440.
        const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const int listHeight = pickerListHeight(int(options.size()), screen ? screen->availableGeometry().height() : 800);
        AppPopoverConfig config;
        config.title = title;
        config.maxWidth = typePickerWidth;
        const AppPopover::Builder builder = [=](AppSheetFrame &frame) -> QWidget * {
            // The chosen value goes to frame.pop(), which ends the co_await with it. The frame is
            // held by reference, so the list must not call back after the frame is gone.
            auto *list = new SharedSettingPickerList(QString(), options, selected, labelOf,
                                                     [&frame](const QVariant &value) { frame.pop(value); });
            list->setObjectName(QStringLiteral("new-work-picker"));
            // In the popover the list gets its height from pickerListHeight(); in the sheet below
            // it is maxHeightFraction that sets the limit.
            list->setFixedHeight(listHeight);
            return list;
        };
        co_return co_await AppPopover::show(this, config, builder, _embedded);
    }
    AppSheetConfig config;
    config.title = title;
    config.maxHeightFraction = 0.56;
    const AppSheet::Builder builder = [=](AppSheetFrame &frame) -> QWidget * {
        auto *list = new SharedSettingPickerList(QString(), options, selected, labelOf,
                                                 [&frame](const QVariant &value) { frame.pop(value); });
        list->setObjectName(QStringLiteral("new-work-picker"));
        return list;
    };
    co_return co_await AppSheet::show(this, config, builder);
}

// ---- Saving

UiTask<> LibraryNewWorkPage::submit() {
    // Checked here as well as on the button, because submit() can be called directly. Both
    // branches set the busy flag before their first co_await, so a second call made while a save
    // is running ends on this line.
    if (!_canCreate()) co_return;
    if (_workId) {
        co_await _update();
    } else {
        co_await _create();
    }
}

UiTask<> LibraryNewWorkPage::_create() {
    // The fields are read before the page suspends. Busy does not lock the title or the summary,
    // so text typed during the save is not part of it.
    const QString title = TextRules::trim(_title->text());
    if (title.isEmpty()) co_return;
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    PlumetWorkDraft draft;
    draft.title = title;
    draft.genre = *_genre;
    draft.summary = TextRules::trim(_summary->toPlainText());
    draft.sourceType = QStringLiteral("user");
    const WorkDraftMetadataUpdate settings = _formSettings();
    _setBusy(true);
    std::optional<PlumetWork> work;
    std::optional<QString> failure;
    try {
        // The row, its settings, its body chapter and its norms in one step: a failure leaves
        // no work behind for a retry to duplicate.
        work = co_await repository->createConfiguredWork(draft, settings);
    } catch (const std::exception &error) {
        failure = describeException(error);
        AppDiagnostics::log(newWorkLogTag + QStringLiteral("创建作品失败: ") + *failure);
    }
    // Placed after the try block so that it runs whether the call succeeded or threw; the form is
    // usable again before the message appears.
    _setBusy(false);
    if (failure) {
        _showMessage(newWorkText(MessageKeys::libraryCreateWorkFailed, {{QStringLiteral("error"), *failure}}));
        co_return;
    }
    // A caller that supplied a callback decides what happens next, so the page does not navigate
    // by itself. Otherwise the new work opens on its writing tab.
    if (_onCompleted) {
        _onCompleted(work->id);
        co_return;
    }
    if (AppRouter *router = AppRouter::of(this)) {
        router->goNamed(QStringLiteral("library-work"), {{QStringLiteral("workId"), work->id}},
                        {{QStringLiteral("tab"), QStringLiteral("write")}});
    }
}

UiTask<> LibraryNewWorkPage::_update() {
    const QString title = TextRules::trim(_title->text());
    if (title.isEmpty()) co_return;
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    // The shared settings come first, then the fields that identify and describe the existing
    // work. Title and summary are trimmed as they are when creating.
    WorkDraftMetadataUpdate update = _formSettings();
    update.workId = *_workId;
    update.title = title;
    update.summary = TextRules::trim(_summary->toPlainText());
    const QString workId = *_workId;
    _setBusy(true);
    std::optional<QString> failure;
    std::optional<QString> coverFailure;
    try {
        // The metadata is stored before the cover is attempted, so a cover failure reported by
        // _generateCover() does not undo it. That is why the two failures are kept apart and shown
        // with different messages.
        co_await repository->updateWorkDraftMetadata(update);
        coverFailure = co_await _generateCover(workId, title);
    } catch (const std::exception &error) {
        failure = describeException(error);
    }
    _setBusy(false);
    if (failure) {
        _showMessage(newWorkText(MessageKeys::libraryUpdateWorkFailed, {{QStringLiteral("error"), *failure}}));
        co_return;
    }
    // The page stays open: saving again tries the cover again.
    if (coverFailure) {
        _showMessage(newWorkText(MessageKeys::libraryCoverUpdateFailed, {{QStringLiteral("error"), *coverFailure}}));
        co_return;
    }
    if (_onCompleted) {
        _onCompleted(workId);
        co_return;
    }
    // Emitted before closing, since leaving the page may end its life. With a callback neither the
    // signal nor _close() is used.
    emit closedWithResult(true);
    _close();
}

// ---- Covers

QString LibraryNewWorkPage::_newCoverId(const QString &workId) const {
    // Joins the work id to the current time in milliseconds times 1000: work "w1" at 1700000000000
    // gives "w1_1700000000000000". The product stays far inside 64 bits.
    return workId + QLatin1Char('_') + QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
}

QString LibraryNewWorkPage::_anonymousAuthor() const {
    return newWorkText(MessageKeys::userAnonymousDisplayName);
}

QCoro::Task<std::optional<WorkCoverDraft>> LibraryNewWorkPage::_buildCoverDraftForTitle(QString workId, QString title,
                                                                                        bool useRandomImageTemplate) {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    const std::shared_ptr<WorkCoverDraftFacade> covers = _services.covers;
    // Read before the first co_await, like the two services, so that nothing after it needs the
    // page.
    const QString anonymous = _anonymousAuthor();
    const std::optional<QString> stored = co_await repository->readWorkCoverDesignJson(workId);
    // Without a stored design a new draft is made, from a random image template if asked for, else
    // the default one. With a stored design only the title is changed, so the author's layout
    // survives a rename.
    if (!stored || stored->isEmpty()) {
        if (useRandomImageTemplate) co_return co_await covers->randomImageTemplateDraft(title, anonymous);
        co_return covers->defaultDraft(title, QString(), anonymous);
    }
    WorkCoverDraft draft;
    try {
        draft = covers->fromDesignJson(*stored);
    } catch (const std::exception &error) {
        // Perhaps written by a newer version: the author's cover stays as it is.
        AppDiagnostics::log(QStringLiteral("LibraryNewWorkPage: 旧封面设计稿无法解析，保留原封面: ") +
                            describeException(error));
        co_return std::nullopt;
    }
    // When withTitle() returns no draft, the parsed one is used unchanged.
    co_return covers->withTitle(draft, title).value_or(draft);
}

QCoro::Task<std::optional<QString>> LibraryNewWorkPage::_generateCover(QString workId, QString title,
                                                                       bool useRandomImageTemplate) {
    // The page may be destroyed while the draft is being built. The id and the services are taken
    // before the first co_await, so once the draft is there only locals are used.
    const QPointer<LibraryNewWorkPage> self(this);
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    const std::shared_ptr<WorkCoverDraftFacade> covers = _services.covers;
    const QString coverId = _newCoverId(workId);
    const std::optional<WorkCoverDraft> draft = co_await _buildCoverDraftForTitle(workId, title, useRandomImageTemplate);
    // No draft means the stored design could not be parsed and the existing cover is to stay. That
    // is reported as no failure, so _update() carries on as after a successful save.
    if (!self || !draft) co_return std::nullopt;
    std::optional<QString> failure;
    try {
        const QByteArray png = co_await covers->renderPng(*draft);
        WorkCoverSave save;
        save.workId = workId;
        // The design is stored together with the picture made from it, and the next update starts
        // from this JSON through fromDesignJson().
        save.designJson = covers->toDesignJson(*draft);
        save.imagePng = png;
        // The same image serves as cover and thumbnail; no smaller version is rendered here.
        save.thumbnailPng = png;
        // A new id of the work's own, never one grown from the previous cover's id.
        save.coverId = coverId;
        co_await repository->saveWorkCover(save);
    } catch (const std::exception &error) {
        failure = describeException(error);
        AppDiagnostics::log(QStringLiteral("_generateCover failed: ") + *failure);
    }
    // Rendering and saving errors come back as text rather than as an exception, which lets
    // _update() tell them from a failed metadata update. An empty result means the cover was saved
    // or deliberately left alone.
    co_return failure;
}

} // namespace inkvale
