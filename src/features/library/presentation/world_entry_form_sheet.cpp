/*
 * Builds the form for one world entry, checks what was entered and hands it back through a
 * callback or an awaited result. The constructor creates the shared name and content fields plus
 * those of the category, then fills them from the initial values, and the restore button runs the
 * same filling step again. Alignment, influence and region live in members beside their widgets,
 * so the signal handlers and the filling step must keep both sides in step. Submitting validates,
 * builds the result, calls the callback and then closes the sheet, and the coroutine at the end
 * relies on that order to find its answer.
 */
#include "features/library/presentation/world_entry_form_sheet.h"

#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/story/domain/story_text_length.h"
#include "features/story/domain/world_entry_validation.h"
#include "features/story/graph/story_graph_sheet_support.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace inkvale {

namespace {

// Holds message keys, not wording; formText looks them up when a form or title is built.
struct CategoryTexts {
    QLatin1StringView label;
    QLatin1StringView name;
    QLatin1StringView nameHint;
    QLatin1StringView content;
    QLatin1StringView contentHint;
};

// Indexed by WorldEntryCategory::Value.
const CategoryTexts categoryTexts[] = {
    {MessageKeys::workWorldCategoryRule, MessageKeys::worldEntryFormRuleName, MessageKeys::worldEntryFormRuleNameHint,
     MessageKeys::worldEntryFormRuleContent, MessageKeys::worldEntryFormRuleContentHint},
    {MessageKeys::workWorldCategoryRegion, MessageKeys::worldEntryFormRegionName, MessageKeys::worldEntryFormRegionNameHint,
     MessageKeys::worldEntryFormRegionContent, MessageKeys::worldEntryFormRegionContentHint},
    {MessageKeys::workWorldCategoryItem, MessageKeys::worldEntryFormItemName, MessageKeys::worldEntryFormItemNameHint,
     MessageKeys::worldEntryFormItemContent, MessageKeys::worldEntryFormItemContentHint},
    {MessageKeys::workWorldCategoryTechnique, MessageKeys::worldEntryFormTechniqueName, MessageKeys::worldEntryFormTechniqueNameHint,
     MessageKeys::worldEntryFormTechniqueContent, MessageKeys::worldEntryFormTechniqueContentHint},
    {MessageKeys::workWorldCategoryGrowth, MessageKeys::worldEntryFormGrowthName, MessageKeys::worldEntryFormGrowthNameHint,
     MessageKeys::worldEntryFormGrowthContent, MessageKeys::worldEntryFormGrowthContentHint},
    {MessageKeys::workWorldCategoryFaction, MessageKeys::worldEntryFormFactionName, MessageKeys::worldEntryFormFactionNameHint,
     MessageKeys::worldEntryFormFactionContent, MessageKeys::worldEntryFormFactionContentHint},
};

QString formText(QLatin1StringView key, const QHash<QString, QString> &named = {}) { return appText(QString(key), named); }

// The enum value is used as the index without a bounds check, so the table needs one row per
// category, in enum order.
const CategoryTexts &textsOf(WorldEntryCategory category) { return categoryTexts[int(WorldEntryCategory::Value(category))]; }

// A missing, non-numeric or NaN influence gives 50. Other numbers are limited to 1 to 100 with
// their fraction kept: 250 becomes 100, 0.4 becomes 1 and 62.5 stays 62.5.
double initialInfluence(const Json &payload) {
    const auto it = payload.find("influence");
    if (it == payload.end() || !it->is_number()) return 50;
    const double value = it->get<double>();
    // NaN compares false with both bounds, so std::clamp would let it through to the rounding.
    if (std::isnan(value)) return 50;
    return std::clamp(value, 1.0, 100.0);
}

// A missing or non-string value is passed on as an empty string, which leaves the fallback to
// factionAlignmentFromStored.
FactionAlignment initialAlignment(const Json &payload) {
    const auto it = payload.find("alignment");
    return factionAlignmentFromStored(it != payload.end() && it->is_string() ? json::toQString(it->get<std::string>())
                                                                             : QString());
}

// The whole number shown and stored. Halves round away from zero, so 62.5 gives 63.
qint64 roundedInfluence(double influence) { return std::clamp<qint64>(std::llround(influence), 1, 100); }

QLabel *noteLabel(QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(sharedTextFont(SharedTextRole::bodySmall));
    label->setProperty("appText", QStringLiteral("bodySmall"));
    return label;
}

} // namespace

QString WorldEntryFormSheet::categoryLabel(WorldEntryCategory category) {
    const CategoryTexts &t = textsOf(category);
    return formText(t.label);
}

QString WorldEntryFormSheet::sheetTitle(WorldEntryCategory category, bool isCreate) {
    const QHash<QString, QString> args{{QStringLiteral("category"), categoryLabel(category)}};
    return formText(isCreate ? MessageKeys::worldEntryFormCreateTitle : MessageKeys::worldEntryFormEditTitle, args);
}

