/*
 * Connects the course list's QML to its ListProvider: taps come in as method calls, are checked
 * against the provider's JSON, and end in a provider call, a pushed route or a toast. News comes
 * back through the provider's changed signal, on which providerNotified() refreshes both models
 * before it emits contentChanged. Running print requests are kept here by lesson id and read by
 * the lesson model through isPrinting(), so a change of that set has to be followed by a refresh
 * of the model.
 */
#include "pages/list_page_state.h"

#include "base/provider_create.h"
#include "base/storage_service.h"
#include "components/toast.h"
#include "pages/lesson_card.h"
#include "pages/print_outcome.h"
#include "providers/login_provider.h"
#include "routes/navigator.h"

#include <QDebug>
#include <QEasingCurve>
#include <QPointF>

// ---------------------------------------------------------------------------------------------
// ListPageState

const QList<ListPageState::FilterRow> &ListPageState::filterRows()
{
    // The key is both the member name in the provider's data and the name given to filterId() and
    // updateFilter(). The order here is the order of the rows in the panel.
    static const QList<FilterRow> rows{
        {"versions", "版本"}, {"grades", "年级"}, {"terms", "学期"}, {"types", "班型"}};
    return rows;
}

// Both models get this page to read from. Preparation mode stays off if the storage is not
// initialised or holds no value for it.
ListPageState::ListPageState(QObject *parent)
    : QObject(parent), _lessons(new LessonListModel(this)), _filters(new ListFilterModel(this))
{
    // Read once per page: a change of the setting shows on the next course list.
    if (StorageService::isInitialized())
        _isPreparation = StorageService::sp().getBool(QStringLiteral("isPreparation")).value_or(false);
}

void ListPageState::resetCountdown()
{
    ProviderCreate::get<LoginProvider>()->resetCountdown();
    Q_EMIT activityCounted();
}

void ListPageState::setProvider(ListProvider *provider)
{
    if (_provider == provider)
        return;
    // Cuts every connection from the old provider to this page, so its later changes no longer
    // refresh the models.
    if (_provider)
        disconnect(_provider, nullptr, this, nullptr);
    _provider = provider;
    if (_provider)
        connect(_provider, &Provider::changed, this, &ListPageState::providerNotified);
    // The new provider may already hold data, so the models are refreshed now instead of at its
    // next change.
    providerNotified();
    Q_EMIT providerChanged();
}

void ListPageState::setSectionId(qint64 id)
{
    // An equal value returns early, here and in the setters below: configChanged is shared by
    // several properties, and each emission makes all their bindings run again.
    if (_sectionId == id)
        return;
    _sectionId = id;
    Q_EMIT configChanged();
}

void ListPageState::setIsShowInfo(bool show)
{
    if (_isShowInfo == show)
        return;
    _isShowInfo = show;
    Q_EMIT configChanged();
}

void ListPageState::setSubject(const QString &subject)
{
    if (_subject == subject)
        return;
    _subject = subject;
    Q_EMIT configChanged();
}

void ListPageState::setRouteId(qint64 id)
{
    if (_routeId == id)
        return;
    _routeId = id;
    Q_EMIT configChanged();
}

void ListPageState::providerNotified()
{
    _lessons->refresh();
    _filters->refresh();
    Q_EMIT contentChanged();
}

QString ListPageState::title() const
{
    return _provider ? json::textOrNumber(json::member(_provider->data(), "textbook")).value_or(QString())
                     : QString();
}

QString ListPageState::cardPicture() const
{
    // Without a provider the subject is 0, which names lesson-item-0.png.
    const qint64 subject = _provider ? _provider->subjectId() : 0;
    return QStringLiteral("qrc:/assets/images/lesson/lesson-item-%1.png").arg(subject);
}

qreal ListPageState::easeOut(qreal t)
{
    // Built on the first call and reused by the later ones.
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    // Progress outside 0..1 is clamped: 1.2 is taken as 1.
    return curve.valueForProgress(qBound(0.0, t, 1.0));
}

// Returns a null value when there is no provider or the row is out of range. Callers test for
// null, and a non-null result also tells them that _provider is set, which is why they use it
// afterwards without a check of their own.
Json ListPageState::lesson(int row) const
{
    if (!_provider)
        return Json();
    const Json lessons = _provider->lessons();
    if (row < 0 || size_t(row) >= lessons.size())
        return Json();
    return lessons[size_t(row)];
}

void ListPageState::leave()
{
    Navigator &navigator = Navigator::instance();
    // The page removes its own route by id; pop() is for a page whose id was not set, or whose
    // route the navigator no longer contains.
    if (_routeId != 0 && navigator.contains(quint64(_routeId)))
        navigator.removeRoute(quint64(_routeId));
    else
        navigator.pop();
}

