/*
 * Carries the graph sheets' common steps, from reading a stored payload and bounding text input to
 * opening a sheet and ending a save. A save ends in finishSave, which either reports the error
 * through showSaveFailure or pops the enclosing frame with true. showSheet turns a popped value
 * into the bool its caller awaits.
 */
#include "features/story/graph/story_graph_sheet_support.h"

#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTextCursor>

#include <algorithm>
#include <cmath>

namespace inkvale::StoryGraphSheetSupport {

namespace {

// Payloads of graph nodes are a few hundred bytes; a larger one is damaged or hostile.
constexpr qsizetype payloadLimit = 256 * 1024;

} // namespace

Json decodePayload(const QString &payloadJson) {
    // The size is checked before parsing, so oversized text costs no parse. Text of exactly 262144
    // UTF-16 units still goes through.
    if (payloadJson.size() > payloadLimit) return Json::object();
    std::optional<Json> parsed = json::tryParse(payloadJson);
    if (!parsed || !parsed->is_object()) return Json::object();
    return std::move(*parsed);
}

void limitPlainText(QPlainTextEdit *field, int limit) {
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [field, limit] {
        const QString text = field->toPlainText();
        if (text.size() <= limit) return;
        qsizetype cut = limit;
        // With a limit of 5 and an emoji filling units 5 and 6, index 4 holds its high surrogate,
        // so the cut moves to 4 and the whole emoji goes.
        if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
        // setPlainText emits textChanged again, which would re-enter this handler.
        const QSignalBlocker blocker(field);
        field->setPlainText(text.left(cut));
        field->moveCursor(QTextCursor::End);
    });
}

void closeEnclosingSheet(QWidget *content, const QVariant &result) {
    for (QWidget *widget = content ? content->parentWidget() : nullptr; widget; widget = widget->parentWidget()) {
        if (auto *frame = qobject_cast<AppSheetFrame *>(widget)) {
            frame->pop(result);
            return;
        }
    }
}

void showSaveFailure(QWidget *context, std::exception_ptr failure) {
    AppSnackBar::show(context, appText(QStringLiteral("bondMvp.saveFailed"),
                                       {{QStringLiteral("error"), describeException(failure)}}));
}

QCoro::Task<std::optional<bool>> showSheet(QWidget *context, AppSheetConfig config, AppSheet::Builder builder) {
    QCoro::Task<std::optional<QVariant>> shown = AppSheet::show(context, std::move(config), std::move(builder));
    const std::optional<QVariant> result = co_await std::move(shown);
    // A sheet popped with an invalid variant counts as dismissed, so it isn't mistaken for false.
    if (!result || !result->isValid()) co_return std::nullopt;
    co_return result->toBool();
}

QLabel *fieldLabel(const QString &text, QWidget *buddy, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return label;
}

bool finishSave(QWidget *sheet, std::exception_ptr failure, const std::function<void()> &settle,
                const std::function<void()> &keep, const std::function<void()> &onSaved) {
    // The callbacks may destroy the sheet, so it is checked again after them. If it is already
    // gone on entry, no callback runs and only the outcome is returned.
    const QPointer<QWidget> self(sheet);
    if (!self) return !failure;
    if (failure) {
        settle();
        showSaveFailure(self, failure);
        return false;
    }
    keep();
    if (onSaved) onSaved();
    if (!self) return true;
    closeEnclosingSheet(self, true);
    if (self) settle();
    return true;
}

QString worldEntryRefusalText(WorldEntryRefusal refusal) {
    switch (refusal) {
    case WorldEntryRefusal::blank: return appText(QStringLiteral("worldEntryFormBlank"));
    case WorldEntryRefusal::titleTooLong: return appText(QStringLiteral("worldEntryFormTitleTooLong"));
    case WorldEntryRefusal::contentTooLong: break;
    }
    return appText(QStringLiteral("worldEntryFormContentTooLong"));
}

qint64 truncatedNumber(const Json &value, qint64 low, qint64 high) {
    if (value.is_number_integer()) {
        // An unsigned value is capped by the upper bound before the cast, since one above the
        // qint64 range would turn negative. With a range of 0 to 100, 18446744073709551615 gives
        // 100.
        if (value.is_number_unsigned()) return std::clamp<qint64>(qint64(std::min<quint64>(value.get<quint64>(), quint64(high))), low, high);
        return std::clamp<qint64>(value.get<qint64>(), low, high);
    }
    const double number = value.get<double>();
    // NaN passes through clamp unchanged and has no integer value, so it counts as 0 first.
    // Fractions lose their decimals, so -2.7 becomes -2 if the range allows it.
    if (std::isnan(number)) return std::clamp<qint64>(0, low, high);
    return qint64(std::clamp(std::trunc(number), double(low), double(high)));
}

} // namespace inkvale::StoryGraphSheetSupport
