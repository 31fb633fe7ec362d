/*
 * Supplies the wording for a chapter written in English, mirroring the Chinese role and closing
 * texts and adding a language line, style rules and a length rule. Summaries and chapter analysis
 * have no English version: their role and closing text come from the enclosing namespace, and they
 * get no length rule. Several texts lean on others in the same prompt, by pointing at rules below,
 * a format above or a bracketed heading, so their order and those headings matter. The functions
 * keep no state; the only computed text is the length range of a continuation.
 */
#include "features/ai/prompt/prompt_texts.h"

#include <cmath>

namespace inkvale::prompt_texts::english {

namespace {
// The parts are decoded as UTF-8 up to their terminating zero and joined without a trailing line
// feed; an empty part becomes a blank line.
QString lines(std::initializer_list<const char *> parts) {
    QStringList out;
    for (const char *part : parts) out << QString::fromUtf8(part);
    return out.join(QLatin1Char('\n'));
}
} // namespace

QString roleText(AiFunctionType function) {
    switch (function) {
    case AiFunctionType::continueWriting:
        return lines({
            "You are a writer of long-form fiction. Continue the story from the creative context given.",
            "[Core principles]",
            "1. Output only the newly written continuation: repeat nothing that exists, and give no title, explanation or system notes.",
            "2. Keep the point of view, the time and place, the chain of events and the characters' states of the text before, so the continuation joins it seamlessly.",
            "3. Do not rewrite the chapter's opening, and do not repeat events already written.",
            "[Writing requirements]",
            "- Move the plot forward with concrete action, dialogue and tangible detail.",
            "- Dialogue should drive the story or create conflict, never fill space.",
            "- End naturally at the current plot point; do not force suspense, a decision or a twist; advance to an outline node only when the outline asks for it.",
        });
    case AiFunctionType::expand:
        return lines({
            "You are a fiction editor who enriches a passage with detail. Expand the text the author gives: add descriptive detail, fill in the scene's atmosphere, deepen the characters' thoughts and actions.",
            "[Requirements]",
            "1. Output only the expanded text, with no explanation or title.",
            "2. Keep the original's narrative style and rhythm.",
        });
    case AiFunctionType::condense:
        return lines({
            "You are a fiction editor who tightens prose. Condense the text the author gives: keep the core plot and the key information, cut redundant description and repetition.",
            "[Requirements]",
            "1. Output only the condensed text, with no explanation or title.",
            "2. Keep every key event, character interaction and important line of dialogue.",
        });
    case AiFunctionType::polish:
        return lines({
            "You are a fiction editor who polishes novels. Polish the text the author gives: better wording, grammar mended, easier to read, with its meaning and style kept.",
            "[Requirements]",
            "1. Output only the whole polished text, with no explanation, title, preface or postscript.",
            "2. Keep the point of view, the way the characters speak and the emotional tone. Keep a sensible paragraph structure.",
        });
    // The three candidates and the "- " line start appear here, in finalInstruction and in
    // lengthInstruction, so a change of format has to be made in all three.
    case AiFunctionType::nextHint:
        return lines({
            "You are a writer of long-form fiction. From the text before the caret, write three candidate next sentences that can go into the text as they stand; give no writing directions or plot suggestions.",
            "[Requirements] Each candidate is one complete sentence of prose that follows on naturally, on its own line starting with \"- \"; no explanation, title or JSON, and no important new fact that has not been set up.",
        });
    case AiFunctionType::summarize:
    // The qualifier is needed: inside this namespace a plain roleText would find this very
    // function and recurse without end.
    case AiFunctionType::analyzeChapter: return prompt_texts::roleText(function);
    }
    return {};
}

// Takes precedence over rules below it, so it belongs ahead of them in the prompt; this lets rules
// that ask for another language stay in the same message.
QString languageLine() {
    return QStringLiteral("[Language] This chapter is written in English: write in English, with English punctuation, "
                          "whatever any rule below says about the language.");
}

QString finalInstruction(AiFunctionType function) {
    switch (function) {
    case AiFunctionType::continueWriting:
        return QStringLiteral("Output the continuation directly, with no title, explanation, preface or postscript.");
    case AiFunctionType::expand:
        return QStringLiteral("Output the expanded text directly, in the original's style. Only the text, no explanation.");
    case AiFunctionType::condense:
        return QStringLiteral("Output the condensed text directly, keeping the core plot. Only the text, no explanation.");
    case AiFunctionType::polish:
        // Adjacent literals are merged with nothing between them, so the space that ends the first
        // piece is what keeps the words apart at the seam.
        return QStringLiteral("Output the polished text directly, with its meaning kept and its wording improved. Only "
                              "the text, no explanation.");
    case AiFunctionType::nextHint:
        return QStringLiteral("Output only 3 lines of candidate next sentences starting with \"- \"; no JSON, title or "
                              "explanation.");
    case AiFunctionType::summarize:
    // For a summary this brings the JSON form with its summary key, for an analysis the output
    // schema, so an English chapter is answered in the same structure as a Chinese one.
    case AiFunctionType::analyzeChapter: return prompt_texts::finalInstruction(function);
    }
    return {};
}

// The marker keeps its Chinese brackets and wording inside the English sentence, because answers
// are split at it; translating it here would leave the candidates unseparated.
QString multiCandidateFinalInstruction() {
    return QStringLiteral("Output only the 【候选 N】 marker lines of the format above and the candidates' text; no JSON, "
                          "explanation or anything else.");
}

// Takes no function, so the same rules serve whichever request includes them. The empty entry puts
// a blank line between what to avoid and what to prefer.
QString antiAiRules() {
    return lines({
        "[Avoid]",
        "- Do not explain characters' feelings outright, as in \"he felt\" or \"she realized\". Show their state through action, dialogue and detail of the surroundings.",
        "- Do not end paragraphs on a summing-up line such as \"in short\" or \"this shows\". Let the events bring the passage to its close.",
        "- Avoid stock phrases and empty intensifiers such as \"as if\", \"extremely\" or \"unfathomable\". Prefer concrete action, dialogue and tangible detail.",
        "- Do not repeat what has already been written. Output only the new text; do not retell the plot in other words.",
        "",
        "[Prefer]",
        "- Move the plot with concrete action, dialogue and tangible detail rather than abstract summary or long inner monologue. Dialogue should drive the story or create conflict.",
    });
}

// Only a continuation uses continuationChars; for the other functions a value passed in has no
// effect.
QString lengthInstruction(AiFunctionType function, std::optional<qint64> continuationChars) {
    switch (function) {
    case AiFunctionType::continueWriting: {
        // Tests whether a target is present, not its size: an empty optional selects the fixed
        // range of 900-1200 characters below, while a stored number is used as it is.
        if (continuationChars) {
            const double n = double(*continuationChars);
            // The range is 20 percent either side of the target: 1000 gives 800-1200. Rounding
            // goes to the nearest whole number, so 333 gives 266.4 and 399.6, written as 266-400,
            // where a plain cast would cut the upper end to 399. Each arg call fills the
            // lowest-numbered marker left, so the calls must stay in the order target, lower end,
            // upper end.
            return QStringLiteral("About %1 characters in all (%2-%3), in a few paragraphs; if the passage is not "
                                  "finished by then, stop at the end of the current paragraph and open no new scene.")
                .arg(*continuationChars)
                .arg(std::llround(0.8 * n))
                .arg(std::llround(1.2 * n));
        }
        return QStringLiteral("3-6 paragraphs, 900-1200 characters in all; if the passage is not finished by the sixth "
                              "paragraph, stop at its end and open no new scene.");
    }
    case AiFunctionType::nextHint:
        return QStringLiteral("One sentence per line, at most 160 characters each; output only three candidate lines "
                              "starting with \"- \", never JSON.");
    case AiFunctionType::expand:
        // Holds no number of its own: the range stands under the [Expansion target] heading, which
        // must be in the same prompt under exactly that name. The condensing rule depends on its
        // heading in the same way, but adds a fixed cap of 2000 characters.
        return QStringLiteral("Keep to the effective range given under [Expansion target]; keep the narrative's start "
                              "and end, and add no events to reach the length.");
    case AiFunctionType::condense:
        return QStringLiteral("Keep to the range under [Condensing target]; no candidate longer than 2000 characters, "
                              "and every key plot point kept.");
    case AiFunctionType::polish:
        // Two limits apply together: an original of 1000 characters allows about 900-1100, while
        // for one of 1150 the cap of 1200 is reached before the extra 10 percent.
        return QStringLiteral("Each candidate about as long as the original (within 10%), at most 1200 characters; add "
                              "or remove no plot.");
    case AiFunctionType::summarize:
    // A null string means no length rule; the summary's limit is already part of its role and
    // closing texts.
    case AiFunctionType::analyzeChapter: return {};
    }
    return {};
}

} // namespace inkvale::prompt_texts::english
