#pragma once

#include "features/ai/domain/ai_function_type.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// The fixed texts of the composed prompts: Chinese, and English for chapters written in it.
namespace prompt_texts {

// The role paragraph that opens the system message, lines joined by line feeds.
QString roleText(AiFunctionType function);
// The evidence and world-ownership rules of chapter analysis, one per line.
const QStringList &analysisEvidenceLines();
// The line of an analysis prompt (kept in Chinese) that names the language of a chapter
// written in English, so what the analysis writes into the story is in that language.
QString analysisEnglishLanguageLine();
// The closing instruction of a function that asks for a single candidate.
QString finalInstruction(AiFunctionType function);
// The closing instruction of a writing function that asks for several candidates.
QString multiCandidateFinalInstruction();

// The same texts for a chapter written in English, and the pieces of the prompt that name its
// language or its length (prompt_texts_english.cpp). The candidate markers "【候选 N】" stay as
// they are: the panel splits every answer at them.
namespace english {
QString roleText(AiFunctionType function);
// The line that names the chapter's language.
QString languageLine();
QString finalInstruction(AiFunctionType function);
QString multiCandidateFinalInstruction();
QString antiAiRules();
// The length rule of a writing function: one target, the request's own when it sets one.
QString lengthInstruction(AiFunctionType function, std::optional<qint64> continuationChars);
} // namespace english

} // namespace prompt_texts
} // namespace inkvale
