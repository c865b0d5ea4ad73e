#pragma once

#include "base/provider.h"
#include "utils/json.h"

#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <optional>

// The course list's holder: the lessons of one textbook as "lessonList" returns them, the
// four filter ids that choose the textbook, and one print state per lesson. One per page.
class ListProvider : public Provider, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool error READ error NOTIFY changed)
    Q_PROPERTY(QVariantMap data READ dataMap NOTIFY changed)
    // Ids reach QML as numbers: a double holds every whole number up to 2^53 exactly, where
    // Qt's own conversion of a QML number to qint64 rounds 2^53 - 1 up.
    Q_PROPERTY(double sectionId READ sectionIdNumber WRITE setSectionIdNumber NOTIFY changed)
    Q_PROPERTY(double subjectId READ subjectIdNumber WRITE setSubjectIdNumber NOTIFY changed)
public:
    struct PrintState
    {
        bool printHide = true;
        QStringList selected;
        bool operator==(const PrintState &) const = default;
    };
    using Done = std::function<void(const Json &result)>;

    static constexpr std::chrono::milliseconds initDelay{500};

    // Made by a view: the first fetch is planned once its properties are set.
    explicit ListProvider(QObject *parent = nullptr);
    // Made with its ids: the first fetch is planned at once.
    ListProvider(qint64 sectionId, qint64 subjectId, QObject *parent = nullptr);

    bool loading() const { return _loading; }
    bool error() const { return _error; }
    const Json &data() const { return _data; }
    QVariantMap dataMap() const { return _dataMap; }
    // The lesson entries of the data; an empty list when it has none.
    Json lessons() const;
    // Grows each time a reply is stored, so views can tell new data from a print change.
    quint64 dataSerial() const { return _dataSerial; }

    qint64 sectionId() const { return _sectionId; }
    void setSectionId(qint64 id);
    qint64 subjectId() const { return _subjectId; }
    void setSubjectId(qint64 id);
    double sectionIdNumber() const { return double(_sectionId); }
    void setSectionIdNumber(double id) { setSectionId(qint64(id)); }
    double subjectIdNumber() const { return double(_subjectId); }
    void setSubjectIdNumber(double id) { setSubjectId(qint64(id)); }
    qint64 versionId() const { return _versionId; }
    qint64 gradeId() const { return _gradeId; }
    qint64 termId() const { return _termId; }
    qint64 typeId() const { return _typeId; }
    // The holder's id for a filter row ("versions", "grades", "terms", "types").
    std::optional<qint64> filterId(const QString &key) const;

    // The "lessonList" parameters for the current ids.
    Json requestParams() const;

    Q_INVOKABLE void fetchData();
    void dealPrintController();
    void updateFilter(const QString &key, qint64 id);
    // Files a print request for a lesson's chosen materials; `done` gets the service's answer
    // while `context` lives.
    void printData(qint64 lessonId, const QStringList &names, QObject *context, Done done);

    const QList<PrintState> &printStates() const { return _printStates; }
    // The print state of a lesson, changed in place by the page.
    void setPrintHide(int index, bool hide);
    void toggleSelected(int index, const QString &material);

    static QStringList defaultSelection(bool isExercise);
    // Whether a lesson entry has a reinforcement practice.
    static bool isExercise(const Json &lesson);

    void classBegin() override {}
    void componentComplete() override;

private:
    void init();
    void store(const Json &reply);

    bool _loading = true;
    bool _error = false;
    Json _data = Json::object();
    QVariantMap _dataMap;
    quint64 _dataSerial = 0;
    qint64 _sectionId = 0;
    qint64 _subjectId = 0;
    qint64 _versionId = 0;
    qint64 _gradeId = 0;
    qint64 _termId = 0;
    qint64 _typeId = 0;
    QList<PrintState> _printStates;
    bool _initStarted = false;
};
