#include "main/view_warm_up.h"

#include "platform/html/tex_renderer.h"

#include <QDebug>
#include <QList>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <algorithm>

namespace ViewWarmUp {

namespace {

// The cards of the practice answers and of the review book, and what every question card is
// made of.
const char *const cardTypes[] = {
    "components/video_components/SolutionHtmlWidget.qml",
    "components/video_components/OptionLayoutWidget.qml",
    "components/breakthrough_practice/ToAnswerRegardWidget.qml",
    "pages/ReviewQuestionCard.qml",
    "pages/ReviewAnswerCard.qml",
};

// Kept for the engine's life: a compiled type stays in its cache while a component holds it.
QList<QPointer<QQmlComponent>> &components()
{
    static QList<QPointer<QQmlComponent>> list;
    return list;
}

} // namespace

void start(QQmlEngine *engine)
{
    if (!components().isEmpty())
        return;
    TexRenderer::instance().warmUp();
    for (const char *path : cardTypes) {
        const QUrl url(QStringLiteral("qrc:/qt/qml/Kalvo/") + QLatin1String(path));
        auto *component = new QQmlComponent(engine, url, QQmlComponent::Asynchronous, engine);
        QObject::connect(component, &QQmlComponent::statusChanged, component,
                         [component](QQmlComponent::Status status) {
                             if (status == QQmlComponent::Error)
                                 qWarning().noquote()
                                     << "A question card's type did not compile:" << component->errorString();
                         });
        components().append(component);
    }
}

bool typesReady()
{
    const QList<QPointer<QQmlComponent>> &list = components();
    return !list.isEmpty() && std::all_of(list.cbegin(), list.cend(), [](const QPointer<QQmlComponent> &c) {
        return c && !c->isLoading();
    });
}

} // namespace ViewWarmUp
