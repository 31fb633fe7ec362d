/*
 * Shows a work's pending AI suggestions as tiles, split into those that can be adopted and those
 * kept for reference, and passes the user's decisions to the history service. load fills
 * _suggestions, and buildBody draws the page from that list together with the selection, the
 * errors by suggestion id and the busy flag. A decision sets the busy flag, rebuilds so that the
 * controls stop acting, awaits the service, records errors, rebuilds again and then reloads. Tiles
 * are replaced by rebuilds, so whatever must outlast one is kept on the page and their handlers
 * hold copies.
 */
#include "features/ai/presentation/ai_inbox_page.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "app/shell/app_url_launcher.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/data/analysis_history_service.h"
#include "features/ai/data/book_analysis_auto_adopter.h"
#include "features/story/domain/ai_story_suggestion_modes.h"
#include "features/ai/presentation/ai_generation_flow_support.h"
#include "features/ai/presentation/ai_review_support.h"
#include "features/ai/presentation/faction_region_editor_dialog.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/app_help_icon_button.h"
#include "shared/presentation/shared_action_bar.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

namespace {

constexpr QLatin1StringView inboxSource{"ai_inbox_page"};

// Absent and blank values both come back as nothing, so titleOf and snippetOf can move on to their
// next key. " Lin " gives "Lin", and "  " gives nothing.
std::optional<QString> inboxNonBlank(const Json &payload, const char *key) {
    const std::optional<QString> value = json::readOptionalString(payload, key);
    if (!value) return std::nullopt;
    const QString trimmed = TextRules::trim(*value);
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// The payload's own mode decides; the row's kind stands in only when the reader finds no mode.
QString inboxModeOf(const StorySuggestion &suggestion, const Json &payload) {
    return json::readOptionalString(payload, "mode").value_or(suggestion.kind);
}

// The batch's counterpart to the tile's rule that a faction with a blank region has no accept
// button. A region of spaces counts as blank, since the text is trimmed first.
bool inboxFactionWithoutRegion(const StorySuggestion &suggestion) {
    const Json payload = AiInboxTile::decodePayload(suggestion.payloadJson);
    return inboxModeOf(suggestion, payload) == QLatin1String("faction_create") &&
           TextRules::trim(json::readString(payload, "regionName")).isEmpty();
}

// A card's rounded surface behind its children.
class InboxCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // A one-pixel pen is centred on its path, so the rectangle is drawn in by half a pixel: on a
    // card 100 wide the path runs from 0.5 to 99.5, and the outline fills whole pixels without
    // being cut at the edge. The colours are looked up on each paint, so a repaint picks up a
    // changed scheme.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const SharedSchemeColors colors = SharedSchemeColors::of(this);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(path, colors.surfaceContainerLow);
        painter.setPen(QPen(colors.outlineVariant, 1));
        painter.drawPath(path);
    }
};

QLabel *inboxIcon(const QString &name, int size, QWidget *parent) {
    auto *icon = new QLabel(parent);
    sharedBindLineIcon(icon, name, [] { return aiReviewMutedColor(); }, size);
    icon->setAlignment(Qt::AlignCenter);
    return icon;
}

// The archive icon over a title and a muted line, centred; the caller may add to `column`.
QWidget *inboxStateBox(const QString &objectName, const QString &titleText, const QString &bodyText,
                       QVBoxLayout *&column) {
    auto *box = new QWidget;
    box->setObjectName(objectName);
    // `column` is handed back to the caller but belongs to the box, so it may be used only while
    // the box exists.
    column = new QVBoxLayout(box);
    column->setSpacing(8);
    column->addWidget(inboxIcon(QStringLiteral("archive"), 48, box), 0, Qt::AlignHCenter);
    auto *title = aiReviewLabel(titleText, box);
    aiReviewFont(title, 1.15, true);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *body = aiReviewLabel(bodyText, box);
    body->setAlignment(Qt::AlignCenter);
    aiReviewTextColor(body, aiReviewMutedColor());
    column->addWidget(body);
    return box;
}

} // namespace

// ---------------------------------------------------------------- tile

Json AiInboxTile::decodePayload(const QString &payloadJson) { return aiReviewDecodeObject(payloadJson); }

