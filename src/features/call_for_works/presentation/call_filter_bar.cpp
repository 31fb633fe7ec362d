/*
 * Lets the user put together a filter from chips and hands it to a callback. _rebuild makes the
 * chips from _dictionary, and each one remembers its section and its index there. A click changes
 * _pending, and _sync then sets the checks of all chips from it, so _pending and not the buttons
 * holds the truth. The owner hears of the choice through _onApply, which runs on apply and on
 * reset but not on single clicks.
 */
#include "features/call_for_works/presentation/call_filter_bar.h"

#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

CallFilterBar::CallFilterBar(CallDictionary dictionary, CallFilter applied, std::function<void(CallFilter)> onApply,
                             QWidget *parent)
    : QWidget(parent), _dictionary(std::move(dictionary)), _pending(std::move(applied)), _onApply(std::move(onApply)) {
    setObjectName(QStringLiteral("call-filter-bar"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 4, 16, 4);
    layout->setSpacing(6);
    _toggle = new QPushButton(this);
    _toggle->setObjectName(QStringLiteral("call-filter-toggle"));
    _toggle->setCheckable(true);
    _toggle->setProperty("appButton", QStringLiteral("text"));
    _toggle->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(_toggle, QStringLiteral("tune"), [this] { return SharedSchemeColors::of(_toggle).primary; }, 18);
    layout->addWidget(_toggle, 0, Qt::AlignLeft);
    _panel = new QWidget(this);
    _panel->setObjectName(QStringLiteral("call-filter-panel"));
    auto *panel = new QVBoxLayout(_panel);
    panel->setContentsMargins(0, 0, 0, 8);
    panel->setSpacing(10);
    _sections = new QVBoxLayout;
    _sections->setSpacing(10);
    panel->addLayout(_sections);
    auto *buttons = new QHBoxLayout;
    _reset = new QPushButton(_panel);
    _reset->setObjectName(QStringLiteral("call-filter-reset"));
    _reset->setProperty("appButton", QStringLiteral("text"));
    _apply = new QPushButton(_panel);
    _apply->setObjectName(QStringLiteral("call-filter-apply"));
    _apply->setProperty("appButton", QStringLiteral("filled"));
    buttons->addWidget(_reset);
    buttons->addStretch(1);
    buttons->addWidget(_apply);
    panel->addLayout(buttons);
    layout->addWidget(_panel);
    // Hidden to match the toggle, which starts unchecked. From here on the toggled signal keeps
    // the two in step, so isExpanded can read the check alone.
    _panel->hide();
    connect(_toggle, &QPushButton::toggled, _panel, &QWidget::setVisible);
    connect(_reset, &QPushButton::clicked, this, &CallFilterBar::reset);
    connect(_apply, &QPushButton::clicked, this, &CallFilterBar::apply);
    connectRetranslate(this, [this] {
        _toggle->setText(appText(MessageKeys::callFilterTitle));
        _toggle->setAccessibleName(_toggle->text());
        _reset->setText(appText(MessageKeys::callFilterReset));
        _apply->setText(appText(MessageKeys::callFilterApply));
        _rebuild();
    });
}

// Swaps the choices but leaves _pending as it is; the rebuilt chips take their checks from it.
void CallFilterBar::setDictionary(CallDictionary dictionary) {
    _dictionary = std::move(dictionary);
    _rebuild();
}

// Discards clicks not yet applied and refreshes the chips. It does not run _onApply, so an owner
// may call it from that callback without starting a loop.
void CallFilterBar::setAppliedFilter(CallFilter filter) {
    _pending = std::move(filter);
    _sync();
}

bool CallFilterBar::isExpanded() const { return _toggle->isChecked(); }

void CallFilterBar::apply() {
    if (_onApply) _onApply(_pending);
}

void CallFilterBar::reset() {
    CallFilter cleared;
    // The source is not chosen by a chip in this bar, so it survives the reset: a filter with a
    // source and two genres becomes one with just that source. Unlike a chip click, a reset is
    // applied at once.
    cleared.source = _pending.source;
    _pending = cleared;
    _sync();
    if (_onApply) _onApply(_pending);
}

QPushButton *CallFilterBar::_chip(const QString &section, int index, const QString &label, QWidget *parent) {
    auto *chip = new QPushButton(label, parent);
    chip->setObjectName(QStringLiteral("call-filter-%1-%2").arg(section).arg(index));
    chip->setCheckable(true);
    chip->setProperty("appButton", QStringLiteral("outlined"));
    // These two properties tie the chip to its dictionary entry. _sync reads them back, and the
    // first also marks the button as a chip.
    chip->setProperty("callFilterSection", section);
    chip->setProperty("callFilterIndex", index);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setAccessibleName(label);
    // A click flips the check first; the pending filter then decides what every chip shows.
    connect(chip, &QPushButton::clicked, this, [this, section, index](bool chosen) {
        CallFilter next = _pending;
        if (section == QLatin1String("genre")) {
            const QString genre = _dictionary.genres.value(index);
            QStringList genres = next.genres;
            // Genres add up, so a click adds or removes one entry. The other sections hold one
            // choice: a new click overwrites the old value, and a click on the chosen chip clears
            // it.
            if (chosen) {
                genres << genre;
            } else {
                genres.removeAll(genre);
            }
            next = next.copyWith(genres);
        } else if (section == QLatin1String("compensation")) {
            next.compensationKind = chosen ? std::optional<QString>(_dictionary.compensationKinds.value(index)) : std::nullopt;
        } else if (section == QLatin1String("contract")) {
            next.contractKind = chosen ? std::optional<QString>(_dictionary.contractKinds.value(index)) : std::nullopt;
        } else {
            // A bucket sets both bounds together. Choosing one with a minimum of 3000 and no
            // maximum also clears a maximum left by the bucket before.
            const CallWordCountBucket bucket = _dictionary.wordCountBuckets.value(index);
            next.minWordCount = chosen ? bucket.minWordCount : std::nullopt;
            next.maxWordCount = chosen ? bucket.maxWordCount : std::nullopt;
        }
        _pending = next;
        _sync();
    });
    return chip;
}

void CallFilterBar::_rebuild() {
    while (QLayoutItem *item = _sections->takeAt(0)) {
        // takeAt gives up the layout item, which must be deleted by hand, but its widget belongs
        // to _panel. As deleteLater waits for the event loop, the old chips are still found by the
        // _sync below; value(index) returns a default instead of failing when their index is past
        // the new list.
        if (QWidget *widget = item->widget()) widget->deleteLater();
        delete item;
    }
    const bool empty = _dictionary.genres.isEmpty() && _dictionary.compensationKinds.isEmpty() &&
                       _dictionary.contractKinds.isEmpty() && _dictionary.wordCountBuckets.isEmpty();
    // With nothing to choose from, the whole bar disappears, toggle included. It comes back when a
    // later dictionary has entries.
    setVisible(!empty);
    if (empty) return;
    const auto addSection = [this](QLatin1StringView labelKey, const QString &name, const QStringList &labels) {
        if (labels.isEmpty()) return;
        auto *section = new QWidget(_panel);
        section->setObjectName(QStringLiteral("call-filter-section-") + name);
        auto *column = new QVBoxLayout(section);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        auto *label = new QLabel(appText(labelKey), section);
        label->setTextFormat(Qt::PlainText);
        label->setProperty("appText", QStringLiteral("bodySmall"));
        column->addWidget(label);
        auto *chips = new QWidget(section);
        auto *wrap = new SharedWrapLayout(6, 6, chips);
        wrap->setContentsMargins(0, 0, 0, 0);
        // The position in labels is stored as the chip's index, so labels must keep the order of
        // the dictionary list. The bucket labels below are gathered in that order for this reason.
        for (int i = 0; i < labels.size(); ++i) wrap->addWidget(_chip(name, i, labels.at(i), chips));
        column->addWidget(chips);
        _sections->addWidget(section);
    };
    QStringList buckets;
    for (const CallWordCountBucket &bucket : _dictionary.wordCountBuckets) buckets << bucket.label;
    addSection(MessageKeys::callFilterGenreLabel, QStringLiteral("genre"), _dictionary.genres);
    addSection(MessageKeys::callFilterCompensationLabel, QStringLiteral("compensation"), _dictionary.compensationKinds);
    addSection(MessageKeys::callFilterContractLabel, QStringLiteral("contract"), _dictionary.contractKinds);
    addSection(MessageKeys::callFilterWordCountLabel, QStringLiteral("wordCount"), buckets);
    // New chips start unchecked, so the pending choice has to be put back on them.
    _sync();
}

void CallFilterBar::_sync() {
    for (QPushButton *chip : _panel->findChildren<QPushButton *>()) {
        const QString section = chip->property("callFilterSection").toString();
        // The reset and apply buttons are also found under _panel, but carry no section and are
        // passed over.
        if (section.isEmpty()) continue;
        const int index = chip->property("callFilterIndex").toInt();
        bool selected = false;
        if (section == QLatin1String("genre")) {
            selected = _pending.genres.contains(_dictionary.genres.value(index));
        } else if (section == QLatin1String("compensation")) {
            // An empty optional is unequal to every plain value, so with no kind chosen no chip of
            // the section is checked.
            selected = _pending.compensationKind == _dictionary.compensationKinds.value(index);
        } else if (section == QLatin1String("contract")) {
            selected = _pending.contractKind == _dictionary.contractKinds.value(index);
        } else {
            const CallWordCountBucket bucket = _dictionary.wordCountBuckets.value(index);
            // Both bounds must agree. Two empty optionals compare equal, so a bucket from 3000
            // with no maximum matches a pending filter of 3000 with no maximum, but not one of
            // 3000 to 8000.
            selected = _pending.minWordCount == bucket.minWordCount && _pending.maxWordCount == bucket.maxWordCount;
        }
        chip->setChecked(selected);
    }
}

} // namespace inkvale
