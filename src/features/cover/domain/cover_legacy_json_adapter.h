#pragma once

#include "features/cover/domain/cover_design_document.h"

#include <QString>

namespace inkvale {

// The way in and out of cover design text. Design text comes from cover files, restored
// backups and imports, so it is read through a size cap and the JSON nesting limit.
class CoverLegacyJsonAdapter {
public:
    static constexpr qsizetype maxDesignBytes = 8 * 1024 * 1024;

    // Fails with AppException "cover_design_too_large" above maxDesignBytes of UTF-8, and
    // "json_invalid" for text that is not JSON or nests too deep; any JSON value reads.
    static CoverDesignDraft fromJsonString(const QString &text);
    // The same size check for design text held as bytes (UTF-16 units count as bytes here,
    // each being at least one), made before the text is decoded or parsed.
    static void checkDesignSize(qsizetype size);
    static CoverDesignDraft fromJsonMap(const Json &map);
    // Compact, or indented by two spaces.
    static QString toJsonString(const CoverDesignDraft &draft, bool pretty = false);
    // A deep copy that also normalises: defaults filled in, wrong-typed members dropped.
    static CoverDesignDraft clone(const CoverDesignDraft &draft);
};

} // namespace inkvale
