#include "features/ai/presentation/rhythm_chapter_generation_flow.h"

#include "app/theme_service.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/data/summary_ai_relay.h"
#include "features/ai/presentation/ai_generation_flow_support.h"
#include "features/ai/presentation/ai_run_notice_text.h"
#include "features/story/application/rhythm_chapter_generation_service.h"
#include "features/story/data/story_repository.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <variant>

namespace inkvale {

namespace {

constexpr qsizetype chapterTitleLimit = 80;
constexpr qsizetype chapterSummaryLimit = 600;
constexpr qsizetype contextChapters = 4;

QString slotLine(const RhythmChapterSlot &slot) {
    return slot.status == RhythmChapterSlotStatus::missing
               ? aiFlowText(QStringLiteral("第%1章 · 新建章节"), QStringLiteral("Chapter %1 · New chapter")).arg(slot.number)
               : aiFlowText(QStringLiteral("第%1章 · 补齐概要"), QStringLiteral("Chapter %1 · Fill summary")).arg(slot.number);
}

// ---- Count sheet

class ChapterConfigContent : public QWidget {
public:
    ChapterConfigContent(AppSheetFrame &frame, const RhythmTreeOutlineNode &beat, const RhythmChapterSlotPlan &plan)
        : _frame(&frame), _generatable(plan.generatableSlots()) {
        _count = std::min(3, plan.maxGenerateCount());
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        QLabel *title = aiFlowLabel(beat.title, body, QStringLiteral("rhythm-chapter-beat-title"));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        column->addWidget(title);
        QLabel *summary = aiFlowLabel(beat.summary, body, QStringLiteral("rhythm-chapter-beat-summary"));
        summary->setMaximumHeight(summary->fontMetrics().lineSpacing() * 4 + 4);
        column->addWidget(summary);
        const QString label = aiFlowLocalizedChapterLine(plan.rangeLabel.value_or(QString()));
        const QStringList chipTexts = {
            aiFlowText(QStringLiteral("范围 %1"), QStringLiteral("Range %1")).arg(label),
            aiFlowText(QStringLiteral("已有 %1 章"), QStringLiteral("%1 complete")).arg(plan.withSummaryCount),
            aiFlowText(QStringLiteral("待补概要 %1 章"), QStringLiteral("%1 need summaries")).arg(plan.emptySummaryCount),
            aiFlowText(QStringLiteral("可补建 %1 章"), QStringLiteral("%1 appendable")).arg(plan.appendableCount)};
        auto *facts = new QHBoxLayout;
        for (qsizetype i = 0; i < chipTexts.size(); ++i) {
            facts->addWidget(aiFlowLabel(chipTexts.at(i), body, QStringLiteral("rhythm-chapter-fact-%1").arg(i)));
        }
        facts->addStretch(1);
        column->addLayout(facts);
        column->addWidget(aiFlowLabel(aiFlowText(QStringLiteral("生成数量"), QStringLiteral("Count")), body));
        auto *chips = new QHBoxLayout;
        auto *group = new QButtonGroup(body);
        for (int count = 1; count <= plan.maxGenerateCount(); ++count) {
            QPushButton *chip = aiFlowPushButton(QString::number(count), QStringLiteral("rhythm-chapter-count-%1").arg(count),
                                           QStringLiteral("outlined"), body);
            chip->setCheckable(true);
            chip->setChecked(count == _count);
            group->addButton(chip, count);
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        column->addLayout(chips);
        connect(group, &QButtonGroup::idClicked, this, [this](int count) {
            _count = count;
            _showBatch();
        });
        column->addWidget(aiFlowLabel(aiFlowText(QStringLiteral("本次会处理"), QStringLiteral("This batch")), body));
        _batch = aiFlowLabel(QString(), body, QStringLiteral("rhythm-chapter-batch"));
        column->addWidget(_batch);
        column->addWidget(aiFlowLabel(aiFlowText(QStringLiteral("预计 1 次模型调用；只生成章节标题与概要，不写正文。"),
                                                 QStringLiteral("Estimated 1 model call; only chapter titles and summaries are generated, not prose.")),
                                      body));
        column->addStretch(1);
        outer->addWidget(aiFlowScrolled(body), 1);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        QPushButton *cancel = aiFlowPushButton(aiFlowText(QStringLiteral("取消"), QStringLiteral("Cancel")),
                                         QStringLiteral("rhythm-chapter-cancel"), QStringLiteral("text"), this);
        QPushButton *generate = aiFlowPushButton(aiFlowText(QStringLiteral("生成"), QStringLiteral("Generate")),
                                           QStringLiteral("rhythm-chapter-generate"), QStringLiteral("filled"), this);
        row->addWidget(cancel);
        row->addWidget(generate);
        outer->addLayout(row);
        connect(cancel, &QPushButton::clicked, this, [this] {
            if (_frame) _frame->reject();
        });
        connect(generate, &QPushButton::clicked, this, [this] {
            if (_frame) _frame->pop(_count);
        });
        _showBatch();
    }

    QList<RhythmChapterSlot> batch(int count) const { return _generatable.mid(0, count); }

private:
    void _showBatch() {
        QStringList lines;
        for (const RhythmChapterSlot &slot : batch(_count)) lines << slotLine(slot);
        _batch->setText(lines.join(QLatin1Char('\n')));
    }

    QPointer<AppSheetFrame> _frame;
    QList<RhythmChapterSlot> _generatable;
    int _count = 1;
    QLabel *_batch = nullptr;
};

// ---- Review sheet

class ChapterReviewContent : public QWidget {
public:
    ChapterReviewContent(AppSheetFrame &frame, QList<RhythmChapterGenerationCandidate> candidates,
                         QList<qint64> targetNumbers, QList<RhythmChapterSlot> slotList)
        : _frame(&frame), _candidates(std::move(candidates)), _targets(std::move(targetNumbers)),
          _slotList(std::move(slotList)) {
        const AiFlowReviewSheet sheet = aiFlowReviewSheet(this, frame, QStringLiteral("rhythm-chapter"));
        for (qsizetype i = 0; i < _candidates.size(); ++i) {
            const RhythmChapterSlot &slot = _slotList.at(i);
            const bool missing = slot.status == RhythmChapterSlotStatus::missing;
            AiFlowReviewRowSpec spec;
            spec.prefix = QStringLiteral("rhythm-chapter");
            spec.index = i;
            spec.selectText = aiFlowText(QStringLiteral("第%1章"), QStringLiteral("Chapter %1")).arg(slot.number);
            spec.badge = missing ? aiFlowText(QStringLiteral("新建"), QStringLiteral("New"))
                                 : aiFlowText(QStringLiteral("补概要"), QStringLiteral("Fill summary"));
            spec.titleLabel = aiFlowText(QStringLiteral("章节标题"), QStringLiteral("Chapter title"));
            spec.title = _candidates.at(i).title;
            spec.titleEditable = missing;
            if (!missing) spec.titleNote = aiFlowText(QStringLiteral("已有章节保留原标题"), QStringLiteral("Existing title is kept"));
            spec.summaryLabel = aiFlowText(QStringLiteral("章节概要"), QStringLiteral("Chapter summary"));
            spec.summary = _candidates.at(i).summary;
            spec.summaryLines = 6;
            _rows << aiFlowReviewRow(sheet, spec);
        }
        _error = sheet.error;
        connect(sheet.apply, &QPushButton::clicked, this, [this] { _apply(); });
    }

