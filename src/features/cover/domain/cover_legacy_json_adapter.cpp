#include "features/cover/domain/cover_legacy_json_adapter.h"

#include "shared/domain/app_exception.h"

namespace inkvale {

void CoverLegacyJsonAdapter::checkDesignSize(qsizetype size) {
    if (size > maxDesignBytes) {
        throw AppException(QStringLiteral("cover_design_too_large"), QStringLiteral("Cover design text is too large."));
    }
}

CoverDesignDraft CoverLegacyJsonAdapter::fromJsonString(const QString &text) {
    // Every UTF-16 unit is at least one UTF-8 byte: a text past the cap in units is refused
    // before it is encoded at all.
    checkDesignSize(text.size());
    const QByteArray bytes = text.toUtf8();
    checkDesignSize(bytes.size());
    return CoverDesignDraft::fromJson(json::parseBytes(bytes));
}

CoverDesignDraft CoverLegacyJsonAdapter::fromJsonMap(const Json &map) { return CoverDesignDraft::fromJson(map); }

QString CoverLegacyJsonAdapter::toJsonString(const CoverDesignDraft &draft, bool pretty) {
    const Json value = draft.toJson();
    return pretty ? json::dumpPretty(value, 2) : json::dump(value);
}

CoverDesignDraft CoverLegacyJsonAdapter::clone(const CoverDesignDraft &draft) { return fromJsonMap(draft.toJson()); }

} // namespace inkvale
