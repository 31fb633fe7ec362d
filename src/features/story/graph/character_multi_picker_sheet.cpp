/*
 * Builds a tick list of story characters and hands the chosen block ids to a callback. The
 * constructor lays out a fixed header and an empty body, then starts the load; the body changes
 * from a progress ring to either an empty text or a list whose rows are added in batches.
 * _selected is the single source of truth for ticks: clicks change it through _toggleSelection,
 * and _refreshSelection copies it back to the subtitle and the rows. _characters, _tiles and
 * _checks share one index, with the last two as long as the rows built so far. Confirming calls
 * the callback first and then closes the enclosing sheet.
 */
#include "features/story/graph/character_multi_picker_sheet.h"

#include "app/app_theme_tokens.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/story/data/story_repository.h"
#include "features/story/presentation/character_list_items.h"
#include "shared/presentation/shared_progress_ring.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

// More than a tall sheet shows, then larger steps.
constexpr int firstRows = 40;
constexpr int laterRows = 200;

} // namespace

CharacterMultiPickerSheet::CharacterMultiPickerSheet(std::shared_ptr<StoryRepository> repository, QString workId,
                                                     QStringList initialSelection, StoryCharacterReferenceScope scope,
                                                     QSet<QString> excludedIds, std::optional<int> maximum,
                                                     ConfirmCallback onConfirm, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _workId(std::move(workId)), _scope(scope),
      _excluded(std::move(excludedIds)), _maximum(maximum), _onConfirm(std::move(onConfirm)),
      _strings(StoryCharacterStrings::of(this)) {
    setObjectName(QStringLiteral("character-multi-picker"));
    // Repeats are dropped and first positions kept, so a, b, a becomes a, b. The list is not cut
    // to _maximum here.
    for (const QString &id : std::as_const(initialSelection)) {
        if (!_selected.contains(id)) _selected << id;
    }
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 16);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    _titleLabel = new QLabel(title(), this);
    _titleLabel->setObjectName(QStringLiteral("character-multi-picker-title"));
    _titleLabel->setTextFormat(Qt::PlainText);
    QFont bold = _titleLabel->font();
    bold.setBold(true);
    bold.setPixelSize(18);
    _titleLabel->setFont(bold);
    titles->addWidget(_titleLabel);
    _subtitleLabel = new QLabel(this);
    _subtitleLabel->setObjectName(QStringLiteral("character-multi-picker-subtitle"));
    _subtitleLabel->setTextFormat(Qt::PlainText);
    _subtitleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(colors.onSurfaceVariant.name()));
    titles->addWidget(_subtitleLabel);
    header->addLayout(titles, 1);
    _confirm = new QPushButton(_strings.pickerConfirm(), this);
    _confirm->setObjectName(QStringLiteral("character-multi-picker-confirm"));
    _confirm->setAccessibleName(_strings.pickerConfirm());
    _confirm->setProperty("appButton", QStringLiteral("filled"));
    connect(_confirm, &QPushButton::clicked, this, &CharacterMultiPickerSheet::confirm);
    header->addWidget(_confirm, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(colors.outlineVariant.name()));
    column->addWidget(divider);

    _bodyLayout = new QVBoxLayout;
    _bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_bodyLayout, 1);
    // No row exists yet, so this only fills the subtitle; _showBody then draws the ring because
    // _loading is still true.
    _refreshSelection();
    _showBody();
    // Started last because the load ends in _showBody, which needs _bodyLayout to exist.
    detachTask(this, _loadCharacters(), QStringLiteral("[story] character picker"));
}

QString CharacterMultiPickerSheet::title() const {
    return _scope == StoryCharacterReferenceScope::core ? _strings.pickerTitleCore() : _strings.pickerTitleFormal();
}

// Counts all of _selected, including initial ids that the loaded list does not contain.
QString CharacterMultiPickerSheet::subtitle() const { return _strings.pickerSubtitle(_scope, int(_selected.size())); }

