#include "features/library/presentation/world_entry_form_sheet.h"

#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/library/presentation/library_labels.h"
#include "features/story/domain/story_text_length.h"
#include "features/story/domain/world_entry_validation.h"
#include "features/story/graph/story_graph_sheet_support.h"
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

struct CategoryTexts {
    const char *labelKey;
    const char *labelEn;
    const char *labelZh;
    const char *nameKey;
    const char *nameEn;
    const char *nameZh;
    const char *nameHintKey;
    const char *nameHintEn;
    const char *nameHintZh;
    const char *contentKey;
    const char *contentEn;
    const char *contentZh;
    const char *contentHintKey;
    const char *contentHintEn;
    const char *contentHintZh;
};

// Indexed by WorldEntryCategory::Value.
const CategoryTexts categoryTexts[] = {
    {"workWorldCategoryRule", "Rules", "基础规则", "worldEntryFormRuleName", "Rule name", "规则名称",
     "worldEntryFormRuleNameHint", "e.g. How qi shapes the world", "例如：灵气复苏后的天地规则",
     "worldEntryFormRuleContent", "Rule details", "规则内容", "worldEntryFormRuleContentHint",
     "How this rule affects the world and its people", "这条规则如何影响世界与角色"},
    {"workWorldCategoryRegion", "Regions", "地域", "worldEntryFormRegionName", "Region name", "地域名称",
     "worldEntryFormRegionNameHint", "e.g. Ravenhold of the North", "例如：北境·寒鸦城",
     "worldEntryFormRegionContent", "Region overview", "地域概况", "worldEntryFormRegionContentHint",
     "Terrain, factions and key locations", "风土、势力分布与关键地点"},
    {"workWorldCategoryItem", "Items", "物品", "worldEntryFormItemName", "Item name", "物品名称",
     "worldEntryFormItemNameHint", "e.g. Nine-turn elixir", "例如：九转还魂丹", "worldEntryFormItemContent",
     "Item details", "物品说明", "worldEntryFormItemContentHint", "Origin, use and cost", "来历、用途与代价"},
    {"workWorldCategoryTechnique", "Techniques", "功法", "worldEntryFormTechniqueName", "Technique name", "功法名称",
     "worldEntryFormTechniqueNameHint", "e.g. Taixu Sword Canon", "例如：太虚剑典", "worldEntryFormTechniqueContent",
     "Technique details", "功法要诀", "worldEntryFormTechniqueContentHint", "Requirements, power and flaws",
     "修炼条件、威力与破绽"},
    {"workWorldCategoryGrowth", "Progression", "成长体系", "worldEntryFormGrowthName", "Stage name", "境界名称",
     "worldEntryFormGrowthNameHint", "e.g. Qi refining", "例如：炼气期", "worldEntryFormGrowthContent",
     "Stage details", "境界说明", "worldEntryFormGrowthContentHint",
     "What this stage can do and how to break through", "该境界的能力边界与突破条件"},
    {"workWorldCategoryFaction", "Organizations", "组织与门派", "worldEntryFormFactionName", "Organization name",
     "组织名称", "worldEntryFormFactionNameHint", "e.g. Azure Cloud Sect", "例如：青云宗",
     "worldEntryFormFactionContent", "Organization details", "组织说明", "worldEntryFormFactionContentHint",
     "Creed, key people and conflicts", "宗旨、人物与主要冲突"},
};

QString text(const char *key, const char *english, const char *chinese,
             const QList<std::pair<QString, QString>> &args = {}) {
    return libraryLocalizedText(QLatin1String(key), QString::fromUtf8(english), QString::fromUtf8(chinese), args);
}

const CategoryTexts &textsOf(WorldEntryCategory category) { return categoryTexts[int(WorldEntryCategory::Value(category))]; }

double initialInfluence(const Json &payload) {
    const auto it = payload.find("influence");
    if (it == payload.end() || !it->is_number()) return 50;
    const double value = it->get<double>();
    if (std::isnan(value)) return 50;
    return std::clamp(value, 1.0, 100.0);
}

FactionAlignment initialAlignment(const Json &payload) {
    const auto it = payload.find("alignment");
    return factionAlignmentFromStored(it != payload.end() && it->is_string() ? json::toQString(it->get<std::string>())
                                                                             : QString());
}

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
    return text(t.labelKey, t.labelEn, t.labelZh);
}

QString WorldEntryFormSheet::sheetTitle(WorldEntryCategory category, bool isCreate) {
    const QList<std::pair<QString, QString>> args{{QStringLiteral("category"), categoryLabel(category)}};
    return isCreate ? text("worldEntryFormCreateTitle", "New {category}", "新增{category}", args)
                    : text("worldEntryFormEditTitle", "Edit {category}", "编辑{category}", args);
}

