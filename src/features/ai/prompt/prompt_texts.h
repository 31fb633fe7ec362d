#pragma once

#include "features/ai/domain/ai_function_type.h"

#include <QString>
#include <QStringList>

namespace inkvale {

// The fixed Chinese texts of the composed prompts.
namespace prompt_texts {

// The role paragraph that opens the system message, lines joined by line feeds.
QString roleText(AiFunctionType function);
// The evidence and world-ownership rules of chapter analysis, one per line.
const QStringList &analysisEvidenceLines();
// The closing instruction of a function that asks for a single candidate.
QString finalInstruction(AiFunctionType function);
// The closing instruction of a writing function that asks for several candidates.
QString multiCandidateFinalInstruction();

} // namespace prompt_texts
} // namespace inkvale
