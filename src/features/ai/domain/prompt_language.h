#pragma once

#include <QStringView>

namespace inkvale {

// The language a writing prompt asks the model to write in: the chapter's own. The built-in
// prompts are Chinese; a chapter written mostly in another script gets them in English.
enum class PromptLanguage { chinese, english };

// At least this share of a text's word units in CJK script makes it Chinese.
inline constexpr double promptChineseShareThreshold = 0.5;

// The language of a chapter (or of a selection and the text around it), by its word units:
// one per CJK character (ideographs, kana, hangul), one per word of any other letters.
// Chinese when at least half of the units are CJK, and also when the text has no letters at
// all (nothing tells otherwise, and the built-in prompts are Chinese); English otherwise.
PromptLanguage promptLanguageOf(QStringView text);

} // namespace inkvale