    std::shared_ptr<QList<RhythmChapterGenerationSelection>> chosen = std::make_shared<QList<RhythmChapterGenerationSelection>>();

private:
    // The selections, or the Chinese text of the first rule a selected row breaks.
    std::variant<QList<RhythmChapterGenerationSelection>, QString> _selectedSelections() const {
        QList<RhythmChapterGenerationSelection> out;
        QSet<QString> titles;
        for (qsizetype i = 0; i < _candidates.size(); ++i) {
            if (!_rows.at(i).selected->isChecked()) continue;
            const RhythmChapterSlot &slot = _slotList.at(i);
            const RhythmChapterGenerationCandidate &candidate = _candidates.at(i);
            if (candidate.number != _targets.at(i) || candidate.number != slot.number) {
                return aiFlowText(QStringLiteral("章节号与槽位不一致"), QStringLiteral("Chapter number does not match its slot"));
            }
            const QString title = slot.chapter ? TextRules::trim(slot.chapter->title) : TextRules::trim(_rows.at(i).title->toPlainText());
            const QString summary = TextRules::trim(_rows.at(i).summary->toPlainText());
            if (title.isEmpty() || summary.isEmpty()) {
                return aiFlowText(QStringLiteral("标题和概要不能为空"), QStringLiteral("Title and summary are required"));
            }
            if (title.size() > chapterTitleLimit || summary.size() > chapterSummaryLimit) {
                return aiFlowText(QStringLiteral("标题最多 80 字，概要最多 600 字"),
                                  QStringLiteral("Titles up to 80 characters, summaries up to 600"));
            }
            if (titles.contains(title)) {
                return aiFlowText(QStringLiteral("章节标题不能重复"), QStringLiteral("Chapter titles must differ"));
            }
            titles.insert(title);
            out << RhythmChapterGenerationSelection{slot, RhythmChapterGenerationCandidate{slot.number, title, summary}};
        }
        bool gap = false;
        for (qsizetype i = 0; i < _slotList.size(); ++i) {
            if (_slotList.at(i).status != RhythmChapterSlotStatus::missing) continue;
            if (!_rows.at(i).selected->isChecked()) gap = true;
            else if (gap) {
                return aiFlowText(QStringLiteral("缺失章节需要按顺序生成"),
                                  QStringLiteral("Missing chapters must be generated in order"));
            }
        }
        return out;
    }