void ListPageState::back()
{
    leave();
}

void ListPageState::closePage()
{
    leave();
}

void ListPageState::retry()
{
    if (_provider)
        _provider->fetchData();
}

void ListPageState::toggleFilter()
{
    _isFilterOpen = !_isFilterOpen;
    Q_EMIT filterOpenChanged();
}

void ListPageState::chipTapped(const QString &rowKey, int option)
{
    if (!_provider)
        return;
    const Json options = json::member(_provider->data(), json::str(rowKey).c_str());
    // The option is a position in the list as QML last saw it, so it is checked against the list
    // of the present data.
    if (!options.is_array() || option < 0 || size_t(option) >= options.size())
        return;
    const Json &chosen = options[size_t(option)];
    // A choice whose cnt is 0 is closed: for the key "grades" the toast reads 该年级暂未开放, and the
    // filter stays as it was.
    if (json::isNumber(json::member(chosen, "cnt"), 0)) {
        for (const auto &row : filterRows()) {
            if (rowKey == QLatin1String(row.key))
                Toast::show(this,
                            QStringLiteral("该") + QString::fromUtf8(row.label) + QStringLiteral("暂未开放"));
        }
        return;
    }
    const auto id = json::integer(json::member(chosen, "id"));
    if (!id) {
        qWarning().noquote() << "Filter choice not taken: its id"
                             << json::qs(json::dump(json::member(chosen, "id"))) << "is not a whole number";
        return;
    }
    // The choice is handed over first, so that the fetch starts with the new one in place.
    _provider->updateFilter(rowKey, *id);
    _provider->fetchData();
}

std::optional<Json> ListPageState::textbookArguments(const QString &what) const
{
    // {"textbookId", "subject", "lessonId"} of the list's data, in the types the routes check.
    const Json data = _provider ? _provider->data() : Json();
    const auto textbookId = json::integer(json::member(data, "textbook_id"));
    const auto subject = json::textOrNumber(json::member(data, "subject"));
    const Json lessonValue = json::member(data, "id");
    const auto lessonId = json::integer(lessonValue);
    // The id may be absent, and lessonId is then passed on as null, but an id that is present and
    // not a whole number is refused.
    if (!textbookId || !subject || (!lessonValue.is_null() && !lessonId)) {
        qWarning().noquote() << what + QStringLiteral(" not opened: the list names textbook_id")
                             << json::qs(json::dump(json::member(data, "textbook_id"))) << "subject"
                             << json::qs(json::dump(json::member(data, "subject"))) << "id"
                             << json::qs(json::dump(lessonValue))
                             << "(wanted a whole number, a text and a whole number or none)";
        return std::nullopt;
    }
    Json args = Json::object();
    args["textbookId"] = *textbookId;
    args["subject"] = json::str(*subject);
    args["lessonId"] = lessonId ? Json(*lessonId) : Json();
    return args;
}

void ListPageState::reviewBookTapped()
{
    if (_isPreparation) {
        Toast::show(this, QStringLiteral("备课模式下，暂不支持【错题本】"));
        return;
    }
    resetCountdown();
    const std::optional<Json> args = textbookArguments(QStringLiteral("Review book"));
    if (args)
        Navigator::instance().pushNamed(QStringLiteral("review"), *args, this);
}

void ListPageState::practiceTapped()
{
    if (_isPreparation) {
        Toast::show(this, QStringLiteral("备课模式下，暂不支持【强化练习】"));
        return;
    }
    Json lessonsStatus = Json::array();
    bool anyOpen = false;
    for (const Json &lesson : _provider ? _provider->lessons() : Json::array()) {
        Json state = Json::object();
        state["id"] = json::member(lesson, "id");
        state["status"] = json::member(lesson, "status");
        // Only a status of 0 counts as closed, so one lesson with another status is enough to open
        // practice. An empty list leaves this false.
        anyOpen = anyOpen || !json::isNumber(state["status"], 0);
        lessonsStatus.push_back(std::move(state));
    }
    // Reset before the check below, so the tap counts as activity even when nothing is open.
    resetCountdown();
    if (!anyOpen) {
        Toast::show(this, QStringLiteral("暂未开放"));
        return;
    }
    std::optional<Json> args = textbookArguments(QStringLiteral("Practice"));
    if (!args)
        return;
    (*args)["lessonsStatus"] = std::move(lessonsStatus);
    // The callback may run after the provider is destroyed; the QPointer is then null and no fetch
    // is made. It also keeps to this provider if the page is given another one meanwhile.
    QPointer<ListProvider> provider = _provider;
    Navigator::instance().pushNamed(QStringLiteral("breakthrough"), *args, this,
                                    [provider](const QVariant &) {
                                        if (provider)
                                            provider->fetchData();
                                    });
}

