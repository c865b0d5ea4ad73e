#pragma once

#include "base/provider.h"
#include "providers/lesson_catalog_index.h"
#include "providers/lesson_load.h"
#include "providers/reported_values.h"
#include "utils/json.h"

#include <QHash>
#include <QStringList>
#include <chrono>
#include <functional>

class LessonCatalogModel;
class EarlierChatModel;

// State of the earlier lesson pages, one for the whole run: the lesson (its catalogue and the
// flat list of its items, with our flags), the catalogue selection, the side panel's and the
// answer panel's tabs, the playback speed, the answer reports, and the AI teacher's chat,
// answered whole per question.
//
// The lesson stays JSON and changes only through the members below, which address chapters,
// items, questions and explanation videos by index. Items are held twice, in the catalogue and
// in the flat list, with their own "selected" in each; an exercise's questions are held once,
// in the flat list, so a flag set on a question is the same whichever copy it is read through.
class LessonProvider : public Provider
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isError READ isError NOTIFY changed)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY changed)
    Q_PROPERTY(double speed READ speed NOTIFY changed)
    Q_PROPERTY(int selectedTab READ selectedTab NOTIFY changed)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    Q_PROPERTY(int answerTab READ answerTab NOTIFY changed)
    Q_PROPERTY(bool aiEnabled READ aiEnabled NOTIFY changed)
    Q_PROPERTY(qint64 chatQuestionId READ chatQuestionId NOTIFY changed)
    Q_PROPERTY(QStringList aiNotReadyTexts READ aiNotReadyTexts CONSTANT)
    Q_PROPERTY(int waitingAnswer READ waitingAnswer WRITE setWaitingAnswer NOTIFY changed)
    Q_PROPERTY(QString inputText READ inputText WRITE setInputText NOTIFY changed)
    Q_PROPERTY(bool inputFocus READ inputFocus WRITE setInputFocus NOTIFY inputFocusChanged)
    Q_PROPERTY(int questionCount READ questionCount NOTIFY changed)
    Q_PROPERTY(LessonCatalogModel *catalog READ catalog CONSTANT)
    Q_PROPERTY(EarlierChatModel *chats READ chats CONSTANT)