qint64 WorldEntryFormSheet::_initialPowerValue(const Json &payload) {
    const auto it = payload.find("powerValue");
    if (it == payload.end() || !it->is_number()) return 1;
    return StoryGraphSheetSupport::truncatedNumber(*it, 1, 9999);
}

std::optional<QString> WorldEntryFormSheet::_validate(const QString &name, const QString &content) {
    if (std::optional<QString> message = validateWorldEntry(name, content)) return message;
    if (name.toUcs4().size() > nameCodePointLimit) return QStringLiteral("标题不能超过 20 字");
    if (content.toUcs4().size() > contentCodePointLimit) return QStringLiteral("内容不能超过 200 字");
    return std::nullopt;
}

WorldEntryFormSheet::WorldEntryFormSheet(WorldEntryFormParams params, QWidget *parent)
    : StoryGraphSheetBody(QStringLiteral("world-entry-form-sheet"), QMargins(24, 8, 24, 8), true, parent),
      _params(std::move(params)) {
    if (!_params.initialPayload.is_object()) _params.initialPayload = Json::object();
    const CategoryTexts &t = textsOf(_params.category);
    const bool growth = _params.category == WorldEntryCategory::growth;
    const bool faction = _params.category == WorldEntryCategory::faction;
    QWidget *host = fieldHost();

    _name = addLineField(QStringLiteral("world-entry-form-title"), text(t.nameKey, t.nameEn, t.nameZh), QString(), 0,
                         text(t.nameHintKey, t.nameHintEn, t.nameHintZh));
    _nameCounter = noteLabel(host);
    _nameCounter->setObjectName(QStringLiteral("world-entry-form-title-counter"));
    fields()->addWidget(_nameCounter, 0, Qt::AlignRight);
    _content = addTextField(QStringLiteral("world-entry-form-content"), text(t.contentKey, t.contentEn, t.contentZh),
                            QString(), 0, text(t.contentHintKey, t.contentHintEn, t.contentHintZh), 5, 10);
    _contentCounter = noteLabel(host);
    _contentCounter->setObjectName(QStringLiteral("world-entry-form-content-counter"));
    fields()->addWidget(_contentCounter, 0, Qt::AlignRight);
    connect(_name, &QLineEdit::textChanged, this, [this] { _redraw(); });
    chainReturn(_name, _content);
    connect(_content, &QPlainTextEdit::textChanged, this, [this] { _redraw(); });

    if (growth) {
        fields()->addSpacing(6);
        _power = addLineField(QStringLiteral("world-entry-form-power-value"),
                              text("worldEntryFormPowerLabel", "Power value", "战力值"), QString());
        _power->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), _power));
        _power->setInputMethodHints(Qt::ImhDigitsOnly);
        QLabel *helper = noteLabel(host);
        helper->setText(text("worldEntryFormPowerHelper", "The ladder is sorted by this value", "成长阶梯按战力值从小到大排序"));
        fields()->addWidget(helper);
    }
    if (faction) {
        fields()->addSpacing(6);
        _title = addLineField(QStringLiteral("world-entry-form-faction-title"),
                              text("worldEntryFormFactionTitleLabel", "Title / blurb", "称号 / 简介"), QString(),
                              factionTitleLimit,
                              text("worldEntryFormFactionTitleHint", "e.g. The North’s finest sword sect", "例如：北境第一剑宗"));
        fields()->addSpacing(6);
        const Choices alignments{
            {text("worldEntryFormAlignmentRighteous", "Righteous", "正派"), factionAlignmentStoredText(FactionAlignment::righteous)},
            {text("worldEntryFormAlignmentNeutral", "Neutral", "中立"), factionAlignmentStoredText(FactionAlignment::neutral)},
            {text("worldEntryFormAlignmentEvil", "Evil", "反派"), factionAlignmentStoredText(FactionAlignment::evil)}};
        _alignmentField = addChoiceField(QStringLiteral("world-entry-form-alignment"),
                                         text("worldEntryFormAlignmentLabel", "Alignment", "阵营"), alignments,
                                         alignments.first().second);
        connect(_alignmentField, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (index >= 0) _alignment = factionAlignmentFromStored(_alignmentField->itemData(index).toString());
        });
        if (!_params.regionOptions.isEmpty()) {
            Choices regions{{text("worldEntryFormRegionUnassigned", "Unassigned", "未归属"), QString()}};
            for (const WorldEntryRegionOption &option : _params.regionOptions) regions.append({option.title, option.nodeId});
            fields()->addSpacing(6);
            _regionField = addChoiceField(QStringLiteral("world-entry-form-region"),
                                          text("worldEntryFormRegionLabel", "Region", "所属地域"), regions, QString());
            connect(_regionField, &QComboBox::currentIndexChanged, this, [this](int index) {
                if (index >= 0) _regionId = _regionField->itemData(index).toString();
            });
        }
        fields()->addSpacing(6);
        _slider = addScaleField(QStringLiteral("world-entry-form-influence"), QStringLiteral("world-entry-form-influence-label"),
                                50, &_influenceLabel);
        _influenceLabel->setProperty("appText", QStringLiteral("bodySmall"));
        connect(_slider, &QSlider::valueChanged, this, [this](int value) {
            _influence = value;
            _redraw();
        });
    }
    fields()->addStretch(1);

    _restore = addButton(QStringLiteral("world-entry-form-restore"), text("rhythmTree.view.restoreDraft", "Restore", "复原"),
                         [this] { _restoreInitialValues(); });
    buttonRow()->addStretch(1);
    _cancel = addButton(QStringLiteral("world-entry-form-cancel"), text("worldEntryFormCancel", "Cancel", "取消"),
                        [this] { StoryGraphSheetSupport::closeEnclosingSheet(this, QVariant()); });
    _submitButton = addButton(QStringLiteral("world-entry-form-submit"), text("worldEntryFormSubmit", "Save", "提交"), [this] {
        std::optional<WorldEntryFormResult> result = _submit();
        if (!result) return;
        const QPointer<WorldEntryFormSheet> self(this);
        if (_params.onSubmit) _params.onSubmit(std::move(*result));
        if (self) StoryGraphSheetSupport::closeEnclosingSheet(self, true);
    });
    _submitButton->setProperty("appButton", QStringLiteral("filled"));
    _submitButton->setDefault(true);

    _setFieldsFromInitial();
    setFocusProxy(_name);
}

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
        _regionField->setCurrentIndex(std::max(0, _regionField->findData(_regionId)));
    }
    if (_slider) {
        const QSignalBlocker blocker(_slider);
        _slider->setValue(int(roundedInfluence(_influence)));
    }
    _redraw();
}

