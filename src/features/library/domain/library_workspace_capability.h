#pragma once

#include <QString>

#include <optional>

namespace inkvale {

// Whether works can be kept as chapter files on this system. Decided once at start; the
// library's routes follow it for the whole run.
struct LibraryWorkspaceCapability {
    bool available = true;
    // Only "chapter_document_store_unavailable".
    std::optional<QString> reason;

    static LibraryWorkspaceCapability supported() { return {true, std::nullopt}; }
    static LibraryWorkspaceCapability unsupported() {
        return {false, QStringLiteral("chapter_document_store_unavailable")};
    }

    bool operator==(const LibraryWorkspaceCapability &) const = default;
};

} // namespace inkvale