    void _apply() {
        const auto checked = _selectedSelections();
        if (const QString *problem = std::get_if<QString>(&checked)) {
            _showError(*problem);
            return;
        }
        const auto &selections = std::get<QList<RhythmChapterGenerationSelection>>(checked);
        if (selections.isEmpty()) {
            _showError(aiFlowText(QStringLiteral("至少选择一章"), QStringLiteral("Select at least one chapter")));
            return;
        }
        *chosen = selections;
        if (_frame) _frame->pop(true);
    }

    void _showError(const QString &text) {
        _error->setText(text);
        _error->show();
    }

    QPointer<AppSheetFrame> _frame;
    QList<RhythmChapterGenerationCandidate> _candidates;
    QList<qint64> _targets;
    QList<RhythmChapterSlot> _slotList;
    QList<AiFlowReviewRow> _rows;
    QLabel *_error = nullptr;
};

QCoro::Task<> showCloseDialog(QWidget *context, QString title, QString key, std::function<QWidget *()> body) {
    AiFlowDialog dialog;
    dialog.title = std::move(title);
    dialog.contentKey = key;
    dialog.body = std::move(body);
    dialog.buttons = {AiFlowButton{aiFlowText(QStringLiteral("关闭"), QStringLiteral("Close")), true,
                                   key + QStringLiteral("-close"), true}};
    co_await showAiFlowDialog(context, dialog);
}

QCoro::Task<> showChapterErrorDialog(QWidget *context, std::exception_ptr error) {
    const QString text = aiRunNoticeText(describeAnalysisError(error));
    auto body = [text] { return aiFlowLabel(text, nullptr, QStringLiteral("rhythm-chapter-error-text")); };
    const QString title = aiFlowText(QStringLiteral("生成失败"), QStringLiteral("Generation failed"));
    const QString key = QStringLiteral("rhythm-chapter-error");
    co_await showCloseDialog(context, title, key, body);
}

QCoro::Task<> showBlockedDialog(QWidget *context, RhythmChapterSlotPlan plan) {
    const QString message = _blockMessage(plan);
    const QString counts = aiFlowText(QStringLiteral("范围 %1：已有 %2 章，待补概要 %3 章，缺失 %4 章。"),
                                      QStringLiteral("Range %1: %2 complete, %3 need summaries, %4 missing."))
                               .arg(aiFlowLocalizedChapterLine(plan.rangeLabel.value_or(QString())))
                               .arg(plan.withSummaryCount)
                               .arg(plan.emptySummaryCount)
                               .arg(plan.missingCount);
    auto body = [message, counts] {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(aiFlowLabel(message, box, QStringLiteral("rhythm-chapter-blocked-message")));
        column->addWidget(aiFlowLabel(counts, box, QStringLiteral("rhythm-chapter-blocked-counts")));
        return box;
    };
    const QString title = aiFlowText(QStringLiteral("暂不能生成章节"), QStringLiteral("Chapter generation unavailable"));
    const QString key = QStringLiteral("rhythm-chapter-blocked");
    co_await showCloseDialog(context, title, key, body);
}

QCoro::Task<bool> showChapterFinalConfirm(QWidget *context, QList<RhythmChapterGenerationSelection> selections) {
    AiFlowDialog dialog;
    dialog.title = aiFlowText(QStringLiteral("确认写入 %1 章"), QStringLiteral("Write %1 chapters?")).arg(selections.size());
    dialog.contentKey = QStringLiteral("rhythm-chapter-final-confirm");
    dialog.body = [selections] {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(aiFlowLabel(aiFlowText(QStringLiteral("只写入章节标题与概要，不生成正文；已有章节保留原标题。"),
                                                 QStringLiteral("Only titles and summaries are written, not prose. Existing titles are kept.")),
                                      box));
        for (const RhythmChapterGenerationSelection &selection : selections) {
            const QString line = aiFlowChapterLabel(selection.slot.number) + QStringLiteral(" · ") + selection.candidate.title;
            column->addWidget(aiFlowLabel(line, box));
        }
        return box;
    };
    dialog.buttons = {AiFlowButton{aiFlowText(QStringLiteral("取消"), QStringLiteral("Cancel")), false,
                                   QStringLiteral("rhythm-chapter-final-cancel")},
                      AiFlowButton{aiFlowText(QStringLiteral("写入"), QStringLiteral("Write")), true,
                                   QStringLiteral("rhythm-chapter-final-write"), true}};
    const std::optional<QVariant> answer = co_await showAiFlowDialog(context, dialog);
    co_return answer && answer->toBool();
}

bool isChapterFormatError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppException &app) {
        return app.code() == QLatin1String("format_error");
    } catch (...) {
    }
    return false;
}

QCoro::Task<std::optional<QList<RhythmChapterGenerationCandidate>>>
generateChapterCandidates(QPointer<QWidget> context, AiFlowSettings settings, AiAccessTokenReader tokenReader,
                   AiBillingCallback billing, RhythmTreeOutlineNode beat, QString adjacent,
                   QList<RhythmChapterGenerationTarget> targets) {
    auto ai = std::make_shared<BackendAiService>(settings.baseUrl, tokenReader, billing);
    std::optional<AiFlowProgressDialog> dialog;
    std::optional<QList<RhythmChapterGenerationCandidate>> candidates;
    std::exception_ptr failure;
    try {
        const SummaryAiPrompt prompt = buildRhythmChapterGenerationPrompt(adjacent, beat.summary, beat.title, targets);
        if (context) {
            auto *spinner = new QProgressBar;
            spinner->setRange(0, 0);
            spinner->setTextVisible(false);
            spinner->setAccessibleName(aiFlowText(QStringLiteral("正在生成章节规划"), QStringLiteral("Generating chapter plans")));
            dialog.emplace(context, aiFlowText(QStringLiteral("正在生成章节规划"), QStringLiteral("Generating chapter plans")),
                           QStringLiteral("rhythm-chapter-progress"), spinner);
        }
        SummaryAiRelay relay(*ai);
        const QString answer = co_await relay.generate(prompt);
        candidates = parseRhythmChapterGenerationCandidates(answer, targets);
    } catch (...) {
        failure = std::current_exception();
    }
    if (dialog) co_await dialog->close();
    ai->dispose();
    if (!context) co_return std::nullopt;
    if (failure) {
        if (isChapterFormatError(failure)) {
            aiFlowShowMessage(context, aiFlowText(QStringLiteral("AI 返回格式不符合要求，请重试"), QStringLiteral("AI returned an invalid format. Try again.")));
        } else {
            co_await showChapterErrorDialog(context, failure);
        }
        co_return std::nullopt;
    }
    co_return candidates;
}

QCoro::Task<bool> writeChapters(QPointer<QWidget> context, std::shared_ptr<StoryRepository> repository, QString workId,
                                RhythmTreeOutlineNode beat, RhythmTreeOutlineNode parent, RhythmChapterSlotPlan plan,
                                QList<RhythmChapterGenerationSelection> selections, StoryBlock block) {
    RhythmChapterGenerationService service(repository);
    std::optional<RhythmChapterGenerationResult> result;
    QString failureText;
    try {
        result = co_await service.apply(beat, plan, parent, selections, block, workId);
    } catch (const RhythmChapterGenerationException &refusal) {
        failureText = aiRunNoticeText(refusal.message());
    } catch (...) {
        failureText = aiFlowText(QStringLiteral("章节写入失败"), QStringLiteral("Chapter write failed")) + QStringLiteral("：") +
                      aiRunNoticeText(describeException(std::current_exception()));
    }
    if (!result) {
        aiFlowShowMessage(context, failureText);
        co_return false;
    }
    aiFlowShowMessage(context, aiFlowText(QStringLiteral("已生成 %1 章、补齐 %2 章概要"), QStringLiteral("Created %1 chapters and filled %2 summaries"))
                                   .arg(result->createdCount)
                                   .arg(result->filledCount));
    co_return result->createdCount + result->filledCount > 0;
}

QCoro::Task<bool> runChapterFlow(QPointer<QWidget> context, AiAccessTokenReader tokenReader, AiBillingCallback billing,
                          std::shared_ptr<StoryRepository> repository, QString workId, RhythmTreeOutlineNode beat,
                          RhythmTreeOutlineNode parent) {
    const auto message = [&context](const QString &zh, const QString &en) { aiFlowShowMessage(context, aiFlowText(zh, en)); };
    if (beat.level != RhythmTreeOutlineLevel::beat) {
        message(QStringLiteral("只有小节奏可以生成章节"), QStringLiteral("Only minor rhythms can generate chapters"));
        co_return false;
    }
    if (beat.isPlaceholder()) {
        message(QStringLiteral("当前节点不可生成章节"), QStringLiteral("This node cannot generate chapters"));
        co_return false;
    }
    if (TextRules::isBlank(beat.summary)) {
        message(QStringLiteral("请先填写本节点概要"), QStringLiteral("Add this node summary first"));
        co_return false;
    }
    if (!beat.blockId) {
        message(QStringLiteral("当前小节奏缺少章节来源"), QStringLiteral("This rhythm has no chapter source"));
        co_return false;
    }
    const auto config = std::make_shared<AiPromptConfigStore>(repository->sharedDatabase());
    const AiFlowPreambleTexts preambleTexts = aiRhythmFlowPreambleTexts();
    const std::optional<AiFlowSettings> settings = co_await aiFlowPreamble(context, config, tokenReader, preambleTexts);
    if (!settings) co_return false;

    std::optional<StoryBlock> block;
    QList<StoryChapter> chapters;
    QString readFailure;
    try {
        block = co_await repository->getBlock(*beat.blockId);
        if (block) chapters = co_await repository->listChapters(workId);
    } catch (...) {
        readFailure = aiRunNoticeText(describeException(std::current_exception()));
    }
    if (!context) co_return false;
    if (!readFailure.isEmpty()) {
        aiFlowShowMessage(context, aiFlowText(QStringLiteral("加载章节失败"), QStringLiteral("Failed to load chapters")) +
                                       QStringLiteral("：") + readFailure);
        co_return false;
    }
    if (!block) {
        message(QStringLiteral("当前小节奏缺少章节来源"), QStringLiteral("This rhythm has no chapter source"));
        co_return false;
    }
    const RhythmChapterSlotPlan plan = _buildPlan(beat, chapters, parent);
    if (!plan.canGenerate()) {
        co_await showBlockedDialog(context, plan);
        co_return false;
    }
    const std::optional<QList<RhythmChapterSlot>> chosen = co_await _showRhythmChapterConfigSheet(context, beat, plan);
    if (!chosen || chosen->isEmpty() || !context) co_return false;
    QList<RhythmChapterGenerationTarget> targets;
    QList<qint64> numbers;
    for (const RhythmChapterSlot &slot : *chosen) {
        std::optional<QString> existing;
        if (slot.chapter) existing = slot.chapter->title;
        targets << RhythmChapterGenerationTarget{slot.number, existing};
        numbers << slot.number;
    }
    const QString adjacent = _buildAdjacentContext(beat, chapters, parent);
    const std::optional<QList<RhythmChapterGenerationCandidate>> candidates =
        co_await generateChapterCandidates(context, *settings, tokenReader, billing, beat, adjacent, targets);
    if (!candidates || !context) co_return false;
    const std::optional<QList<RhythmChapterGenerationSelection>> selections =
        co_await _showRhythmChapterReviewSheet(context, *candidates, numbers, *chosen);
    if (!selections || selections->isEmpty() || !context) co_return false;
    const bool confirmed = co_await showChapterFinalConfirm(context, *selections);
    if (!confirmed || !context) co_return false;
    const bool written = co_await writeChapters(context, repository, workId, beat, parent, plan, *selections, *block);
    co_return written;
}

} // namespace