void ListPageState::cardTapped(int row)
{
    const Json item = lesson(row);
    if (item.is_null())
        return;
    resetCountdown();
    // While the print panel of this card is open, a tap on the card only resets the countdown.
    if (row < _provider->printStates().size() && !_provider->printStates().at(row).printHide)
        return;
    if (json::isNumber(json::member(item, "status"), 1)) {
        const auto lessonId = json::integer(json::member(item, "id"));
        // A name given as a number is accepted too and becomes text.
        const auto name = json::textOrNumber(json::member(item, "name"));
        if (!lessonId || !name) {
            qWarning().noquote() << "Lesson not opened: its id"
                                 << json::qs(json::dump(json::member(item, "id"))) << "and name"
                                 << json::qs(json::dump(json::member(item, "name")))
                                 << "are not a whole number and a text";
            return;
        }
        Json args = Json::object();
        args["lessonId"] = *lessonId;
        args["lesson_name"] = json::str(*name);
        // Taken from the page's own subject property, unlike textbookArguments(), which reads it
        // from the list's data.
        args["subject"] = json::str(_subject);
        QPointer<ListProvider> provider = _provider;
        Navigator::instance().pushNamed(QStringLiteral("lessonPageNew"), args, this,
                                        [provider](const QVariant &) {
                                            if (provider)
                                                provider->fetchData();
                                        });
        return;
    }
    // Reached by lessons whose status is not 1: their tip is shown, and without one the tap has no
    // visible effect.
    const auto tip = json::textOrNumber(json::member(item, "tip"));
    if (tip && !tip->isEmpty())
        Toast::show(this, *tip);
}

void ListPageState::printButtonTapped(int row)
{
    const Json item = lesson(row);
    // Without isShowInfo the press is ignored silently, before any toast.
    if (item.is_null() || !_isShowInfo)
        return;
    if (_isPreparation) {
        Toast::show(this, QStringLiteral("备课模式下，暂不支持【打印】"));
        return;
    }
    if (json::isNumber(json::member(item, "status"), 1)) {
        // Flips the panel between hidden and shown. A row that has no print state is left alone.
        if (row < _provider->printStates().size())
            _provider->setPrintHide(row, !_provider->printStates().at(row).printHide);
        return;
    }
    Toast::show(this, QStringLiteral("暂未开放"));
}

void ListPageState::choiceTapped(int row, const QString &material)
{
    // This method does not go through lesson(), so it checks the provider and both ends of the
    // range itself.
    if (!_provider || row < 0 || row >= _provider->printStates().size())
        return;
    _provider->toggleSelected(row, material);
}

void ListPageState::closePrintPanel(int row)
{
    // Sets the flag instead of flipping it, so a repeated call leaves the panel closed.
    if (_provider)
        _provider->setPrintHide(row, true);
}

void ListPageState::printTapped(int row)
{
    const Json item = lesson(row);
    if (item.is_null() || row >= _provider->printStates().size())
        return;
    const auto lessonId = json::integer(json::member(item, "id"));
    // One request per lesson at a time: a second press waits for the first answer.
    if (lessonId && _printing.contains(*lessonId))
        return;
    const QStringList selected = _provider->printStates().at(row).selected;
    if (selected.isEmpty()) {
        Toast::show(this, QStringLiteral("请选择打印内容。"));
        return;
    }
    if (!lessonId) {
        qWarning().noquote() << "Print request not sent: the lesson id"
                             << json::qs(json::dump(json::member(item, "id"))) << "is not a whole number";
        Toast::show(this, QString::fromUtf8(PrintOutcome::failedText));
        return;
    }
    const qint64 id = *lessonId;
    // Entered before the request is made, so that even an answer given at once finds the id to
    // remove. The refresh then turns on the printing role of the lesson's row.
    _printing.insert(id);
    _lessons->refresh();
    _provider->printData(id, selected, this, [this, id](const Json &result) {
        _printing.remove(id);
        Toast::show(this, PrintOutcome::message(result));
        // When the request is not accepted, the panel is left open with its choices, ready for
        // another press.
        if (PrintOutcome::accepted(result)) {
            // The panel of that lesson closes, wherever it stands after a reload.
            const Json lessons = _provider ? _provider->lessons() : Json::array();
            for (size_t i = 0; i < lessons.size(); ++i) {
                // There is no break, so every row with this id has its panel closed. An entry
                // without a whole-number id matches nothing.
                if (json::integer(json::member(lessons[i], "id")) == id)
                    _provider->setPrintHide(int(i), true);
            }
        }
        // _printing belongs to the page and not to the provider, so its change is brought to the
        // model here; otherwise the row of a refused request could go on showing as printing.
        _lessons->refresh();
    });
}

#include "moc_list_page_state.cpp"
