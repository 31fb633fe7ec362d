#include "features/story/graph/faction_create_sheet.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "data/database/story_graph_nodes_table.h"
#include "features/story/data/story_repository.h"
#include "features/story/graph/story_graph_sheet_support.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace inkvale {

namespace {

const QString factionCreateSource = QStringLiteral("faction-create-sheet");

qint64 roundedInfluence(double influence) { return std::clamp<qint64>(std::lround(influence), 1, 100); }

} // namespace

QString FactionCreateSheet::titleFor(const FactionCreateSheetParams &params) {
    if (params.title) return *params.title;
    return appText(params.type == FactionCreateType::region ? QStringLiteral("factionCreateRegionTitle")
                                                            : QStringLiteral("factionCreateFactionTitle"));
}

FactionCreateSheet::FactionCreateSheet(FactionCreateSheetParams params, QWidget *parent)
    : QWidget(parent), _params(std::move(params)), _name(new QLineEdit(this)), _description(new QPlainTextEdit(this)),
      _submit(new QPushButton(this)) {
    setObjectName(QStringLiteral("faction-create-sheet"));
    const bool region = _params.type == FactionCreateType::region;
    const auto key = [region](const char *regionKey, const char *factionKey) {
        return appText(QLatin1String(region ? regionKey : factionKey));
    };
    _name->setObjectName(QStringLiteral("faction-create-name"));
    _name->setMaxLength(nameLimit);
    _name->setText(_params.initialName.value_or(QString()));
    _name->setPlaceholderText(key("factionCreateRegionNameHint", "factionCreateFactionNameHint"));
    _description->setObjectName(QStringLiteral("faction-create-description"));
    _description->setPlainText(_params.initialDescription.value_or(QString()).left(descriptionLimit));
    _description->setPlaceholderText(key("factionCreateRegionDescHint", "factionCreateFactionDescHint"));
    _description->setTabChangesFocus(true);
    StoryGraphSheetSupport::limitPlainText(_description, descriptionLimit);
    const int line = _description->fontMetrics().lineSpacing();
    _description->setMinimumHeight(line * 2 + 16);
    _description->setMaximumHeight(line * 4 + 16);
    connect(_name, &QLineEdit::returnPressed, _description, [this] { _description->setFocus(Qt::TabFocusReason); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(6);
    column->addWidget(StoryGraphSheetSupport::fieldLabel(key("factionCreateRegionNameLabel", "factionCreateFactionNameLabel"), _name, this));
    column->addWidget(_name);
    column->addSpacing(6);
    column->addWidget(
        StoryGraphSheetSupport::fieldLabel(key("factionCreateRegionDescLabel", "factionCreateFactionDescLabel"), _description, this));
    column->addWidget(_description);
    if (!region) {
        _alignmentField = new QComboBox(this);
        _alignmentField->setObjectName(QStringLiteral("faction-create-alignment"));
        const QList<std::pair<FactionAlignment, const char *>> options{
            {FactionAlignment::righteous, "factionCreateAlignmentRighteous"},
            {FactionAlignment::neutral, "factionCreateAlignmentNeutral"},
            {FactionAlignment::evil, "factionCreateAlignmentEvil"}};
        for (const auto &[value, optionKey] : options) {
            _alignmentField->addItem(appText(QLatin1String(optionKey)), factionAlignmentStoredText(value));
        }
        _alignmentField->setCurrentIndex(1);
        connect(_alignmentField, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (index >= 0) _alignment = factionAlignmentFromStored(_alignmentField->itemData(index).toString());
        });
        column->addSpacing(6);
        column->addWidget(StoryGraphSheetSupport::fieldLabel(appText(QStringLiteral("factionCreateAlignmentLabel")), _alignmentField, this));
        column->addWidget(_alignmentField);
        _influenceLabel = new QLabel(this);
        _influenceLabel->setObjectName(QStringLiteral("faction-create-influence-label"));
        _influenceLabel->setTextFormat(Qt::PlainText);
        _influenceLabel->setFont(sharedTextFont(SharedTextRole::bodyMedium));
        _slider = new QSlider(Qt::Horizontal, this);
        _slider->setObjectName(QStringLiteral("faction-create-influence"));
        _slider->setRange(1, 100);
        _slider->setSingleStep(1);
        _slider->setValue(50);
        connect(_slider, &QSlider::valueChanged, this, [this](int value) {
            _influence = value;
            _redraw();
        });
        column->addSpacing(6);
        column->addWidget(_influenceLabel);
        column->addWidget(_slider);
    }
    column->addSpacing(14);
    _submit->setObjectName(QStringLiteral("faction-create-submit"));
    _submit->setText(_params.submitLabel.value_or(appText(QStringLiteral("commonCreateAction"))));
    _submit->setAccessibleName(_submit->text());
    _submit->setDefault(true);
    connect(_submit, &QPushButton::clicked, this, [this] {
        auto run = [](QPointer<FactionCreateSheet> self) -> QCoro::Task<> {
            if (self) co_await self->_save();
        };
        detachTask(run(this), factionCreateSource);
    });
    column->addWidget(_submit);
    column->addSpacing(8);
    _redraw();
}

void FactionCreateSheet::setInfluence(double influence) {
    _influence = influence;
    if (_slider) {
        const QSignalBlocker blocker(_slider);
        _slider->setValue(int(roundedInfluence(influence)));
    }
    _redraw();
}

void FactionCreateSheet::_redraw() {
    _submit->setEnabled(!_saving && !_params.readOnly);
    if (!_influenceLabel) return;
    const QString rounded = QString::number(std::lround(_influence));
    _influenceLabel->setText(appText(QStringLiteral("factionCreateInfluenceLabel"), {{QStringLiteral("count"), rounded}}));
    _slider->setAccessibleName(_influenceLabel->text());
    _slider->setToolTip(rounded);
    _slider->setAccessibleDescription(rounded);
}

QCoro::Task<bool> FactionCreateSheet::_save() {
    const QString name = TextRules::trim(_name->text());
    const QString description = TextRules::trim(_description->toPlainText());
    if (name.isEmpty() || _saving || _params.readOnly) co_return false;
    const qint64 influence = roundedInfluence(_influence);
    _saving = true;
    _redraw();
    const QPointer<FactionCreateSheet> self(this);
    const FactionCreateSheetParams params = _params;
    const QString alignment = factionAlignmentStoredText(_alignment);
    std::exception_ptr failure;
    try {
        if (params.onSubmit) {
            co_await params.onSubmit(name, description);
        } else if (params.type == FactionCreateType::region) {
            co_await params.repository->addFactionRegion(params.graphId, name, description, params.workId);
        } else {
            // A faction needs its region; without one the repository refuses.
            const QString region = params.regionNodeId.value_or(QString());
            co_await params.repository->addFactionFaction(alignment, params.graphId, influence, name, region,
                                                          description, params.workId);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return !failure;
    if (failure) {
        self->_saving = false;
        self->_redraw();
        StoryGraphSheetSupport::showSaveFailure(self, failure);
        co_return false;
    }
    if (params.onSaved) params.onSaved();
    if (!self) co_return true;
    StoryGraphSheetSupport::closeEnclosingSheet(self, true);
    if (self) {
        self->_saving = false;
        self->_redraw();
    }
    co_return true;
}

QCoro::Task<std::optional<bool>> showFactionCreateSheet(QWidget *context, FactionCreateSheetParams params) {
    AppSheetConfig config;
    config.title = FactionCreateSheet::titleFor(params);
    config.maxWidth = 560;
    config.contentKey = QStringLiteral("faction-create-sheet");
    AppSheet::Builder builder = [params](AppSheetFrame &) -> QWidget * { return new FactionCreateSheet(params); };
    QCoro::Task<std::optional<bool>> shown = StoryGraphSheetSupport::showSheet(context, std::move(config), std::move(builder));
    const std::optional<bool> result = co_await std::move(shown);
    co_return result;
}

} // namespace inkvale