RhythmChapterSlotPlan _buildPlan(const RhythmTreeOutlineNode &beat, const QList<StoryChapter> &chapters,
                                 const RhythmTreeOutlineNode &parent) {
    QList<RhythmChapterSnapshot> snapshots;
    for (const StoryChapter &chapter : chapters) snapshots << RhythmChapterGenerationService::_toSnapshot(chapter);
    return buildRhythmChapterSlotPlan(snapshots, beat.startChapter, beat.endChapter,
                                      RhythmChapterRange{parent.startChapter, parent.endChapter},
                                      RhythmChapterGenerationService::_siblingRanges(beat, parent));
}

QString _buildAdjacentContext(const RhythmTreeOutlineNode &beat, const QList<StoryChapter> &chapters,
                              const RhythmTreeOutlineNode &parent) {
    QList<StoryChapter> ordered = chapters;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const StoryChapter &a, const StoryChapter &b) { return a.sortOrder < b.sortOrder; });
    QStringList lines;
    for (const StoryChapter &chapter : ordered) {
        const qint64 number = chapter.sortOrder + 1;
        if (number < parent.startChapter || number > parent.endChapter || TextRules::isBlank(chapter.summary)) continue;
        lines << QStringLiteral("第%1章 %2：%3").arg(number).arg(chapter.title, chapter.summary);
        if (lines.size() == contextChapters) break;
    }
    if (lines.isEmpty()) return QStringLiteral("本小节奏《%1》：%2").arg(beat.title, beat.summary);
    return lines.join(QLatin1Char('\n'));
}

