#pragma once

#include <QString>

namespace inkvale {

// A recorder of daily statistics; `id` names its kind ("reading", "writing").
class StatProvider {
public:
    virtual ~StatProvider() = default;
    virtual QString id() const = 0;
};

} // namespace inkvale