// The table is built once and holds message keys rather than texts. The text is looked up on each
// call, so a tile built after a language change reads in the new language.
QString AiInboxTile::modeLabel(const QString &mode) {
    static const QHash<QString, QLatin1StringView> keys{
        {QStringLiteral("chapter_meta"), MessageKeys::inboxModeChapterSummary},
        {QStringLiteral("work_meta"), MessageKeys::inboxModeWorkMeta},
        {QStringLiteral("block_create"), MessageKeys::inboxModeNewFact},
        {QStringLiteral("block_update"), MessageKeys::inboxModeUpdateFact},
        {QStringLiteral("character_block_create"), MessageKeys::inboxModeNewCharacter},
        {QStringLiteral("character_block_update"), MessageKeys::inboxModeUpdateCharacter},
        {QStringLiteral("relationship_review"), MessageKeys::inboxModeRelationship},
        {QStringLiteral("faction_create"), MessageKeys::inboxModeFaction},
        {QStringLiteral("power_stage_create"), MessageKeys::inboxModePower},
        {QStringLiteral("rhythm_assessment"), MessageKeys::inboxModeRhythmAssessment},
        {QStringLiteral("book_rhythm"), MessageKeys::inboxModeBookRhythm},
        {QStringLiteral("book_quality"), MessageKeys::inboxModeBookQuality},
        {QStringLiteral("chapter_analysis_review_note"), MessageKeys::inboxModeAnalysisNote},
        {QStringLiteral("rhythm_beat_merge"), MessageKeys::inboxModeOutlineMerge},
        {QStringLiteral("analysis"), MessageKeys::inboxModeAnalysis},
        {QStringLiteral("arc_segment_create"), MessageKeys::inboxModeArcSegment},
        {QStringLiteral("chapter_patch"), MessageKeys::inboxModeChapterPatch},
        {QStringLiteral("chapter_title_candidates"), MessageKeys::inboxModeChapterTitles},
        {QStringLiteral("outline_beat_create"), MessageKeys::inboxModeOutlineBeat},
        {QStringLiteral("rhythm_bootstrap_create"), MessageKeys::inboxModeRhythmBootstrap},
    };
    // A mode this version does not know is named generically, never by its stored id.
    return aiReviewText(keys.value(mode, MessageKeys::inboxModeOther));
}

namespace {
// The outline draft's title and summary are the service's own words, stored in Chinese.
bool isOutlineDraft(const Json &payload) {
    // Looks at the payload's mode alone, without falling back to the row's kind as inboxModeOf
    // does, because titleOf and snippetOf are given only the payload.
    return json::readString(payload, "mode") == QLatin1String("rhythm_bootstrap_create");
}
} // namespace

// Takes the first key with a non-blank value, in the order listed: {"title": " ", "name": "Lin"}
// gives "Lin". An outline draft is answered before the stored keys are looked at.
QString AiInboxTile::titleOf(const Json &payload) {
    if (isOutlineDraft(payload)) return aiReviewText(MessageKeys::inboxOutlineDraftTitle);
    for (const char *key : {"title", "name", "targetTitle"}) {
        // A stored "第25-36章" range title reads in the interface's language.
        if (const std::optional<QString> value = inboxNonBlank(payload, key)) return aiFlowLocalizedChapterLine(*value);
    }
    return aiReviewText(MessageKeys::inboxUntitled);
}

// Works like titleOf but may return an empty string, in which case the tile adds no snippet line.
QString AiInboxTile::snippetOf(const Json &payload) {
    if (isOutlineDraft(payload)) return aiReviewText(MessageKeys::inboxOutlineDraftSummary);
    for (const char *key : {"summary", "evidence", "note", "reason"}) {
        if (const std::optional<QString> value = inboxNonBlank(payload, key)) return *value;
    }
    return QString();
}

