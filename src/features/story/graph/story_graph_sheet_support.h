#pragma once

#include "app/shell/app_sheet.h"
#include "features/story/domain/world_entry_validation.h"
#include "shared/data/json_support.h"

#include <QString>
#include <QVariant>

#include <exception>
#include <optional>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QWidget;

namespace inkvale {

// The helpers the faction and power sheets share.
namespace StoryGraphSheetSupport {

// A node's payload as an object: anything else, text too long or nested too deep, gives an
// empty object.
Json decodePayload(const QString &payloadJson);
// The field keeps at most `limit` UTF-16 units, never cutting a surrogate pair.
void limitPlainText(QPlainTextEdit *field, int limit);
// Closes the sheet the widget sits in with the result.
void closeEnclosingSheet(QWidget *content, const QVariant &result);
// Shows a graph sheet: true when it saved, false when it closed without, nothing when dismissed.
QCoro::Task<std::optional<bool>> showSheet(QWidget *context, AppSheetConfig config, AppSheet::Builder builder);
// A plain-text field label that names its field for screen readers.
QLabel *fieldLabel(const QString &text, QWidget *buddy, QWidget *parent);
// The shared save-failure message with the error's text.
void showSaveFailure(QWidget *context, std::exception_ptr failure);
// How a sheet's save ends: a failure shows and leaves the sheet open with its input; a success
// keeps what was saved, reports it and closes the sheet. `settle` ends the saving state. Returns
// whether it saved.
bool finishSave(QWidget *sheet, std::exception_ptr failure, const std::function<void()> &settle,
                const std::function<void()> &keep, const std::function<void()> &onSaved);
// Whole numbers from a JSON number, truncated toward zero and kept within the given range.
qint64 truncatedNumber(const Json &value, qint64 low, qint64 high);

// The refusal of a world entry as the sheets tell it, in the interface language.
QString worldEntryRefusalText(WorldEntryRefusal refusal);

} // namespace StoryGraphSheetSupport

} // namespace inkvale