void WorldEntryFormSheet::_restoreInitialValues() { _setFieldsFromInitial(); }

void WorldEntryFormSheet::setInfluence(double influence) {
    _influence = std::clamp(influence, 1.0, 100.0);
    if (_slider) {
        const QSignalBlocker blocker(_slider);
        _slider->setValue(int(roundedInfluence(_influence)));
    }
    _redraw();
}

void WorldEntryFormSheet::_redraw() {
    if (!_nameCounter || !_contentCounter) return;
    _nameCounter->setText(QStringLiteral("%1 / %2").arg(StoryTextLength::count(_name->text())).arg(nameUnitLimit));
    _contentCounter->setText(
        QStringLiteral("%1 / %2").arg(StoryTextLength::count(_content->toPlainText())).arg(contentUnitLimit));
    if (_influenceLabel) {
        const QString value = QString::number(roundedInfluence(_influence));
        _influenceLabel->setText(text("worldEntryFormInfluenceLabel", "Influence {value}/100", "影响力 {value}/100",
                                      {{QStringLiteral("value"), value}}));
        _slider->setAccessibleName(_influenceLabel->text());
        _slider->setToolTip(value);
    }
}

Json WorldEntryFormSheet::_buildExtraPayload() const {
    Json extra = Json::object();
    if (_params.category == WorldEntryCategory::growth) {
        bool ok = false;
        const qint64 typed = TextRules::trim(_power->text()).toLongLong(&ok, 10);
        extra["powerValue"] = std::clamp<qint64>(ok ? typed : 1, 1, 9999);
    } else if (_params.category == WorldEntryCategory::faction) {
        extra["title"] = json::toStd(TextRules::trim(_title->text()));
        extra["alignment"] = json::toStd(factionAlignmentStoredText(_alignment));
        extra["influence"] = roundedInfluence(_influence);
    }
    return extra;
}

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
    if (_params.category == WorldEntryCategory::faction) result.regionId = _regionId;
    return result;
}

QCoro::Task<std::optional<WorldEntryFormResult>> showWorldEntryFormSheet(QWidget *context, WorldEntryFormParams params) {
    auto answer = std::make_shared<std::optional<WorldEntryFormResult>>();
    params.onSubmit = [answer](WorldEntryFormResult result) { *answer = std::move(result); };
    AppSheetConfig config;
    config.title = WorldEntryFormSheet::sheetTitle(params.category, params.isCreate);
    config.maxWidth = 560;
    const double fraction = appSheetContentHeightFraction(context);
    config.maxHeightFraction = fraction;
    config.minHeightFraction = fraction;
    config.contentKey = QStringLiteral("world-entry-form-sheet");
    config.headerSpacing = 12;
    AppSheet::Builder builder = [params](AppSheetFrame &) -> QWidget * { return new WorldEntryFormSheet(params); };
    QCoro::Task<std::optional<QVariant>> shown = AppSheet::show(context, std::move(config), std::move(builder));
    const std::optional<QVariant> closed = co_await std::move(shown);
    if (!closed || !closed->toBool()) co_return std::nullopt;
    const std::optional<WorldEntryFormResult> result = *answer;
    co_return result;
}

} // namespace inkvale
