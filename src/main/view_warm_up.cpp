#include "main/view_warm_up.h"

#include "platform/html/html_layout.h"
#include "platform/html/tex_renderer.h"
#include "platform/screen_util.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <algorithm>
#include <functional>

namespace ViewWarmUp {

namespace {

// The cards of the practice answers and of the review book, and what every question card is
// made of. The first two are the HTML views that the warm-up also makes once.
const char *const cardTypes[] = {
    "components/video_components/SolutionHtmlWidget.qml",
    "components/video_components/OptionLayoutWidget.qml",
    "components/breakthrough_practice/ToAnswerRegardWidget.qml",
    "pages/ReviewQuestionCard.qml",
    "pages/ReviewAnswerCard.qml",
};

// Words that most questions and worked answers are written in, with Latin letters, digits and
// punctuation: the glyphs the views measure on the user-interface thread before any layout.
const char16_t sampleText[] =
    u"已知函数在中且求的值解由题意化简得所以答案为设若则下列说法正确错误是不一个两三点直线"
    u"平面圆方程根实数集合关于对称图象如所示次二范围最大小面积体积长度角形边周证明因为此可当时有和"
    u"分别ABCDabcdxyz0123456789，。、；：？！（）=+-";

struct Steps
{
    QPointer<QQmlEngine> engine;
    // Kept for the engine's life: a compiled type stays in its cache while a component holds it.
    QList<QPointer<QQmlComponent>> components;
    QList<std::function<void()>> todo; // one a turn, in order
    QList<QPointer<QObject>> views;    // made by the warm-up, deleted once the stem is laid out
    bool begun = false;
    bool finished = false;
};

Steps &steps()
{
    static Steps s;
    return s;
}

void runStep();
void finish();

// One step a turn of the event loop, so that no turn is held up for long.
void postStep()
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { runStep(); }, Qt::QueuedConnection);
}

void runStep()
{
    if (!steps().engine) { // ended meanwhile
        steps().todo.clear();
        finish();
        return;
    }
    if (steps().todo.isEmpty())
        return;
    const std::function<void()> step = steps().todo.takeFirst();
    step();
    if (!steps().todo.isEmpty())
        postStep();
}

// Fonts are loaded, and their glyphs measured, once per thread: the views measure on this one.
// The font first with one letter and one Han character (its fallback), then the rest of the
// text a few characters a turn.
void measureSteps(const QString &family, qreal pixelSize)
{
    QFont font(family);
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    const QString text = QString::fromUtf16(sampleText);
    steps().todo << [font] { QFontMetricsF(font).horizontalAdvance(QStringLiteral("x")); }
                 << [font] { QFontMetricsF(font).horizontalAdvance(QStringLiteral("中")); };
    constexpr int perTurn = 24;
    for (qsizetype at = 0; at < text.size(); at += perTurn)
        steps().todo << [font, part = text.mid(at, perTurn)] { QFontMetricsF(font).horizontalAdvance(part); };
}

QObject *make(const char *path, const QVariantMap &properties)
{
    for (const QPointer<QQmlComponent> &component : steps().components) {
        if (component && component->url().path().endsWith(QLatin1String(path)) && component->isReady())
            return component->createWithInitialProperties(properties, steps().engine->rootContext());
    }
    return nullptr;
}

void finish()
{
    for (const QPointer<QObject> &view : steps().views)
        delete view.data();
    steps().views.clear();
    steps().finished = true;
}

// A stem and its options made as the first cards would make them: the first instance of a
// type builds its property caches, a binding is compiled to machine code at its third run (the
// options' own bindings run once a view: three of them), and the first view starts the picture
// loader's network access and the layout threads. Dropped once the stem is laid out.
void viewSteps()
{
    const QStringList formulas = TexRenderer::warmUpFormulas();
    const qreal width = ScreenUtil::instance().w(1500);
    steps().todo << [=] {
        steps().views << make(
            cardTypes[0], {{QStringLiteral("width"), width},
                           {QStringLiteral("html"), QString::fromUtf16(sampleText) + QStringLiteral("<tex>") +
                                                        formulas.value(1) + QStringLiteral("</tex>")},
                           {QStringLiteral("color"), QColor(Qt::white)},
                           {QStringLiteral("fontFamily"), QStringLiteral("Italic")}});
    };
    for (int i = 0; i < 3; ++i) {
        steps().todo << [=] {
            steps().views << make(cardTypes[1], {{QStringLiteral("width"), width},
                                                 {QStringLiteral("options"),
                                                  QStringList{formulas.value(0), formulas.value(2),
                                                              formulas.value(3), formulas.value(4)}}});
        };
    }
    steps().todo << [] {
        QObject *stem = steps().views.value(0);
        auto *layout = stem ? stem->property("htmlLayout").value<HtmlLayout *>() : nullptr;
        if (!layout || layout->settled()) {
            finish();
            return;
        }
        QObject::connect(layout, &HtmlLayout::readyChanged, layout, [layout] {
            if (layout->settled())
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [] { finish(); }, Qt::QueuedConnection);
        });
    };
}

// The views are made once their types are compiled.
void beginWhenCompiled()
{
    if (steps().begun || !typesReady())
        return;
    steps().begun = true;
    const ScreenUtil &screen = ScreenUtil::instance();
    measureSteps(QStringLiteral("Italic"), screen.sp(22));         // the HTML views' text
    measureSteps(QStringLiteral("HarmonyOS Sans"), screen.sp(28)); // the options' measure
    viewSteps();
    postStep();
}

} // namespace

void start(QQmlEngine *engine)
{
    if (!steps().components.isEmpty())
        return;
    steps().engine = engine;
    TexRenderer::instance().warmUp();
    for (const char *path : cardTypes) {
        const QUrl url(QStringLiteral("qrc:/qt/qml/Kalvo/") + QLatin1String(path));
        auto *component = new QQmlComponent(engine, url, QQmlComponent::Asynchronous, engine);
        QObject::connect(component, &QQmlComponent::statusChanged, component,
                         [component](QQmlComponent::Status status) {
                             if (status == QQmlComponent::Error)
                                 qWarning().noquote()
                                     << "A question card's type did not compile:" << component->errorString();
                             beginWhenCompiled();
                         });
        steps().components.append(component);
    }
    beginWhenCompiled(); // types the engine had compiled already
}

bool typesReady()
{
    const QList<QPointer<QQmlComponent>> &list = steps().components;
    return !list.isEmpty() && std::all_of(list.cbegin(), list.cend(), [](const QPointer<QQmlComponent> &c) {
        return c && !c->isLoading();
    });
}

bool finished()
{
    return steps().finished;
}

} // namespace ViewWarmUp