QString _blockMessage(const RhythmChapterSlotPlan &plan) {
    switch (plan.block) {
    case RhythmChapterSlotBlock::invalidRange:
        return aiFlowText(QStringLiteral("当前小节奏的章节范围无效，请先调整范围。"), QStringLiteral("This rhythm has an invalid chapter range."));
    case RhythmChapterSlotBlock::outsideParent:
        return aiFlowText(QStringLiteral("小节奏范围超出父级大节奏范围，请先调整范围。"),
                          QStringLiteral("This rhythm range is outside its parent stage range."));
    case RhythmChapterSlotBlock::overlapsSibling:
        return aiFlowText(QStringLiteral("小节奏范围与同级节奏重叠，请先调整范围。"), QStringLiteral("This rhythm range overlaps a sibling rhythm."));
    case RhythmChapterSlotBlock::middleGap:
        return aiFlowText(QStringLiteral("范围内已有章节之间有空缺，不能自动中间插入。请先补齐前序章节或调整范围。"),
                          QStringLiteral("Existing chapters have a gap inside this range. Fill earlier chapters first or adjust the range."));
    case RhythmChapterSlotBlock::gapBeforeAppendPoint:
        return aiFlowText(QStringLiteral("小节奏范围之前仍有章节未补齐，不能直接从本范围尾部补建。请先补齐前序章节。"),
                          QStringLiteral("Chapters before this rhythm range are still missing. Fill them before appending from this range."));
    case RhythmChapterSlotBlock::allComplete:
        return aiFlowText(QStringLiteral("小节奏范围内的章节都已具备概要。"), QStringLiteral("All chapters in this rhythm range already have summaries."));
    case RhythmChapterSlotBlock::noTargets:
    case RhythmChapterSlotBlock::none:
        break;
    }
    return aiFlowText(QStringLiteral("当前没有可生成的章节槽位。"), QStringLiteral("There are no chapter slots to generate right now."));
}

