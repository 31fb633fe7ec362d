#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/forum/domain/forum_models.h"

#include <QList>
#include <QSet>
#include <QWidget>

#include <memory>

class QStackedWidget;

namespace inkvale {

class ForumRepository;
class SharedFeatureScaffold;

// Every article of an academy's forums, hidden ones included, with a decision for those waiting
// for review: approve, hide or reject. A decision replaces its card in place.
class ForumModerationPage : public QWidget {
    Q_OBJECT
public:
    ForumModerationPage(QString communityId, std::shared_ptr<ForumRepository> repository, QWidget *parent = nullptr);

    UiTask<> load();
    // "approved", "hidden", anything else rejects.
    UiTask<> decide(QString articleId, QString decision);

    bool isLoading() const { return _loading; }
    bool hasFailed() const { return _failed; }
    // What the page says when its load failed: a refusal of the right, or the retry text.
    QString failureText() const;
    const QList<ForumArticleItem> &articles() const { return _articles; }

signals:
    void loadFinished();
    void decisionFinished();

private:
    void _render();
    QWidget *_card(const ForumArticleItem &article, bool pending);

    QString _communityId;
    std::shared_ptr<ForumRepository> _repository;
    AppGeneration _loads;
    QList<ForumArticleItem> _articles;
    // Articles whose decision is under way: their buttons wait, a second click sends nothing.
    QSet<QString> _deciding;
    bool _loading = true;
    bool _failed = false;
    bool _forbidden = false;

    QStackedWidget *_stack = nullptr;
    SharedFeatureScaffold *_scaffold = nullptr;
};

} // namespace inkvale
