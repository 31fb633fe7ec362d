#pragma once

#include "features/ai/domain/ai_function_type.h"
#include "features/ai/domain/ai_panel_input.h"
#include "features/ai/domain/context_block.h"
#include "features/ai/domain/continue_prompt_config.h"

#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// One context source of a request, and why it is in or out.
struct AiContextManifestEntry {
    // The source's key ("workInfo", "selectedText", "nearbyText" ...): screens name it by it.
    QString key;
    QString label;
    bool included = false;
    // Localized when the manifest was built.
    QString reason;
    // 0 when excluded.
    qint64 tokens = 0;
    qint64 loaded = 0;
    // At most 120 UTF-16 units plus "..."; empty when excluded.
    QString preview;
    // Narrowed, or set to be narrowed, to the chapter's characters.
    bool smartFiltered = false;

    bool operator==(const AiContextManifestEntry &) const = default;
};

// The account shown before a request starts of which context it carries. It only reports;
// it never changes what is sent.
struct AiContextManifest {
    // Always the twenty-one entries of the build, in build order.
    QList<AiContextManifestEntry> entries;

    QList<AiContextManifestEntry> includedEntries() const;
    QList<AiContextManifestEntry> excludedEntries() const;
    qint64 includedTokenEstimate() const;

    bool operator==(const AiContextManifest &) const = default;
};

class AiContextManifestBuilder {
public:
    // `blocks` as they will be sent (after the budget); the reasons are looked up in the
    // current language. `localContext` is the text around the caret or selection that the
    // prompt carries beside the blocks.
    static AiContextManifest build(const QList<ContextBlock> &blocks, const ContinuePromptConfig &config,
                                   const std::optional<QString> &selectedText, AiFunctionType function,
                                   const QString &userInput,
                                   const std::optional<AiSelectionLocalContext> &localContext = std::nullopt);
};

} // namespace inkvale
