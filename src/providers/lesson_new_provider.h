#pragma once

#include "base/provider.h"
#include "providers/lesson_catalog_index.h"
#include "providers/lesson_conversation.h"
#include "providers/lesson_load.h"
#include "providers/reported_values.h"
#include "providers/study_positions.h"
#include "utils/changed_properties.h"

#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class LessonCatalogModel;
class LessonChatModel;
class LessonFollowUpModel;

// The state of the lesson page, one for the whole run: the lesson shown (its chapters and the
// flat list of its items with our own flags), the two playlists, the current item and the
// positions, speed and resolution, the side panel's tab, the study positions, the answer
// reports, and the conversation with the AI teacher.
//
// The lesson data stays JSON and changes only through the members below, which address items,
// questions and explanation videos by their index. Views get the lists as models whose rows
// change in place.
class LessonNewProvider : public Provider
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY isLoadedChanged)
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY loadFailedChanged)
    Q_PROPERTY(qint64 lessonId READ lessonId WRITE setLessonId NOTIFY lessonIdChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemCountChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int contentKind READ contentKind NOTIFY contentKindChanged)
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(double lessonPosition READ lessonPosition NOTIFY lessonPositionChanged)
    Q_PROPERTY(double totalDuration READ totalDuration NOTIFY totalDurationChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(bool isHD READ isHD NOTIFY isHDChanged)
    Q_PROPERTY(QString videoModeText READ videoModeText NOTIFY videoModeTextChanged)
    Q_PROPERTY(double videoSpeed READ videoSpeed NOTIFY videoSpeedChanged)
    Q_PROPERTY(bool showControl READ showControl NOTIFY showControlChanged)
    Q_PROPERTY(int tabIndex READ tabIndex NOTIFY tabIndexChanged)
    Q_PROPERTY(bool aiEnable READ aiEnable NOTIFY aiEnableChanged)
    Q_PROPERTY(qint64 questionId READ questionId NOTIFY questionIdChanged)
    Q_PROPERTY(QString answer READ answer NOTIFY answerChanged)
    Q_PROPERTY(QString streamText READ streamText NOTIFY streamTextChanged)
    Q_PROPERTY(qint64 chatId READ chatId NOTIFY chatIdChanged)
    Q_PROPERTY(bool isAnswering READ isAnswering NOTIFY isAnsweringChanged)
    Q_PROPERTY(bool isFinish READ isFinish NOTIFY isFinishChanged)
    Q_PROPERTY(int aiStatus READ aiStatus NOTIFY aiStatusChanged)
    Q_PROPERTY(int aiType READ aiType NOTIFY aiTypeChanged)
    Q_PROPERTY(int kind READ kind NOTIFY kindChanged)
    Q_PROPERTY(bool initFellowup READ initFellowup NOTIFY initFellowupChanged)
    Q_PROPERTY(bool initRaiseBot READ initRaiseBot NOTIFY initRaiseBotChanged)
    Q_PROPERTY(bool initClickBot READ initClickBot NOTIFY initClickBotChanged)
    Q_PROPERTY(QVariantMap currentQuestion READ currentQuestionMap NOTIFY currentQuestionChanged)
    Q_PROPERTY(int questionIndex READ questionIndex NOTIFY questionIndexChanged)
    Q_PROPERTY(QString inputText READ inputText WRITE setInputText NOTIFY inputTextChanged)
    Q_PROPERTY(LessonCatalogModel *catalog READ catalog CONSTANT)
    Q_PROPERTY(LessonChatModel *chats READ chats CONSTANT)
    Q_PROPERTY(LessonFollowUpModel *followUpModel READ followUpModel CONSTANT)
public:
    // What the content area shows.
    enum ContentKind { VideoContent = 0, ActivityContent = 1, ExerciseContent = 2, ExerciseVideoContent = 3 };
    Q_ENUM(ContentKind)

    using LoadCallback = LessonLoad::Callback;

    static constexpr std::chrono::milliseconds loadDelay{500};
    static constexpr std::chrono::milliseconds controlHideDelay{6000};
    static constexpr std::chrono::milliseconds followUpStep = LessonConversation::followUpStep;
    static constexpr std::chrono::milliseconds finishDelay = LessonConversation::finishDelay;
    static constexpr std::chrono::milliseconds scrollDelay{500};
    // How long every item that is not a video counts on the lesson's time line, in seconds.
    static constexpr int nonVideoSeconds = 30;

    static LessonNewProvider *create(QQmlEngine *, QJSEngine *);

    bool isLoading() const { return _isLoading; }
    bool isLoaded() const { return _isLoaded; }
    // This visit's lesson could not be loaded (the service refused it, or its reply was
    // unreadable): the page offers to try again.
    bool loadFailed() const { return _loadFailed; }
    qint64 lessonId() const { return _lessonId; }
    void setLessonId(qint64 id);
    int itemCount() const { return int(_items.size()); }
    int currentIndex() const { return _currentIndex; }
    int contentKind() const { return _contentKind; }
    qint64 position() const { return _position; }
    qint64 duration() const { return _duration; }
    double lessonPosition() const { return _lessonPosition; }
    double totalDuration() const { return _totalDuration; }
    bool isPlaying() const { return _isPlaying; }
    bool isHD() const { return _isHD; }
    QString videoModeText() const { return _isHD ? QStringLiteral("高清") : QStringLiteral("标清"); }
    double videoSpeed() const { return _videoSpeed; }
    bool showControl() const { return _showControl; }
    int tabIndex() const { return _tabIndex; }
    bool aiEnable() const { return _aiEnable; }
    qint64 questionId() const { return _questionId; }
    QString answer() const { return _conversation.answer(); }
    QString streamText() const { return _conversation.streamText(); }
    qint64 chatId() const { return _conversation.chatId(); }
    bool isAnswering() const { return _conversation.isAnswering(); }
    bool isFinish() const { return _conversation.isFinish(); }
    int aiStatus() const { return _conversation.aiStatus(); }
    int aiType() const { return _conversation.aiType(); }
    int kind() const { return _conversation.kind(); }
    bool initFellowup() const { return _conversation.initFellowup(); }
    bool initRaiseBot() const { return _conversation.initRaiseBot(); }
    bool initClickBot() const { return _conversation.initClickBot(); }
    const Json &currentQuestion() const { return _currentQuestion; }
    QVariantMap currentQuestionMap() const;
    int questionIndex() const { return _questionIndex; }
    QString inputText() const { return _conversation.inputText(); }
    void setInputText(const QString &text) { _conversation.setInputText(text); }

    // The chapters in service order, each with "selected" (open) and without its items; and the
    // lesson's items in catalogue order, each with "selected" (highlighted in the catalogue),
    // "firstKnowledge" and, for exercises, "selectedRegardAnswer".
    const Json &catalogList() const { return _chapters; }
    const Json &knowledgeList() const { return _items; }
    // The item at `index`, or null.
    const Json &knowledgeItem(int index) const;
    // Index of the first item of chapter `chapter`, and how many items it holds.
    int chapterFirstItem(int chapter) const { return _index.chapterFirstItem(chapter); }
    int chapterItemCount(int chapter) const { return _index.chapterItemCount(chapter); }
    // The chapter holding item `index`; -1 for none.
    int chapterOfItem(int index) const { return _index.chapterOfItem(index); }
    // The sum of the durations of the items before `index`, in seconds.
    double itemStart(int index) const;

    QStringList videoUrls() const { return _videoUrls; }
    QStringList noHDVideoUrls() const { return _noHDVideoUrls; }
    QStringList exerciseVideoUrls() const { return _exerciseVideoUrls; }
    QStringList exerciseNoHDVideoUrls() const { return _exerciseNoHDVideoUrls; }
    const Json &chatList() const { return _conversation.chatList(); }
    const Json &followUps() const { return _conversation.followUps(); }

    LessonCatalogModel *catalog() const { return _catalog; }
    LessonChatModel *chats() const { return _chats; }
    LessonFollowUpModel *followUpModel() const { return _followUpModel; }

    // Lesson data and playlists.

    // Starts this visit's lesson: everything of the visit before is dropped, and 500 ms later
    // "lessonGet" goes out. `callback` gets the items once the lesson has been read, while
    // `context` lives.
    void getLessonList(qint64 lessonId, QObject *context, LoadCallback callback);
    // Turns a "lessonGet" reply into the holder's lists, whole: false, with nothing changed,
    // when it cannot be read.
    bool storeLesson(const Json &reply, QString *error = nullptr);
    void addVideoUrls();
    void addNoHDVideoUrls();
    // The item at `index` becomes `item`.
    void changeVideoUrls(int index, const Json &item);

    // Current item and position.
    void changePage(int index);
    Q_INVOKABLE void changeContentKind(const QString &type);
    void updatePosition(qint64 positionMs);
    void updateDuration(qint64 durationMs);
    void togglePlay(bool playing);
    void videoAssociationCatalog(int index);
    void resetExerciseAndAi();
    void getVideoUrlFromExercise();
    // A tap on an item of the catalogue.
    Q_INVOKABLE void changeCatalogSubItem(int index);
    // A tap on a chapter of the catalogue: it opens, or closes when it was open; the others close.
    Q_INVOKABLE void changeCatalogExpand(int chapter);

    // Player settings and controls.
    Q_INVOKABLE void changeVideoMode();
    Q_INVOKABLE void changeVideoSpeed();
    Q_INVOKABLE void updateControl(bool show, bool autoClose = true);

    // Side panel and AI availability.
    Q_INVOKABLE void changeTab();
    // Sets the tab without a notification of its own (the caller's next change shows it).
    Q_INVOKABLE void setTabIndex(int index);
    Q_INVOKABLE void closeAi();
    Q_INVOKABLE void changeAI(bool aiEnable, qint64 questionId);

    // The conversation's resets and plain setters.
    Q_INVOKABLE void clear() { _conversation.clear(); }
    Q_INVOKABLE void cleanAiData() { _conversation.cleanAiData(); }
    Q_INVOKABLE void resetAiData() { _conversation.resetAiData(); }
    Q_INVOKABLE void changeAiStatus(int status) { _conversation.changeAiStatus(status); }
    Q_INVOKABLE void setAnswering(bool answering) { _conversation.setAnswering(answering); }
    Q_INVOKABLE void setFinish(bool finish) { _conversation.setFinish(finish); }
    Q_INVOKABLE void changeInitClickBot(bool value) { _conversation.changeInitClickBot(value); }
    Q_INVOKABLE void changeInitFellowup() { _conversation.changeInitFellowup(); }
    Q_INVOKABLE void resetBotKind(int kind) { _conversation.resetBotKind(kind); }
    Q_INVOKABLE void changeAiType(int type) { _conversation.changeAiType(type); }
    // Asks the AI panel to take the focus from its input field.
    Q_INVOKABLE void unfocusInput();

    // The AI teacher's streamed answer to one request ("sendChat"'s parameters). A running answer
    // is stopped first.
    void sseGetAnswer(const Json &request, bool addQuestion = true)
    {
        _conversation.sseGetAnswer(request, addQuestion);
    }
    // The number of the latest answer asked for, and whether that answer is still on its way
    // (neither ended nor replaced, and its "end" not yet come).
    quint64 answerGeneration() const { return _conversation.generation(); }
    bool isAnswerRunning(quint64 generation) const { return _conversation.isAnswerRunning(generation); }
    // The follow-up suggestions shown go away.
    Q_INVOKABLE void emptyFollowUps() { _conversation.emptyFollowUps(); }
    // A question typed into the panel: shown, and the conversation scrolls to its end.
    Q_INVOKABLE void addQuestions(const QString &question);
    // The conversation turns to question `question` of exercise item `item`.
    Q_INVOKABLE void changeExciseAi(int item, int question);
    // The solution panel of a question opened or closed: an open one closes every other.
    Q_INVOKABLE void changeSolutionSelect(int item, int question);
    // The countdown's answer button, for a question with an explanation video and without.
    Q_INVOKABLE void selectVideoAIEnable(int item, int question, int video);
    Q_INVOKABLE void selectVideoAIEnable2(int item, int question);

    // The answer review's writes into the question maps, followed by what each tap does.
    // The student's own mark (1 right, 2 wrong): shown, reported, and the question becomes the
    // conversation's. When the report fails and no later mark of the question is on its way,
    // the question shows the mark the service last took again, and a toast says so.
    Q_INVOKABLE void markQuestion(int item, int question, int status);
    // Opens or closes the solution of a question.
    Q_INVOKABLE void toggleSolution(int item, int question);
    // An explanation video's card was tapped.
    Q_INVOKABLE void markVideoSeen(int item, int question, int video);

    // Reports and leaving.

    // The answer report of one question; reports go out one after another, each of them.
    void questionAnswer(qint64 lessonId, const QString &qtype, const QString &questionId, int status);
    // Stores the current item as the lesson's study position, once this visit's lesson has loaded.
    void saveStudyPosition(qint64 loginId, qint64 lessonId);
    // The study position list kept under a sign-in id; a stored value that is not a list of texts
    // counts as none.
    void readStudyPositions(qint64 loginId);
    QStringList studyPositions() const { return _studyPositions.list(); }
    void setStudyPositions(const QStringList &positions) { _studyPositions.setList(positions); }
    // The item a lesson was left at, from the first entry of that lesson; nothing when it has
    // none or it does not read as an item id.
    std::optional<qint64> studyPositionItemId(qint64 lessonId) const;
    // On leaving the page.
    void resetData();

    // The answer text with every picture address turned into a picture tag.
    static QString withPictureTags(const QString &text) { return LessonConversation::withPictureTags(text); }
    // Whether a lesson item or question map lets the AI teacher answer about it, and under
    // which id: the id must read as a decimal integer.
    static std::pair<bool, qint64> aiAvailability(const Json &map);

Q_SIGNALS:
    // Each property's own: a view re-evaluates only what changed. `changed` still tells every
    // change, for the page's own listeners.
    void isLoadingChanged();
    void isLoadedChanged();
    void loadFailedChanged();
    void lessonIdChanged();
    void itemCountChanged();
    void currentIndexChanged();
    void contentKindChanged();
    void positionChanged();
    void durationChanged();
    void lessonPositionChanged();
    void totalDurationChanged();
    void isPlayingChanged();
    void isHDChanged();
    void videoModeTextChanged();
    void videoSpeedChanged();
    void showControlChanged();
    void tabIndexChanged();
    void aiEnableChanged();
    void questionIdChanged();
    void answerChanged();
    void streamTextChanged();
    void chatIdChanged();
    void isAnsweringChanged();
    void isFinishChanged();
    void aiStatusChanged();
    void aiTypeChanged();
    void kindChanged();
    void initFellowupChanged();
    void initRaiseBotChanged();
    void initClickBotChanged();
    void questionIndexChanged();
    void inputTextChanged();
    void currentQuestionChanged();
    // The AI panel scrolls its conversation to the end, or back to the start.
    void scrollToEndRequested();
    void scrollToTopRequested();
    void unfocusRequested();

private:
    friend class ProviderCreate;
    LessonNewProvider();

    enum Dirty : unsigned { CatalogDirty = 1, ChatDirty = 2, FollowUpsDirty = 4, QuestionDirty = 8 };
    void changedLater(unsigned what);
    void flush();
    std::optional<ChangedProperties> _told;

    void startVisit();
    void loadReplied(const Json &reply);
    Json *questionAt(int item, int question);
    void applyAi(const Json &map);
    // The catalogue flags of an item live in its map in _items.
    LessonCatalogIndex::Flags itemFlags();

    // Lesson.
    bool _isLoading = true;
    bool _isLoaded = false;
    bool _loadFailed = false;
    qint64 _lessonId = 0;
    Json _chapters = Json::array();
    Json _items = Json::array();
    LessonCatalogIndex _index;       // where _chapters' items stand in _items
    std::vector<double> _itemStarts; // one more than the items: the last is the lesson's end
    int _currentIndex = 0;
    int _contentKind = VideoContent;
    QStringList _videoUrls;
    QStringList _noHDVideoUrls;
    QStringList _exerciseVideoUrls;
    QStringList _exerciseNoHDVideoUrls;
    qint64 _position = 0;
    qint64 _duration = 0;
    double _lessonPosition = 0;
    double _totalDuration = 0;
    bool _isPlaying = false;
    bool _isHD = true;
    double _videoSpeed = 1.0;
    bool _showControl = false;
    int _tabIndex = 0;
    bool _aiEnable = false;
    qint64 _questionId = 0;
    StudyPositions _studyPositions;
    ReportedValues _markReports;

    // The lesson awaited; a reply for a visit ended since is dropped.
    LessonLoad _load{this};

    // Conversation; the question it is about stays with the lesson.
    LessonConversation _conversation{this, [this] { notifyListeners(); }};
    Json _currentQuestion = Json::object();
    int _questionIndex = 0;

    unsigned _dirty = 0;
    LessonCatalogModel *_catalog;
    LessonChatModel *_chats;
    LessonFollowUpModel *_followUpModel;
};