// A missing or non-numeric power gives 1; a number goes through truncatedNumber with the bounds 1
// and 9999.
qint64 WorldEntryFormSheet::_initialPowerValue(const Json &payload) {
    const auto it = payload.find("powerValue");
    if (it == payload.end() || !it->is_number()) return 1;
    return StoryGraphSheetSupport::truncatedNumber(*it, 1, 9999);
}

// Expects trimmed input. The domain rule runs first and the raw caps are tried only if it passes,
// so one message is shown at a time and a name problem found here hides a content problem. A name
// of 3 letters and 78 exclamation marks has 81 code points and fails the cap of 80.
std::optional<QString> WorldEntryFormSheet::_validate(const QString &name, const QString &content) {
    std::optional<WorldEntryRefusal> refusal = worldEntryRefusal(name, content);
    // Symbols cost no length units, so raw code points are capped too.
    if (!refusal && name.toUcs4().size() > nameCodePointLimit) refusal = WorldEntryRefusal::titleTooLong;
    // toUcs4 counts a surrogate pair as one code point, where QString::size would count two.
    if (!refusal && content.toUcs4().size() > contentCodePointLimit) refusal = WorldEntryRefusal::contentTooLong;
    if (!refusal) return std::nullopt;
    return StoryGraphSheetSupport::worldEntryRefusalText(*refusal);
}

WorldEntryFormSheet::WorldEntryFormSheet(WorldEntryFormParams params, QWidget *parent)
    : StoryGraphSheetBody(QStringLiteral("world-entry-form-sheet"), QMargins(24, 8, 24, 8), true, parent),
      _params(std::move(params)) {
    // The extra fields are looked up by key, so a payload of another JSON type is replaced by an
    // empty object and influence and power start at 50 and 1.
    if (!_params.initialPayload.is_object()) _params.initialPayload = Json::object();
    const CategoryTexts &t = textsOf(_params.category);
    const bool growth = _params.category == WorldEntryCategory::growth;
    const bool faction = _params.category == WorldEntryCategory::faction;
    QWidget *host = fieldHost();

    // The name and content fields get 0 where the faction title passes its limit; their lengths
    // are checked by _validate on submit.
    _name = addLineField(QStringLiteral("world-entry-form-title"), formText(t.name), QString(), 0, formText(t.nameHint));
    _nameCounter = noteLabel(host);
    _nameCounter->setObjectName(QStringLiteral("world-entry-form-title-counter"));
    fields()->addWidget(_nameCounter, 0, Qt::AlignRight);
    _content = addTextField(QStringLiteral("world-entry-form-content"), formText(t.content), QString(), 0,
                            formText(t.contentHint), 5, 10);
    _contentCounter = noteLabel(host);
    _contentCounter->setObjectName(QStringLiteral("world-entry-form-content-counter"));
    fields()->addWidget(_contentCounter, 0, Qt::AlignRight);
    connect(_name, &QLineEdit::textChanged, this, [this] { _redraw(); });
    chainReturn(_name, _content);
    connect(_content, &QPlainTextEdit::textChanged, this, [this] { _redraw(); });

    if (growth) {
        fields()->addSpacing(6);
        _power = addLineField(QStringLiteral("world-entry-form-power-value"), formText(MessageKeys::worldEntryFormPowerLabel),
                              QString());
        // Typing is held to nine digits, which always fit a qint64. The range is applied later in
        // _buildExtraPayload, so an empty field or 123456 can stand here.
        _power->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), _power));
        _power->setInputMethodHints(Qt::ImhDigitsOnly);
        QLabel *helper = noteLabel(host);
        helper->setText(formText(MessageKeys::worldEntryFormPowerHelper));
        fields()->addWidget(helper);
    }
    if (faction) {
        fields()->addSpacing(6);
        _title = addLineField(QStringLiteral("world-entry-form-faction-title"),
                              formText(MessageKeys::worldEntryFormFactionTitleLabel), QString(), factionTitleLimit,
                              formText(MessageKeys::worldEntryFormFactionTitleHint));
        fields()->addSpacing(6);
        // Each choice pairs a translated label with its stored text. Lookups use the stored text,
        // so they don't depend on the language.
        const Choices alignments{
            {formText(MessageKeys::worldEntryFormAlignmentRighteous), factionAlignmentStoredText(FactionAlignment::righteous)},
            {formText(MessageKeys::worldEntryFormAlignmentNeutral), factionAlignmentStoredText(FactionAlignment::neutral)},
            {formText(MessageKeys::worldEntryFormAlignmentEvil), factionAlignmentStoredText(FactionAlignment::evil)}};
        _alignmentField = addChoiceField(QStringLiteral("world-entry-form-alignment"),
                                         formText(MessageKeys::worldEntryFormAlignmentLabel), alignments,
                                         alignments.first().second);
        connect(_alignmentField, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (index >= 0) _alignment = factionAlignmentFromStored(_alignmentField->itemData(index).toString());
        });
        // Without region choices there is no combo box, and _regionId keeps the initial id through
        // to the result.
        if (!_params.regionOptions.isEmpty()) {
            // Unassigned must stay first, because _setFieldsFromInitial falls back to index 0.
            Choices regions{{formText(MessageKeys::worldEntryFormRegionUnassigned), QString()}};
            for (const WorldEntryRegionOption &option : _params.regionOptions) regions.append({option.title, option.nodeId});
            fields()->addSpacing(6);
            _regionField = addChoiceField(QStringLiteral("world-entry-form-region"),
                                          formText(MessageKeys::worldEntryFormRegionLabel), regions, QString());
            connect(_regionField, &QComboBox::currentIndexChanged, this, [this](int index) {
                if (index >= 0) _regionId = _regionField->itemData(index).toString();
            });
        }
        fields()->addSpacing(6);
        _slider = addScaleField(QStringLiteral("world-entry-form-influence"), QStringLiteral("world-entry-form-influence-label"),
                                50, &_influenceLabel);
        _influenceLabel->setProperty("appText", QStringLiteral("bodySmall"));
        // Moving the slider replaces a fractional influence with the slider's whole number.
        connect(_slider, &QSlider::valueChanged, this, [this](int value) {
            _influence = value;
            _redraw();
        });
    }
    fields()->addStretch(1);

    _restore = addButton(QStringLiteral("world-entry-form-restore"), formText(MessageKeys::rhythmTree_view_restoreDraft),
                         [this] { _restoreInitialValues(); });
    buttonRow()->addStretch(1);
    // The invalid QVariant converts to false, which showWorldEntryFormSheet reads as cancelled.
    _cancel = addButton(QStringLiteral("world-entry-form-cancel"), formText(MessageKeys::worldEntryFormCancel),
                        [this] { StoryGraphSheetSupport::closeEnclosingSheet(this, QVariant()); });
    // A refused input leaves the sheet open with its text untouched. Otherwise the callback runs
    // before the sheet closes, so the result is already stored when the awaiting coroutine
    // resumes.
    _submitButton = addButton(QStringLiteral("world-entry-form-submit"), formText(MessageKeys::worldEntryFormSubmit), [this] {
        std::optional<WorldEntryFormResult> result = _submit();
        if (!result) return;
        // The callback may destroy this form; the QPointer then turns null and the close is
        // skipped.
        const QPointer<WorldEntryFormSheet> self(this);
        if (_params.onSubmit) _params.onSubmit(std::move(*result));
        if (self) StoryGraphSheetSupport::closeEnclosingSheet(self, true);
    });
    _submitButton->setProperty("appButton", QStringLiteral("filled"));
    _submitButton->setDefault(true);

    // Filling comes last because it writes to the widgets created above and skips those that are
    // still null.
    _setFieldsFromInitial();
    setFocusProxy(_name);
}