AiInboxTile::AiInboxTile(StorySuggestion suggestion, std::optional<AiSuggestionReviewKind> reviewKind, bool selected,
                         bool selectionMode, std::optional<QString> error, Callbacks callbacks, QWidget *parent)
    : QWidget(parent), _suggestion(std::move(suggestion)) {
    setObjectName(QStringLiteral("ai-inbox-tile"));
    setProperty("suggestionId", _suggestion.id);
    const Json payload = decodePayload(_suggestion.payloadJson);
    const QString mode = inboxModeOf(_suggestion, payload);
    // The page passes a kind for reference tiles and none for adoptable ones, which are classified
    // here by the same function the page used to sort them.
    const AiSuggestionReviewKind kind =
        reviewKind.value_or(BookAnalysisAutoAdopter::classifySuggestionForReview(_suggestion));
    // The two flags overlap: a read-only note is also a reference, because it is not adoptable.
    // `readOnly` decides only whether such a tile offers "mark read" or a plain label, while
    // `reference` withholds adoption.
    const bool readOnly =
        kind == AiSuggestionReviewKind::readOnlyNote || AiStorySuggestionModes::isReadOnlyAnalysis(mode);
    const bool reference = kind != AiSuggestionReviewKind::adoptable;
    const bool faction = mode == QLatin1String("faction_create");
    const QString region = TextRules::trim(json::readString(payload, "regionName"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new InboxCard(this);
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);

    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    const QString headlineText = modeLabel(mode) + QStringLiteral(" · ") + titleOf(payload);
    if (selectionMode) {
        _check = new QCheckBox(card);
        _check->setObjectName(QStringLiteral("ai-inbox-tile-check"));
        _check->setAccessibleName(headlineText);
        _check->setChecked(selected);
        // Only the box itself: a check box without text takes clicks on its indicator alone.
        _check->setFixedSize(_check->sizeHint());
        // Connected after setChecked, so building a tile that is already selected does not emit
        // into this handler and toggle the selection back. Without a callback the box still shows
        // its state but cannot be changed.
        if (callbacks.toggleSelection) {
            connect(_check, &QCheckBox::toggled, this, [toggle = callbacks.toggleSelection] { toggle(); });
        } else {
            _check->setEnabled(false);
        }
        first->addWidget(_check, 0, Qt::AlignTop);
    }
    _headline = new AiReviewElidedLabel(headlineText, 2, card);
    _headline->setObjectName(QStringLiteral("ai-inbox-tile-headline"));
    aiReviewFont(_headline, 1.05, true);
    first->addWidget(_headline, 1);
    column->addLayout(first);

    const QString snippet = snippetOf(payload);
    if (!snippet.isEmpty()) {
        _snippet = new AiReviewElidedLabel(snippet, 3, card);
        _snippet->setObjectName(QStringLiteral("ai-inbox-tile-snippet"));
        column->addWidget(_snippet);
    }
    if (faction) {
        // The missing region is shown in the error colour because it is what keeps the accept
        // button off the tile.
        const bool missing = region.isEmpty();
        _region = aiReviewLabel(missing ? aiReviewText(MessageKeys::inboxRegionMissing)
                                        : aiReviewText(MessageKeys::inboxRegionValue, {{QStringLiteral("region"), region}}),
                                card);
        _region->setObjectName(QStringLiteral("ai-inbox-tile-region"));
        aiReviewTextColor(_region, missing ? aiReviewErrorColor() : aiReviewMutedColor());
        column->addWidget(_region);
    }
    if (error) {
        _error = aiReviewLabel(*error, card);
        _error->setObjectName(QStringLiteral("ai-inbox-tile-error"));
        aiReviewTextColor(_error, aiReviewErrorColor());
        column->addWidget(_error);
    }
    // In selection mode the tile ends here without buttons of its own; the page's batch row acts
    // on the selected suggestions instead.
    if (selectionMode) return;

    // The actions wrap onto another line in a narrow panel rather than push the tile wider.
    auto *actionRow = new QWidget(card);
    actionRow->setObjectName(QStringLiteral("ai-inbox-tile-actions"));
    auto *actions = new SharedWrapLayout(8, 8, actionRow);
    actions->setContentsMargins(0, 0, 0, 0);
    // A missing callback leaves the button visible but disabled, which is how a busy page shows,
    // since _buildTile then passes neither accept nor reject. The callback is captured by value
    // because the constructor's `callbacks` is gone by the time of a click.
    const auto wire = [this](QPushButton *button, const std::function<void()> &callback) {
        button->setEnabled(bool(callback));
        if (callback) connect(button, &QPushButton::clicked, this, [callback] { callback(); });
    };
    _ignore = aiReviewButton(aiReviewText(MessageKeys::inboxIgnore), QStringLiteral("ai-inbox-tile-ignore"), QString(),
                             card);
    wire(_ignore, callbacks.reject);
    actions->addWidget(_ignore);
    // Offered whether the region is blank or already filled; only the wording changes. The check
    // on the callback drops the button entirely while the page is busy, instead of showing it
    // disabled.
    if (faction && !reference && callbacks.editRegion) {
        const QString text =
            aiReviewText(region.isEmpty() ? MessageKeys::inboxSupplyRegion : MessageKeys::inboxChangeRegion);
        _regionButton = aiReviewButton(text, QStringLiteral("ai-inbox-tile-region-button"), QString(), card);
        wire(_regionButton, callbacks.editRegion);
        actions->addWidget(_regionButton);
    }
    // Picks at most one further control. An adoptable suggestion gets accept, unless it is a
    // faction with a blank region, which gets none until the region is supplied. A read-only note
    // gets "mark read", and any other reference gets a plain label. Read-only has to be tested
    // before reference, because a read-only note is both and would otherwise lose its button.
    if (!reference && !(faction && region.isEmpty())) {
        _accept = aiReviewButton(aiReviewText(MessageKeys::inboxAcceptApply), QStringLiteral("ai-inbox-tile-accept"),
                                 QStringLiteral("tonal"), card);
        wire(_accept, callbacks.accept);
        actions->addWidget(_accept);
    } else if (readOnly) {
        _accept = aiReviewButton(aiReviewText(MessageKeys::inboxMarkRead), QStringLiteral("ai-inbox-tile-mark-read"),
                                 QString(), card);
        // Marking as read runs the same accept callback as adopting, so it also reaches
        // acceptAndApply with this suggestion's id.
        wire(_accept, callbacks.accept);
        actions->addWidget(_accept);
    } else if (reference) {
        _reference = aiReviewLabel(aiReviewText(MessageKeys::inboxReferenceOnly), card, false);
        _reference->setObjectName(QStringLiteral("ai-inbox-tile-reference"));
        aiReviewTextColor(_reference, aiReviewMutedColor());
        actions->addWidget(_reference);
    }
    column->addWidget(actionRow);
}

// The cast holds because the constructor stores nothing but an AiReviewElidedLabel in _headline.
// fullText returns the whole headline, also when the label shows it shortened.
QString AiInboxTile::headline() const {
    return static_cast<const AiReviewElidedLabel *>(_headline)->fullText();
}

// ---------------------------------------------------------------- page

AiInboxPage::AiInboxPage(std::shared_ptr<AnalysisHistoryService> service, QString workId, bool embedded,
                         QWidget *parent, std::function<void()> onClose, std::shared_ptr<AppUrlLauncher> launcher)
    : SelectableCardListPage({QStringLiteral("ai-inbox-page"), QStringLiteral("ai-inbox-title"),
                              QStringLiteral("ai-inbox-selection-toggle"), inboxSource},
                             embedded, std::move(onClose), parent),
      _service(std::move(service)), _workId(std::move(workId)), _launcher(std::move(launcher)) {
    // With this fallback in place the launcher is set before the help button below receives it.
    if (!_launcher) _launcher = std::make_shared<DesktopUrlLauncher>();
    if (!embedded) {
        auto *help = new AppHelpIconButton(AppHelpArticle::aiAnalysis, appText(QStringLiteral("helpOpenArticle")),
                                           appText(QStringLiteral("settingsSupportLinkUnavailableTitle")), _launcher,
                                           this);
        help->setAccessibleName(help->toolTip());
        appBar()->addWidget(help);
    }

    // Touch lists refresh by pulling; here the same refresh is on F5.
    auto *refreshKey = new QShortcut(QKeySequence::Refresh, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    // The shortcut is limited to the page and its children, so the key refreshes only while the
    // focus is inside the page.
    connect(refreshKey, &QShortcut::activated, this, [this] { detachTask(this, refresh(), inboxSource); });

    // Started here and not left to the base constructor, where virtual calls would not yet reach
    // this class's load and buildBody, and where _service and _workId would not be set.
    reload();
}

UiTask<> AiInboxPage::refresh(bool keepSelection) { co_await reloadAndWait(keepSelection); }

// The service and the work id are copied into locals, which live in the coroutine, so the awaited
// call does not depend on the page's members. `rows` holds a value only when the call succeeded;
// that is how success with an empty list is told apart from a failure.
UiTask<> AiInboxPage::load(quint64 generation) {
    const std::shared_ptr<AnalysisHistoryService> service = _service;
    const QString workId = _workId;
    std::optional<QList<StorySuggestion>> rows;
    QString error;
    try {
        rows = co_await service->pendingSuggestions(workId);
    } catch (...) {
        error = describeAnalysisError(std::current_exception());
    }
    // A newer load or a closed page owns what is shown now.
    if (!isCurrentLoad(generation)) co_return;
    // A failure also clears the earlier rows. buildBody checks the load error before it looks for
    // an empty list, so a failed load shows its message and not the empty inbox.
    _suggestions = rows ? std::move(*rows) : QList<StorySuggestion>();
    finishLoad(rows ? std::nullopt : std::optional<QString>(error));
}

// Equal stretches above and below keep the child in the middle; the returned box becomes its
// parent.
QWidget *AiInboxPage::_centred(QWidget *child) {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    column->addWidget(child, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

// The buttons take their enabled state from _busy when they are built, so a change of the flag
// shows only after a rebuild. _runBatch checks the flag again itself.
QWidget *AiInboxPage::buildActionRow() {
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("ai-inbox-batch-row"));
    auto *buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    // This stretch alone moves the buttons to the right, as in the embedded panel. The standalone
    // page adds a second one after them, which centres the pair.
    buttons->addStretch(1);
    _ignoreSelected = aiReviewButton(aiReviewText(MessageKeys::inboxIgnoreSelected),
                                     QStringLiteral("ai-inbox-ignore-selected"),
                                     _embedded ? QString() : QStringLiteral("outlined"), row, QStringLiteral("close"));
    _acceptSelected = aiReviewButton(aiReviewText(MessageKeys::inboxAcceptSelected),
                                     QStringLiteral("ai-inbox-accept-selected"),
                                     _embedded ? QStringLiteral("tonal") : QStringLiteral("filled"), row,
                                     QStringLiteral("check"));
    _ignoreSelected->setEnabled(!_busy);
    _acceptSelected->setEnabled(!_busy);
    connect(_ignoreSelected, &QPushButton::clicked, this, [this] { detachTask(this, _runBatch(false), inboxSource); });
    connect(_acceptSelected, &QPushButton::clicked, this, [this] { detachTask(this, _runBatch(true), inboxSource); });
    buttons->addWidget(_ignoreSelected);
    buttons->addWidget(_acceptSelected);
    if (!_embedded) buttons->addStretch(1);
    return row;
}

// The suggestion's id names the same tile before and after a rebuild, which a widget pointer
// cannot do. It is also the id that tileFor searches by.
std::optional<QString> AiInboxPage::cardIdOf(QWidget *widget) const {
    if (auto *tile = qobject_cast<AiInboxTile *>(widget)) return tile->suggestion().id;
    return std::nullopt;
}

// Tiles share their object names, "ai-inbox-tile-accept" for instance, so the card's id has to
// pick the tile before the name can pick the control in it. With no card id, the body is searched
// first and then the action row. When the tile is gone or its control is disabled, the focus is
// left alone.
void AiInboxPage::restoreFocus(const QString &focusName, const QString &focusCard) {
    if (focusName.isEmpty()) return;
    QWidget *target = nullptr;
    if (!focusCard.isEmpty()) {
        if (AiInboxTile *tile = tileFor(focusCard)) target = tile->findChild<QWidget *>(focusName);
    } else {
        for (QWidget *part : {_body.data(), _actionRow.data()}) {
            if (!target && part) target = part->findChild<QWidget *>(focusName);
        }
    }
    if (target && target->isEnabled()) target->setFocus(Qt::OtherFocusReason);
}

QString AiInboxPage::titleText() const {
    return _selectionMode ? aiReviewText(MessageKeys::inboxSelectedCount,
                                         {{QStringLiteral("count"), QString::number(_selection.size())}})
                          : QStringLiteral("AI Inbox");
}

QString AiInboxPage::selectionToggleTip() const {
    return aiReviewText(_selectionMode ? MessageKeys::inboxCancelSelection : MessageKeys::inboxMultiSelect);
}

// The states are tested in a fixed order: loading, failed, empty, only references, list. The later
// tests rely on the earlier ones, since an empty _suggestions means an empty inbox only once a
// load has finished without an error.
QWidget *AiInboxPage::buildBody() {
    // These pointers refer to widgets of the previous build, and only the branch taken below sets
    // its own again. The two batch buttons are set by buildActionRow, which therefore has to run
    // after this method or they would stay null.
    _acceptSelected = nullptr;
    _ignoreSelected = nullptr;
    _referenceToggle = nullptr;
    _viewReference = nullptr;
    _scroll = nullptr;
    if (!_loaded) {
        _bodyState = BodyState::loading;
        auto *ring = new SharedProgressRing(28);
        ring->setObjectName(QStringLiteral("ai-inbox-progress"));
        return _centred(ring);
    }
    if (_loadError) {
        _bodyState = BodyState::failed;
        auto *text = aiReviewLabel(*_loadError);
        text->setObjectName(QStringLiteral("ai-inbox-error"));
        text->setAlignment(Qt::AlignCenter);
        return _centred(text);
    }
    QList<StorySuggestion> adoptable;
    QList<StorySuggestion> reference;
    // Whatever is not classified as adoptable goes to the reference group, read-only notes
    // included. Both groups keep the order the service returned.
    for (const StorySuggestion &suggestion : _suggestions) {
        if (BookAnalysisAutoAdopter::classifySuggestionForReview(suggestion) == AiSuggestionReviewKind::adoptable) {
            adoptable << suggestion;
        } else {
            reference << suggestion;
        }
    }
    if (_suggestions.isEmpty()) {
        _bodyState = BodyState::empty;
        QVBoxLayout *column = nullptr;
        QWidget *box = inboxStateBox(QStringLiteral("ai-inbox-empty"), aiReviewText(MessageKeys::inboxEmptyTitle),
                                     aiReviewText(MessageKeys::inboxEmptyBody), column);
        return _centred(box);
    }
    // With references alone, a notice comes first. For three of them it says 3; its button sets
    // _showReference and the next build shows the list with the group open. Closing the group
    // there clears the flag, and this notice returns.
    if (adoptable.isEmpty() && !_showReference) {
        _bodyState = BodyState::onlyReference;
        const QString count = QString::number(reference.size());
        QVBoxLayout *column = nullptr;
        QWidget *box =
            inboxStateBox(QStringLiteral("ai-inbox-only-reference"), aiReviewText(MessageKeys::inboxNoAdoptable),
                          aiReviewText(reference.size() == 1 ? MessageKeys::inboxReferenceAvailableOne
                                                             : MessageKeys::inboxReferenceAvailable,
                                       {{QStringLiteral("count"), count}}),
                          column);
        _viewReference = aiReviewButton(aiReviewText(MessageKeys::inboxViewReference, {{QStringLiteral("count"), count}}),
                                        QStringLiteral("ai-inbox-view-reference"), QString(), box);
        connect(_viewReference, &QPushButton::clicked, this, [this] {
            _showReference = true;
            rebuild();
        });
        column->addWidget(_viewReference, 0, Qt::AlignHCenter);
        return _centred(box);
    }
    _bodyState = BodyState::list;
    return _buildList(adoptable, reference);
}

namespace {

QWidget *inboxSectionHeader(const QString &title, qsizetype count, const QString &hint) {
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("ai-inbox-section-header"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(4, 8, 4, 4);
    column->setSpacing(2);
    auto *titleLabel = aiReviewLabel(
        aiReviewText(MessageKeys::inboxSectionTitle, {{QStringLiteral("title"), title}, {QStringLiteral("count"), QString::number(count)}}),
        header);
    aiReviewFont(titleLabel, 1.05, true);
    column->addWidget(titleLabel);
    auto *hintLabel = aiReviewLabel(hint, header);
    aiReviewTextColor(hintLabel, aiReviewMutedColor());
    column->addWidget(hintLabel);
    return header;
}

} // namespace

// Lays out the adoptable group, then the reference toggle and, when open, its tiles. An empty
// group leaves out its header too, so the list has no heading over nothing.
QWidget *AiInboxPage::_buildList(const QList<StorySuggestion> &adoptable, const QList<StorySuggestion> &reference) {
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ai-inbox-list"));
    scroll->setWidgetResizable(true);
    // Tiles take the panel's width; only the list scrolls, downwards.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(8);
    if (!adoptable.isEmpty()) {
        column->addWidget(inboxSectionHeader(aiReviewText(MessageKeys::inboxAdoptable), adoptable.size(),
                                             aiReviewText(MessageKeys::inboxAdoptableHint)));
        for (const StorySuggestion &suggestion : adoptable) column->addWidget(_buildTile(suggestion, true));
    }
    if (!reference.isEmpty()) {
        const QString count = QString::number(reference.size());
        const QString text = aiReviewText(MessageKeys::inboxReferenceCount, {{QStringLiteral("count"), count}}) +
                             QLatin1Char('\n') + aiReviewText(MessageKeys::inboxReferenceDetails);
        _referenceToggle = new QPushButton(text, content);
        _referenceToggle->setObjectName(QStringLiteral("ai-inbox-reference-toggle"));
        _referenceToggle->setAccessibleName(text);
        _referenceToggle->setFlat(true);
        _referenceToggle->setCursor(Qt::PointingHandCursor);
        _referenceToggle->setStyleSheet(QStringLiteral("text-align: left; padding: 8px;"));
        _referenceToggle->setIcon(sharedLineIcon(_showReference ? QStringLiteral("chevronDown")
                                                                : QStringLiteral("chevronRight"),
                                                 aiReviewMutedColor(), 20));
        // The open state is a page field and not the button's own, because the rebuild replaces
        // the button.
        connect(_referenceToggle, &QPushButton::clicked, this, [this] {
            _showReference = !_showReference;
            rebuild();
        });
        column->addWidget(_referenceToggle);
        // Reference tiles are created only while the group is open, so tiles and tileFor do not
        // find them when it is closed.
        if (_showReference) {
            column->addWidget(inboxSectionHeader(aiReviewText(MessageKeys::inboxReferenceOnly), reference.size(),
                                                 aiReviewText(MessageKeys::inboxReferenceHint)));
            for (const StorySuggestion &suggestion : reference) column->addWidget(_buildTile(suggestion, false));
        }
    }
    // Takes up the remaining height, so a short list stays at the top instead of spreading its
    // tiles.
    column->addStretch(1);
    scroll->setWidget(content);
    _scroll = scroll;
    return scroll;
}

// The handlers capture the id or the whole suggestion by value, since a reload replaces
// _suggestions while a decision may still be running. Accept, reject and region editing are left
// out while the page is busy; this is what keeps a second single action from starting, as _single
// does not check the flag. A reference tile gets no check box, so it keeps its action buttons even
// in selection mode.
AiInboxTile *AiInboxPage::_buildTile(const StorySuggestion &suggestion, bool adoptable) {
    const QString id = suggestion.id;
    AiInboxTile::Callbacks callbacks;
    if (adoptable) callbacks.toggleSelection = [this, id] { toggleSelection(id); };
    if (!_busy) {
        callbacks.accept = [this, suggestion] { detachTask(this, _single(suggestion, true), inboxSource); };
        callbacks.reject = [this, suggestion] { detachTask(this, _single(suggestion, false), inboxSource); };
        if (adoptable) callbacks.editRegion = [this, suggestion] { detachTask(this, _editFactionRegion(suggestion), inboxSource); };
    }
    std::optional<QString> error;
    if (_itemErrors.contains(id)) error = _itemErrors.value(id);
    std::optional<AiSuggestionReviewKind> kind;
    if (!adoptable) kind = BookAnalysisAutoAdopter::classifySuggestionForReview(suggestion);
    return new AiInboxTile(suggestion, kind, _selection.contains(id), adoptable && _selectionMode, error,
                           std::move(callbacks));
}

// Reads the tiles from the current body each time instead of keeping a list, so no rebuild has to
// update one.
QList<AiInboxTile *> AiInboxPage::tiles() const {
    QList<AiInboxTile *> result;
    if (!_body) return result;
    for (AiInboxTile *tile : _body->findChildren<AiInboxTile *>()) result << tile;
    return result;
}

// Null means the suggestion has no tile now: it was handled, or it sits in the closed reference
// group.
AiInboxTile *AiInboxPage::tileFor(const QString &suggestionId) const {
    for (AiInboxTile *tile : tiles()) {
        if (tile->suggestion().id == suggestionId) return tile;
    }
    return nullptr;
}

// Gathers the page's own wording, such as headers, notices and the load error, apart from what the
// tiles say.
QStringList AiInboxPage::bodyTexts() const {
    QStringList texts;
    if (!_body) return texts;
    for (QLabel *label : _body->findChildren<QLabel *>()) {
        // A label placed directly on a tile's card has the tile as its grandparent and is left out
        // by this test.
        if (!label->text().isEmpty() && !qobject_cast<AiInboxTile *>(label->parentWidget()->parentWidget())) {
            texts << label->text();
        }
    }
    for (QPushButton *button : _body->findChildren<QPushButton *>()) {
        if (button == _referenceToggle || button == _viewReference) texts << button->text();
    }
    return texts;
}

// Does nothing on success. When the service counts a failure but gives no message for this id, a
// general text is stored, so the tile still shows that something went wrong.
void AiInboxPage::_recordSingleResult(const QString &id, const InboxBatchResult &result) {
    if (result.failed == 0 && result.errors.isEmpty()) return;
    _itemErrors.insert(id, result.errors.value(id, aiReviewText(MessageKeys::inboxProcessFailed)));
}

// Takes the suggestion by value because the rebuild below replaces the tile whose handler started
// this. An exception is turned into the same result form as a reported failure, so both reach the
// tile through _recordSingleResult.
UiTask<> AiInboxPage::_single(StorySuggestion suggestion, bool accept) {
    const std::shared_ptr<AnalysisHistoryService> service = _service;
    const QString id = suggestion.id;
    _busy = true;
    // The old message goes before the rebuild, so the tile does not show the error of an earlier
    // attempt while this one runs.
    _itemErrors.remove(id);
    rebuild();
    const QStringList ids{id};
    InboxBatchResult result;
    try {
        if (accept) {
            result = co_await service->acceptAndApply(ids);
        } else {
            result = co_await service->rejectAll(ids);
        }
    } catch (...) {
        result.failed = 1;
        result.errors.insert(id, describeAnalysisError(std::current_exception()));
    }
    _busy = false;
    _recordSingleResult(id, result);
    // Rebuilt before the reload, so the controls work again and an error shows without waiting for
    // the new rows. The error is kept by id on the page and is drawn again if the suggestion comes
    // back.
    rebuild();
    // Keeps the selection, because a reference tile can be handled alone while other suggestions
    // are selected.
    co_await refresh(true);
}

// Works on a copy of the selection, since _selection is cleared before the result is reported. An
// empty selection or a running action ends it at once.
UiTask<> AiInboxPage::_runBatch(bool accept) {
    const QStringList ids = _selection;
    if (ids.isEmpty() || _busy) co_return;
    const std::shared_ptr<AnalysisHistoryService> service = _service;
    // A faction without its region is never adopted, in a batch no more than alone.
    QStringList sent;
    InboxBatchResult refused;
    // Splits the ids when accepting. With a, b and c selected and b a faction without a region, a
    // and c are sent and b is refused; if the service succeeds with both, the message reports 2
    // succeeded and 1 failed. When ignoring, all three are sent. An id no longer among the rows is
    // sent too and left to the service.
    for (const QString &id : ids) {
        const auto found = std::find_if(_suggestions.cbegin(), _suggestions.cend(),
                                        [&id](const StorySuggestion &row) { return row.id == id; });
        if (accept && found != _suggestions.cend() && inboxFactionWithoutRegion(*found)) {
            ++refused.failed;
            refused.errors.insert(id, aiReviewText(MessageKeys::inboxFactionRegionRequired));
        } else {
            sent << id;
        }
    }
    _busy = true;
    rebuild();
    InboxBatchResult result;
    try {
        // When each selected item was refused, the service is not called and the refusals alone
        // make up the result.
        if (sent.isEmpty()) {
            result = InboxBatchResult{};
        } else if (accept) {
            result = co_await service->acceptAndApply(sent);
        } else {
            result = co_await service->rejectAll(sent);
        }
    } catch (...) {
        const QString error = describeAnalysisError(std::current_exception());
        result = InboxBatchResult{};
        // A thrown error says nothing about single items, so the whole sent part counts as failed
        // and each of its tiles gets the same message.
        result.failed = sent.size();
        for (const QString &id : sent) result.errors.insert(id, error);
    }
    // Merged after the try block, so the refusals are also kept when the catch above starts a new
    // result. An id is either sent or refused, so neither set of messages overwrites the other.
    result.failed += refused.failed;
    result.errors.insert(refused.errors);
    _busy = false;
    // Replaces the messages of earlier actions instead of adding to them. Leaving selection mode
    // before the rebuild gives the tiles their own buttons back, next to any error.
    _itemErrors = result.errors;
    _selection.clear();
    _selectionMode = false;
    rebuild();
    co_await refresh();
    const QString action = aiReviewText(accept ? MessageKeys::inboxAccept : MessageKeys::inboxIgnore);
    // Shown after the reload, so the counts appear over the updated list.
    AppSnackBar::show(this, aiReviewText(MessageKeys::inboxBatchResult,
                                         {{QStringLiteral("action"), action},
                                          {QStringLiteral("succeeded"), QString::number(result.succeeded)},
                                          {QStringLiteral("failed"), QString::number(result.failed)}}));
}

// Asks for the region first and then hands the id and the edited values to the service in one
// call, which is how a faction without a region gets adopted. The dialog starts from what the
// payload holds, with substitutes for missing values.
UiTask<> AiInboxPage::_editFactionRegion(StorySuggestion suggestion) {
    const std::shared_ptr<AnalysisHistoryService> service = _service;
    const QString id = suggestion.id;
    const Json payload = AiInboxTile::decodePayload(suggestion.payloadJson);
    QString faction = TextRules::trim(json::readString(payload, "title"));
    if (faction.isEmpty()) faction = aiReviewText(MessageKeys::inboxModeFaction);
    const QString region = TextRules::trim(json::readString(payload, "regionName"));
    const std::optional<QString> alignmentValue = json::readOptionalString(payload, "alignment");
    const QString alignment = alignmentValue ? TextRules::trim(*alignmentValue) : QStringLiteral("unknown");
    // Stays at 50 when the payload has no influence or holds something other than a number, such
    // as the text "70". The key is tested first because indexing a const object needs it to be
    // there.
    qint64 influence = 50;
    if (payload.contains("influence")) {
        const Json &value = payload["influence"];
        if (value.is_number_integer()) {
            influence = value.get<qint64>();
        } else if (value.is_number_float()) {
            // A fraction is cut towards zero, so 72.9 gives 72 and -3.7 gives -3. The clamp comes
            // before the conversion, because converting a double outside the integer's range is
            // undefined; 1e20 becomes 1e15.
            influence = qint64(std::clamp(std::trunc(value.get<double>()), -1e15, 1e15));
        }
    }
    const std::optional<FactionRegionDraft> draft =
        co_await FactionRegionEditorDialog::show(this, faction, alignment, influence, region);
    // A cancelled dialog leaves the page as it was: the busy flag, the old error and the tiles are
    // touched only after this point.
    if (!draft) co_return;
    _busy = true;
    _itemErrors.remove(id);
    rebuild();
    InboxBatchResult result;
    try {
        result = co_await service->applyFactionWithRegion(id, draft->regionName, draft->alignment, draft->influence);
    } catch (...) {
        result.failed = 1;
        result.errors.insert(id, describeAnalysisError(std::current_exception()));
    }
    _busy = false;
    _recordSingleResult(id, result);
    rebuild();
    co_await refresh(true);
}

// ---------------------------------------------------------------- pushed form

QCoro::Task<> showAiInboxPage(QWidget *context, std::shared_ptr<StoryWorkspaceRepository> workspaceRepository,
                              QString workId) {
    // The repository is dereferenced at once, so callers must pass one that is not null.
    const AiReviewServices services = AiReviewServices::forWorkspace(*workspaceRepository);
    std::shared_ptr<AppUrlLauncher> launcher;
    // The launcher stays null when there is no router, no registry or no entry for it; the page
    // then creates its own desktop launcher.
    if (AppRouter *router = AppRouter::of(context)) {
        if (const auto registry = router->services(); registry && registry->contains<AppUrlLauncher>()) {
            launcher = registry->get<AppUrlLauncher>();
        }
    }
    // The sheet's header, handle and dragging are off because the page is opened in its standalone
    // form, with its own bar and close action. Equal height fractions keep the sheet the same size
    // in each of the page's states.
    AppSheetConfig config;
    config.showHeader = false;
    config.showDragHandle = false;
    config.dragEnabled = false;
    config.maxWidth = 960;
    config.maxHeightFraction = 0.92;
    config.minHeightFraction = 0.92;
    config.headerSpacing = 8;
    config.contentKey = QStringLiteral("ai-inbox-page-sheet");
    AppSheet::Builder builder = [services, workId, launcher](AppSheetFrame &frame) -> QWidget * {
        // The page's close action may be called when the frame is already gone, so it holds a
        // guarded pointer and not the reference, and then does nothing.
        QPointer<AppSheetFrame> guard(&frame);
        return new AiInboxPage(services.service, workId, false, nullptr,
                               [guard] {
                                   if (guard) guard->requestClose();
                               },
                               launcher);
    };
    co_await AppSheet::show(context, config, std::move(builder));
}

} // namespace inkvale
