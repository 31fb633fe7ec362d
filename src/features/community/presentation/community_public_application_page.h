#pragma once

#include "app/platform/ui_task.h"
#include "shared/data/json_support.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace inkvale {

class CommunityRepository;
class SharedFeatureScaffold;

// The text form of a requirement's value: a string as it is, nothing for null or absence,
// anything else as compact JSON.
QString communityPublicValueText(const Json &value);
// The fixed label of the four known requirement keys in the screen's language, else the
// text form of the requirement's own "label".
QString communityPublicConditionLabel(const Json &condition);
// Only JSON true counts.
bool communityPublicFlag(const Json &answer, const char *key);

// Where the owner takes a private academy public once the server confirms every requirement,
// chooses how people join it, and takes it out of discovery again.
class CommunityPublicApplicationPage : public QWidget {
    Q_OBJECT
public:
    CommunityPublicApplicationPage(QString communityId, std::shared_ptr<CommunityRepository> repository, QWidget *parent = nullptr);

    UiTask<> _refresh();
    UiTask<> _changePublic(bool value);
    UiTask<> _changeJoinType(QString value);

    bool isLoading() const { return _loading; }
    bool isBusy() const { return _busy; }
    const std::optional<Json> &answer() const { return _answer; }
    const QString &selectedJoinType() const { return _joinType; }
    const std::optional<QString> &errorText() const { return _errorText; }

signals:
    void loadFinished();
    void writeFinished();

private:
    void _render();

    QString _communityId;
    std::shared_ptr<CommunityRepository> _repository;
    std::optional<Json> _answer;
    bool _loading = true;
    bool _busy = false;
    quint64 _loadGeneration = 0;
    std::optional<QString> _errorText;
    QString _joinType = QStringLiteral("open");
    SharedFeatureScaffold *_scaffold = nullptr;
};

} // namespace inkvale