// Sets the members first and then moves the widgets to match. Widgets of other categories are null
// and are passed over.
void WorldEntryFormSheet::_setFieldsFromInitial() {
    const Json &payload = _params.initialPayload;
    _name->setText(_params.initialLabel);
    _content->setPlainText(_params.initialContent);
    if (_power) _power->setText(QString::number(_initialPowerValue(payload)));
    _alignment = initialAlignment(payload);
    _influence = initialInfluence(payload);
    _regionId = _params.initialRegionId;
    if (_title) _title->setText(TextRules::trim(json::readString(payload, "title")));
    if (_alignmentField) {
        const QSignalBlocker blocker(_alignmentField);
        _alignmentField->setCurrentIndex(_alignmentField->findData(factionAlignmentStoredText(_alignment)));
    }
    if (_regionField) {
        // An id that is none of the choices shows as unassigned but is handed back unchanged.
        const QSignalBlocker blocker(_regionField);
        // findData gives -1 for an unknown id, which becomes 0, the unassigned entry. With signals
        // on, that change would run the handler and overwrite _regionId with the empty id.
        _regionField->setCurrentIndex(std::max(0, _regionField->findData(_regionId)));
    }
    if (_slider) {
        // Unblocked, moving the slider to 63 for an influence of 62.5 would write 63 back into
        // _influence.
        const QSignalBlocker blocker(_slider);
        _slider->setValue(int(roundedInfluence(_influence)));
    }
    // The blocked slider didn't refresh its label, so it is done here.
    _redraw();
}

void WorldEntryFormSheet::_restoreInitialValues() { _setFieldsFromInitial(); }

