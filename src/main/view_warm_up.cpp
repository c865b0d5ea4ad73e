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
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <functional>
#include <memory>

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
    // Holds the views the warm-up makes, wholly left of the window: the window draws them, so its
    // render thread loads the fonts and builds the shaders the first cards draw with, but they
    // are never seen.
    QPointer<QQuickItem> stage;
    // Kept for the engine's life: a compiled type stays in its cache while a component holds it.
    QList<QPointer<QQmlComponent>> components;
    QList<std::function<void()>> todo; // one a turn, in order
    QList<QPointer<QObject>> views;    // made by the warm-up, deleted once the stem is laid out
    bool begun = false;
    bool finishing = false; // the views wait for their last frames
    bool finished = false;
};

Steps &steps()
{
    static Steps s;
    return s;
}

// The width the warm-up's views are made at, that of a question page's cards.
qreal viewWidth()
{
    return ScreenUtil::instance().w(1500);
}

void runStep();
void finish();
void drop();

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
        drop();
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
        if (component && component->url().path().endsWith(QLatin1String(path)) && component->isReady()) {
            QObject *view = component->createWithInitialProperties(properties, steps().engine->rootContext());
            if (auto *item = qobject_cast<QQuickItem *>(view); item && steps().stage)
                item->setParentItem(steps().stage);
            return view;
        }
    }
    return nullptr;
}

// The views go once the window has drawn them laid out: after two frames, as the first may
// have been taken from the scene before they were.
void finish()
{
    if (steps().finishing || steps().finished) // a layout can tell of its end more than once
        return;
    steps().finishing = true;
    QQuickItem *stage = steps().stage;
    QQuickWindow *window = stage ? stage->window() : nullptr;
    if (!window || !window->isExposed()) {
        drop();
        return;
    }
    auto frames = std::make_shared<int>(0);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, stage,
        [window, frames] {
            if (++*frames < 2)
                window->update();
            else if (*frames == 2) // the stage may see one more before it goes
                drop();
        },
        Qt::QueuedConnection);
    window->update();
}

void drop()
{
    for (const QPointer<QObject> &view : steps().views)
        delete view.data();
    steps().views.clear();
    if (QQuickItem *stage = steps().stage)
        stage->deleteLater(); // this may be running in a call the stage received
    steps().finished = true;
}

// A stem and its options made as the first cards would make them: the first instance of a
// type builds its property caches, a binding is compiled to machine code at its third run (the
// options' own bindings run once a view: three of them), and the first view starts the picture
// loader's network access and the layout threads. Dropped once the stem is laid out.
void viewSteps()
{
    const QStringList formulas = TexRenderer::warmUpFormulas();
    const qreal width = viewWidth();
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
    // A whole card of the review book over them: the frame, the labels and the fonts they are
    // drawn in, for the window to draw.
    steps().todo << [=] {
        steps().views << make(
            cardTypes[3],
            {{QStringLiteral("width"), width},
             {QStringLiteral("day"), QStringLiteral("2026-03-04")},
             {QStringLiteral("source"), QString::fromUtf16(sampleText).left(12)},
             {QStringLiteral("knowledge"), QString::fromUtf16(sampleText).mid(12, 8)},
             {QStringLiteral("stem"), QStringLiteral("<tex>") + formulas.value(5) + QStringLiteral("</tex>")},
             {QStringLiteral("options"), QStringList{formulas.value(6)}},
             {QStringLiteral("stars"), 3}});
    };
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

void start(QQmlEngine *engine, QQuickWindow *window)
{
    if (!steps().components.isEmpty())
        return;
    steps().engine = engine;
    if (window) {
        auto *stage = new QQuickItem(window->contentItem());
        stage->setObjectName(QStringLiteral("viewWarmUpStage"));
        stage->setEnabled(false);
        stage->setX(-2 * viewWidth() - 100); // its views' width away from the window's left edge, and more
        steps().stage = stage;
    }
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