QCoro::Task<std::optional<QList<RhythmChapterSlot>>> _showRhythmChapterConfigSheet(QWidget *context,
                                                                                   RhythmTreeOutlineNode beat,
                                                                                   RhythmChapterSlotPlan plan) {
    AppSheetConfig config = aiFlowSheetConfig(context, aiFlowText(QStringLiteral("生成章节规划"), QStringLiteral("Generate chapter plans")),
                                              QStringLiteral("rhythm-chapter-config"));
    auto builder = [beat, plan](AppSheetFrame &frame) -> QWidget * { return new ChapterConfigContent(frame, beat, plan); };
    const std::optional<QVariant> answer = co_await AppSheet::show(context, config, std::move(builder));
    if (!answer) co_return std::nullopt;
    co_return plan.generatableSlots().mid(0, answer->toInt());
}

QCoro::Task<std::optional<QList<RhythmChapterGenerationSelection>>>
_showRhythmChapterReviewSheet(QWidget *context, QList<RhythmChapterGenerationCandidate> candidates,
                              QList<qint64> targetNumbers, QList<RhythmChapterSlot> slotList) {
    AppSheetConfig config = aiFlowSheetConfig(
        context, aiFlowText(QStringLiteral("审核 %1 章规划"), QStringLiteral("Review %1 chapter plans")).arg(candidates.size()),
        QStringLiteral("rhythm-chapter-review"));
    auto chosen = std::make_shared<QList<RhythmChapterGenerationSelection>>();
    auto builder = [candidates, targetNumbers, slotList, chosen](AppSheetFrame &frame) -> QWidget * {
        auto *content = new ChapterReviewContent(frame, candidates, targetNumbers, slotList);
        content->chosen = chosen;
        return content;
    };
    const std::optional<QVariant> answer = co_await AppSheet::show(context, config, std::move(builder));
    if (!answer) co_return std::nullopt;
    co_return *chosen;
}

QCoro::Task<bool> showRhythmChapterGenerationFlow(QWidget *contextWidget, AiAccessTokenReader tokenReader,
                                                  AiBillingCallback onBillingSettled,
                                                  std::shared_ptr<StoryRepository> repository, QString workId,
                                                  RhythmTreeOutlineNode beat, RhythmTreeOutlineNode parent) {
    const QPointer<QWidget> context(contextWidget);
    if (!context || !repository) co_return false;
    bool written = false;
    std::exception_ptr failure;
    try {
        written = co_await runChapterFlow(context, tokenReader, onBillingSettled, repository, workId, beat, parent);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && context) co_await showChapterErrorDialog(context, failure);
    co_return written;
}

} // namespace inkvale