// Limits the value to 1 to 100 and keeps its fraction, while the slider shows the rounded number.
// Without a slider only the member changes.
void WorldEntryFormSheet::setInfluence(double influence) {
    _influence = std::clamp(influence, 1.0, 100.0);
    if (_slider) {
        const QSignalBlocker blocker(_slider);
        _slider->setValue(int(roundedInfluence(_influence)));
    }
    _redraw();
}

// Returns early until both counters exist, since setup may still be under way. The counters show
// length units of the untrimmed text, not the code points that _validate also caps.
void WorldEntryFormSheet::_redraw() {
    if (!_nameCounter || !_contentCounter) return;
    _nameCounter->setText(QStringLiteral("%1 / %2").arg(StoryTextLength::count(_name->text())).arg(nameUnitLimit));
    _contentCounter->setText(
        QStringLiteral("%1 / %2").arg(StoryTextLength::count(_content->toPlainText())).arg(contentUnitLimit));
    // The label and the slider come from the same addScaleField call, so checking one covers both.
    if (_influenceLabel) {
        const QString value = QString::number(roundedInfluence(_influence));
        _influenceLabel->setText(formText(MessageKeys::worldEntryFormInfluenceLabel, {{QStringLiteral("value"), value}}));
        _slider->setAccessibleName(_influenceLabel->text());
        _slider->setToolTip(value);
    }
}

// Writes just the keys of the current category: one for growth, three for faction, and an empty
// object otherwise. Other keys of the initial payload are not carried over.
Json WorldEntryFormSheet::_buildExtraPayload() const {
    Json extra = Json::object();
    if (_params.category == WorldEntryCategory::growth) {
        bool ok = false;
        const qint64 typed = TextRules::trim(_power->text()).toLongLong(&ok, 10);
        // Text that doesn't parse, such as an empty field, counts as 1. 0 is raised to 1 and
        // 123456 is lowered to 9999.
        extra["powerValue"] = std::clamp<qint64>(ok ? typed : 1, 1, 9999);
    } else if (_params.category == WorldEntryCategory::faction) {
        extra["title"] = json::toStd(TextRules::trim(_title->text()));
        extra["alignment"] = json::toStd(factionAlignmentStoredText(_alignment));
        extra["influence"] = roundedInfluence(_influence);
    }
    return extra;
}

// Trims before validating, so the checked text is exactly the text returned. It neither calls the
// callback nor closes the sheet; the submit button does both.
std::optional<WorldEntryFormResult> WorldEntryFormSheet::_submit() {
    const QString name = TextRules::trim(_name->text());
    const QString content = TextRules::trim(_content->toPlainText());
    if (const std::optional<QString> message = _validate(name, content)) {
        showRefusal(*message);
        return std::nullopt;
    }
    WorldEntryFormResult result;
    result.name = name;
    result.content = content;
    result.extraPayload = _buildExtraPayload();
    // Set for every faction, even when no region box was shown. Other categories leave it without
    // a value, which differs from an empty id.
    if (_params.category == WorldEntryCategory::faction) result.regionId = _regionId;
    return result;
}

// Replaces any onSubmit the caller put in the params with its own and returns the result once the
// sheet has closed.
QCoro::Task<std::optional<WorldEntryFormResult>> showWorldEntryFormSheet(QWidget *context, WorldEntryFormParams params) {
    // Shared between this coroutine and the form's callback, so the slot lives as long as either
    // still holds it.
    auto answer = std::make_shared<std::optional<WorldEntryFormResult>>();
    params.onSubmit = [answer](WorldEntryFormResult result) { *answer = std::move(result); };
    AppSheetConfig config;
    config.title = WorldEntryFormSheet::sheetTitle(params.category, params.isCreate);
    config.maxWidth = 560;
    // One fraction serves as both the upper and the lower bound, so the height doesn't follow the
    // number of fields.
    const double fraction = appSheetContentHeightFraction(context);
    config.maxHeightFraction = fraction;
    config.minHeightFraction = fraction;
    config.contentKey = QStringLiteral("world-entry-form-sheet");
    config.headerSpacing = 12;
    // Captures a copy of the params, so it must come after onSubmit is assigned or the form would
    // lack the callback.
    AppSheet::Builder builder = [params](AppSheetFrame &) -> QWidget * { return new WorldEntryFormSheet(params); };
    QCoro::Task<std::optional<QVariant>> shown = AppSheet::show(context, std::move(config), std::move(builder));
    const std::optional<QVariant> closed = co_await std::move(shown);
    // Submitting closes with true. A dismissal gives no value and cancel gives an invalid one, and
    // both end as nothing.
    if (!closed || !closed->toBool()) co_return std::nullopt;
    const std::optional<WorldEntryFormResult> result = *answer;
    co_return result;
}

} // namespace inkvale