public:
    using LoadCallback = LessonLoad::Callback;

    static constexpr std::chrono::milliseconds loadDelay{500};
    static constexpr std::chrono::milliseconds scrollDelay{500};

    static LessonProvider *create(QQmlEngine *, QJSEngine *);

    bool isLoading() const { return _isLoading; }
    bool isError() const { return _isError; }
    int itemCount() const { return int(_itemList.size()); }
    double speed() const { return _speed; }
    int selectedTab() const { return _selectedTab; }
    int currentIndex() const { return _currentIndex; }
    int answerTab() const { return _answerTab; }
    bool aiEnabled() const { return _aiEnabled; }
    qint64 chatQuestionId() const { return _chatQuestionId; }
    QStringList aiNotReadyTexts() const { return _aiNotReadyTexts; }
    int waitingAnswer() const { return _waitingAnswer; }
    void setWaitingAnswer(int waiting);
    QString inputText() const { return _inputText; }
    void setInputText(const QString &text);
    bool inputFocus() const { return _inputFocus; }
    void setInputFocus(bool focus);
    int questionCount() const { return int(_chatQuestions.size()); }

    // The last readable lesson, its "list" being the catalogue.
    const Json &lessonData() const { return _lessonData; }
    // The chapters, each with its "knowledges" (the catalogue's copies of the items, without
    // the questions of an exercise: those are read through catalogItemData).
    const Json &catalogList() const { return _catalogList; }
    const Json &itemList() const { return _itemList; }
    // The flat item at `index`, or null.
    const Json &item(int index) const;
    // The "data" of item `item` of chapter `chapter`: the same value as its flat copy's.
    const Json &catalogItemData(int chapter, int item) const;
    // Position in the flat list of item `item` of chapter `chapter`; -1 for none.
    int flatIndex(int chapter, int item) const { return _index.flatIndex(chapter, item); }
    const QStringList &chatQuestions() const { return _chatQuestions; }
    const QStringList &chatAnswers() const { return _chatAnswers; }
    const Json &chatHistory() const { return _chatHistory; }

    LessonCatalogModel *catalog() const { return _catalog; }
    EarlierChatModel *chats() const { return _chats; }

    // Loads lesson `lessonId` 500 ms from now; `callback` gets the items once it has been read,
    // while `context` lives. Only the latest load counts. A load of the same lesson for the same
    // context (a retry) leaves `isError` as it is until its reply.
    void getLessonList(qint64 lessonId, QObject *context, LoadCallback callback);
    // Q_INVOKABLE form for pages written in QML.
    Q_INVOKABLE void load(double lessonId);

    Q_INVOKABLE void initAI();
    Q_INVOKABLE void changeAI(bool enabled, qint64 questionId);
    Q_INVOKABLE void changeTab();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void resetAnswerTab();
    Q_INVOKABLE void changeAnswerTab();
    Q_INVOKABLE void changeVideoSpeed();

    // Catalogue: by chapter, and by the item's position in the flat list.
    Q_INVOKABLE void changeCatalogExpand(int chapter);
    Q_INVOKABLE void changeCatalogSubItem(int index);
    Q_INVOKABLE void videoAssociationCatalog(int index);
    // Whether item `index` is the one chosen in the catalogue (its catalogue copy's "selected").
    Q_INVOKABLE bool isCatalogSelected(int index) const;
    // The flat item at `index` becomes `item`.
    void changeVideoUrls(int index, const Json &item);

    // Taps on the side panel's tabs and the answer panel's tabs: nothing for the selected one.
    Q_INVOKABLE void tabTapped(int index);
    Q_INVOKABLE void answerTabTapped(int index);

    // Exercise item `item` goes into answer mode.
    Q_INVOKABLE void showAnswers(int item);
    // The student's own mark of a question: 1 right and 2 wrong are reported, 0 clears it
    // without a report. A report that fails puts back the mark the service holds.
    Q_INVOKABLE void markQuestion(double lessonId, int item, int question, int status);
    // Opens or closes a question's explanation; an opened one closes every other.
    Q_INVOKABLE void toggleSolution(int item, int question);
    // When question `question` is open, closes every other question of the item.
    void changeSolutionSelect(int item, int question);
    // Explanation video `video` of a question is chosen: it plays, and the chat turns to it.
    Q_INVOKABLE void selectVideoExplanation(int item, int question, int video);
    // Closes every explanation and video of an exercise; the marks stay.
    Q_INVOKABLE void resetExercise(int item);

    // The answer report of question `question` of item `item`; reports go out one after another,
    // each of them. When one fails and no later report of the question is on its way, the
    // question shows again the mark the service holds, and a toast says it was not saved.
    void questionAnswer(qint64 lessonId, const QString &qtype, const QString &questionId, int status,
                        int item, int question);

    // The chat panel's send: refused with a toast while an answer is awaited or the input is
    // empty; otherwise the question is shown and asked.
    Q_INVOKABLE void sendQuestion();
    void getAnswer(const QString &history, const QString &content, qint64 questionId);
    Q_INVOKABLE void addQuestions(const QString &text);
    void addAnswers(const QString &text);

    // The option letter at `position`: "A" to "Z", and on by character code past them.
    Q_INVOKABLE static QString letter(int position);

Q_SIGNALS:
    // The chat list scrolls to its end, when it is shown.
    void scrollToEndRequested();
    void inputFocusChanged();

private:
    friend class ProviderCreate;
    LessonProvider();

    void loadReplied(const Json &reply);
    // The catalogue's copy of the flat item at a valid `index`, which carries its catalogue flags.
    LessonCatalogIndex::Flags catalogCopies();
    Json *questionAt(int item, int question);
    // The mark the service holds for a question as far as we know; taken from the lesson when
    // the question is first marked in this visit.
    int acceptedMark(int item, int question, const Json &shown);
    void emptyChat();
    void scrollLater();
    void flush();

    // Lesson.
    Json _lessonData = Json::object();
    Json _itemList = Json::array();
    Json _catalogList = Json::array();
    LessonCatalogIndex _index; // where the catalogue's items stand in the flat list
    bool _isLoading = true;
    bool _isError = false;
    qint64 _heldLessonId = -1;
    double _speed = 1.0;
    int _selectedTab = 0;
    int _currentIndex = 0;
    int _answerTab = 0;

    // Marks: the reports out, the marks the service accepted, and the visit they belong to.
    ReportedValues _marks;
    QHash<QString, int> _acceptedMarks;
    quint64 _markVisit = 0;

    // The lesson awaited; a reply for a visit ended since is dropped.
    LessonLoad _load{this};

    // Chat.
    bool _aiEnabled = false;
    qint64 _chatQuestionId = 0;
    QStringList _aiNotReadyTexts{QStringLiteral("嘘~AI老师还没就位呢")};
    QStringList _chatQuestions;
    QStringList _chatAnswers;
    Json _chatHistory = Json::array();
    int _waitingAnswer = 0;
    QString _inputText;
    bool _inputFocus = false;
    // Grows with every emptying of the chat: a reply asked for before it changes nothing.
    quint64 _chatGeneration = 0;

    LessonCatalogModel *_catalog;
    EarlierChatModel *_chats;
};
