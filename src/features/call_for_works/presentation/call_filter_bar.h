#pragma once

#include "features/call_for_works/domain/call_dictionary.h"
#include "features/call_for_works/domain/call_filter.h"

#include <QList>
#include <QWidget>

#include <functional>

class QPushButton;
class QVBoxLayout;

namespace inkvale {

// The call list's filter: a toggle opening the dictionary's sections of chips (genres many,
// the kinds and word-count buckets one each). Chips edit a pending filter; only apply and
// reset hand a filter to the page. Nothing and no space while the dictionary is empty. Chips
// are named "call-filter-<section>-<index>".
class CallFilterBar : public QWidget {
    Q_OBJECT
public:
    CallFilterBar(CallDictionary dictionary, CallFilter applied, std::function<void(CallFilter)> onApply,
                  QWidget *parent = nullptr);

    void setDictionary(CallDictionary dictionary);
    // A filter the page now applies replaces the pending edits.
    void setAppliedFilter(CallFilter filter);
    const CallFilter &pending() const { return _pending; }
    bool isExpanded() const;

    void apply();
    void reset();

private:
    void _rebuild();
    void _sync();
    QPushButton *_chip(const QString &section, int index, const QString &label, QWidget *parent);

    CallDictionary _dictionary;
    CallFilter _pending;
    std::function<void(CallFilter)> _onApply;
    QPushButton *_toggle = nullptr;
    QWidget *_panel = nullptr;
    QVBoxLayout *_sections = nullptr;
    QPushButton *_reset = nullptr;
    QPushButton *_apply = nullptr;
};

} // namespace inkvale
