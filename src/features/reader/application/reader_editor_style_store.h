#pragma once

#include "features/reader/domain/reader_style_state.h"
#include "shared/data/json_support.h"

#include <QMetaObject>
#include <QString>

#include <memory>
#include <optional>

namespace inkvale {

class AppPreferences;
class ReaderStyleController;

// The chapter editor's own copy of the reader style record, one entry of the preferences
// store shared by every chapter and work. Reads are synchronous so that the page holds the
// stored look before the editor is shown and before saves are subscribed.
class ReaderEditorStyleStore {
public:
    static constexpr QLatin1StringView storageKey{"plumet.reader_editor.style.v1"};
    // Where a stored text the load could not use is kept before the first save replaces it.
    static constexpr QLatin1StringView rejectedKey{"plumet.reader_editor.style.v1.rejected"};

    // Without preferences the application's shared store is used, looked up at each call.
    explicit ReaderEditorStyleStore(std::shared_ptr<AppPreferences> preferences = nullptr);

    // What the page holds before, and when nothing is stored instead of, a stored record:
    // the app's theme and background, the system font preset with the reading font.
    static ReaderStyleState startStyle();

    // The stored record, or none when nothing usable is stored. A text that had to be
    // dropped is remembered (with the key that failed) for the next save.
    std::optional<ReaderStyleState> loadStyle();
    // Writes all 31 fields under the key, replacing what was there. A failed write is logged;
    // the record in memory is the caller's and stays as it is.
    void saveStyle(const ReaderStyleState &style);

    // The page's start: the controller takes the stored record (written back at once in
    // normalised form) or the start style; from then on every change is saved. The loaded
    // record's custom font is asked of the runtime font loader. Returns the save
    // subscription.
    QMetaObject::Connection bindController(ReaderStyleController &controller);

    // The key whose value made the last load drop the stored text; empty when none did.
    const QString &lastRejectedKey() const { return _rejectedKey; }

    // Decoding of one stored text: none when it is not usable; `failingKey` tells why.
    static std::optional<ReaderStyleState> styleFromText(const QString &text, QString *failingKey = nullptr);
    static Json styleToJson(const ReaderStyleState &style);

private:
    std::shared_ptr<AppPreferences> _preferencesStore() const;

    std::shared_ptr<AppPreferences> _preferences;
    std::optional<QString> _rejectedText;
    QString _rejectedKey;
};

} // namespace inkvale