// A null repository or a failed read leaves the list empty, which ends in the empty text rather
// than an endless ring. _characters and _loading must be set before _showBody, which picks the
// body from them, and loaded() comes after the body is in place.
UiTask<> CharacterMultiPickerSheet::_loadCharacters() {
    // The local copy keeps the repository alive while the coroutine is suspended.
    const std::shared_ptr<StoryRepository> repository = _repository;
    QList<StoryCharacterProfile> listed;
    try {
        if (repository) listed = co_await repository->listCharacterProfilesForScope(_scope, _workId);
    } catch (...) {
        // The empty text stands for a list that could not be read.
        listed.clear();
    }
    QList<StoryCharacterProfile> shown;
    shown.reserve(listed.size());
    for (StoryCharacterProfile &profile : listed) {
        // Exclusion hides a row but leaves _selected alone, so an excluded id that was initially
        // chosen is still counted and confirmed.
        if (!_excluded.contains(profile.characterBlockId)) shown.append(std::move(profile));
    }
    _characters = std::move(shown);
    _loading = false;
    _showBody();
    emit loaded();
}

void CharacterMultiPickerSheet::_showBody() {
    // Must come before the old rows go: a batch timer already queued holds the earlier generation
    // and will then do nothing, instead of adding to the new body.
    _bodyGeneration.invalidate();
    if (_body) {
        _bodyLayout->removeWidget(_body);
        _body->hide();
        // Deletion waits for the event loop, so the old body is taken out of the layout and hidden
        // first to keep it from showing beside the new one.
        _body->deleteLater();
    }
    // These pointers belong to the old body. The size of _tiles is also the index of the next row
    // to build, so it has to restart at zero.
    _tiles.clear();
    _checks.clear();
    if (_loading) {
        _body = new QWidget(this);
        auto *centre = new QVBoxLayout(_body);
        centre->addWidget(new SharedProgressRing(28, ThemeService::instance()->theme().scheme.primary, _body), 0,
                          Qt::AlignCenter);
        _bodyLayout->addWidget(_body, 1);
        return;
    }
    if (_characters.isEmpty()) {
        // Core scope lists only leads and secondary leads not yet taken: a work with supporting
        // characters still has characters, so the general text would be untrue there.
        const bool core = _scope == StoryCharacterReferenceScope::core;
        auto *empty = new QLabel(core ? _strings.pickerEmptyCore() : _strings.pickerEmpty(), this);
        empty->setObjectName(QStringLiteral("character-multi-picker-empty"));
        empty->setTextFormat(Qt::PlainText);
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        _body = empty;
        _bodyLayout->addWidget(_body, 1);
        return;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("character-multi-picker-list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    _rows = new QVBoxLayout(list);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(8);
    // The stretch stays the last item and keeps a short list at the top; _appendRows inserts just
    // before it.
    _rows->addStretch(1);
    _tiles.reserve(_characters.size());
    _checks.reserve(_characters.size());
    _appendRows(firstRows);
    scroll->setWidget(list);
    _body = scroll;
    _bodyLayout->addWidget(_body, 1);
}

// Continues from the first character without a tile and schedules itself until none is left. With
// 500 characters the row count goes 40, 240, 440, 500, and the last call returns without a timer.
void CharacterMultiPickerSheet::_appendRows(int count) {
    QWidget *list = _rows->parentWidget();
    const qsizetype end = std::min(_characters.size(), _tiles.size() + count);
    for (qsizetype i = _tiles.size(); i < end; ++i) {
        const StoryCharacterProfile &profile = _characters.at(i);
        const QString id = profile.characterBlockId;
        // Read when the row is built, so a selection changed between batches shows correctly on
        // later rows.
        const bool ticked = _selected.contains(id);
        const QString subtitle = _strings.tierLabel(profile.roleTier) + QStringLiteral(" · ") +
                                 _strings.mentionCountPrefix() + QLatin1Char(' ') +
                                 QString::number(profile.mentionCount);
        auto *check = new QCheckBox;
        check->setChecked(ticked);
        check->setAccessibleName(profile.characterName);
        // clicked is emitted for user action but not by setChecked, so _refreshSelection can set
        // the boxes without coming back here.
        connect(check, &QCheckBox::clicked, this, [this, id](bool checked) { _toggleSelection(id, checked); });
        auto *tile = new CharacterListTile(profile, subtitle, check, ticked,
                                           [this, id](const StoryCharacterProfile &) {
                                               // A tap on the tile carries no state of its own, so
                                               // it inverts what _selected holds at that moment.
                                               _toggleSelection(id, !_selected.contains(id));
                                           },
                                           list);
        tile->setAccessibleName(profile.characterName);
        _rows->insertWidget(_rows->count() - 1, tile);
        _tiles << tile;
        _checks << check;
    }
    if (_tiles.size() >= _characters.size()) return;
    const quint64 generation = _bodyGeneration.current();
    // Passing this as context drops the call if the picker is destroyed first.
    QTimer::singleShot(0, this, [this, generation] {
        if (_bodyGeneration.isCurrent(generation)) _appendRows(laterRows);
    });
}

void CharacterMultiPickerSheet::_toggleSelection(const QString &blockId, bool selected) {
    if (!selected) {
        _selected.removeAll(blockId);
    } else if (_maximum == 1) {
        _selected = QStringList{blockId};
    } else if (_maximum && _selected.size() >= *_maximum) {
        // Full: initially chosen ids that are not listed count too.
    } else if (!_selected.contains(blockId)) {
        _selected << blockId;
    }
    // Runs even when the tick was refused. With a maximum of 3 and three ids chosen, clicking a
    // fourth box has already checked it, and this unchecks it again; with a maximum of 1 it clears
    // the previous row.
    _refreshSelection();
}

void CharacterMultiPickerSheet::_refreshSelection() {
    _subtitleLabel->setText(subtitle());
    // Bounded by the tiles, not the characters, since later rows may not be built yet.
    for (int i = 0; i < _tiles.size(); ++i) {
        const bool ticked = _selected.contains(_characters.at(i).characterBlockId);
        _tiles[i]->setSelected(ticked);
        _checks[i]->setChecked(ticked);
    }
}

// Returns null for an unlisted id and also for a listed one whose row is still to come.
QCheckBox *CharacterMultiPickerSheet::checkBoxFor(const QString &blockId) const {
    for (int i = 0; i < _characters.size() && i < _checks.size(); ++i) {
        if (_characters.at(i).characterBlockId == blockId) return _checks.at(i);
    }
    return nullptr;
}

void CharacterMultiPickerSheet::confirm() {
    // The callback may destroy this widget. The ids and the callback are copied to locals so that
    // they outlive it, and the guard stops any further use of members.
    QPointer<CharacterMultiPickerSheet> self(this);
    const QStringList chosen = _selected;
    const ConfirmCallback callback = _onConfirm;
    if (callback) callback(chosen);
    if (!self) return;
    // The frame is found by walking up the parents; without one, the callback is the only effect.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *frame = qobject_cast<AppSheetFrame *>(up)) {
            frame->pop(QVariant(chosen));
            return;
        }
    }
}

QCoro::Task<> showCharacterMultiPickerSheet(QWidget *context, CharacterMultiPickerSheet::ConfirmCallback onConfirm,
                                            std::shared_ptr<StoryRepository> repository,
                                            QStringList initialSelection, QString workId) {
    AppSheetConfig config;
    config.title = QString();
    config.maxWidth = 640;
    config.showDragHandle = true;
    config.showHeader = false;
    const double fraction = appSheetContentHeightFraction(context);
    // Equal limits give the sheet one height, whichever body it shows.
    config.maxHeightFraction = fraction;
    config.minHeightFraction = fraction;
    config.contentKey = QStringLiteral("character-multi-picker-surface");
    config.dismissible = true;
    config.dragEnabled = true;
    config.headerSpacing = 0;
    // Captures by value, so the builder holds its own copies of the arguments.
    const AppSheet::Builder builder = [=](AppSheetFrame &) {
        return new CharacterMultiPickerSheet(repository, workId, initialSelection,
                                             StoryCharacterReferenceScope::formal, {}, std::nullopt, onConfirm);
    };
    // The popped value is ignored here; the choice reaches the caller through onConfirm alone.
    co_await AppSheet::show(context, config, builder);
}

} // namespace inkvale
