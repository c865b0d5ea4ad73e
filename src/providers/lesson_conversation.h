#pragma once

#include "utils/agent.h"
#include "utils/json.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

// The lesson page's conversation with the AI teacher: the streamed answers, the chat entries and
// follow-up suggestions they leave, and the panel's answering state. The lesson holder owns it
// and shows its state; it tells the holder of a change through `notify`, and which lists changed
// through takeChanges().
//
// Every timer and stream runs with the holder as its context. A request, and every emptying of
// the conversation, starts a new generation: what an earlier one still sends changes nothing.
class LessonConversation
{
public:
    // Lists changed since the last takeChanges().
    enum Change : unsigned { ChatChanged = 1, FollowUpsChanged = 2 };

    static constexpr std::chrono::milliseconds followUpStep{500};
    static constexpr std::chrono::milliseconds finishDelay{500};

    LessonConversation(QObject *context, std::function<void()> notify);
    ~LessonConversation();
    LessonConversation(const LessonConversation &) = delete;
    LessonConversation &operator=(const LessonConversation &) = delete;

    QString answer() const { return _answer; }
    QString streamText() const { return _streamTextValue; }
    qint64 chatId() const { return _chatId; }
    bool isAnswering() const { return _isAnswering; }
    bool isFinish() const { return _isFinish; }
    int aiStatus() const { return _aiStatus; }
    int aiType() const { return _aiType; }
    int kind() const { return _kind; }
    bool initFellowup() const { return _initFellowup; }
    bool initRaiseBot() const { return _initRaiseBot; }
    bool initClickBot() const { return _initClickBot; }
    QString inputText() const { return _inputText; }
    void setInputText(const QString &text);
    const Json &chatList() const { return _chatList; }
    const Json &followUps() const { return _followUps; }
    unsigned takeChanges() { return std::exchange(_changes, 0u); }

    // The resets and plain setters.
    void clear();
    void cleanAiData();
    void resetAiData();
    void changeAiStatus(int status);
    void setAnswering(bool answering);
    void setFinish(bool finish);
    void changeInitClickBot(bool value);
    void changeInitFellowup();
    void resetBotKind(int kind);
    void changeAiType(int type);

    // The streamed answer to one request ("sendChat"'s parameters); a running answer is stopped
    // first.
    void sseGetAnswer(const Json &request, bool addQuestion);
    quint64 generation() const { return _chatGeneration; }
    bool isAnswerRunning(quint64 generation) const
    {
        return isCurrent(generation) && _request && !_request->sawEnd;
    }
    void emptyFollowUps();

    // The answer text with every picture address turned into a picture tag.
    static QString withPictureTags(const QString &text);

private:
    // One streamed answer, from sseGetAnswer until it has ended.
    struct ChatRequest
    {
        quint64 generation;
        int entry; // its chat entry in _chatList
        bool addQuestion;
        Json followUps = Json::array();
        bool sawEnd = false;
    };
    void chatMessage(quint64 generation, const Json &message);
    void chatEnded(quint64 generation, bool failed);
    void scheduleFollowUps(const ChatRequest &request);
    void _streamText(const QString &text, bool replace);
    void stopAnswer();
    void emptyConversation();
    bool isCurrent(quint64 generation) const { return generation == _chatGeneration; }

    QObject *_context;
    std::function<void()> _notify;
    unsigned _changes = 0;

    QString _answer;
    QString _streamTextValue;
    Json _followUps = Json::array();
    Json _chatList = Json::array();
    qint64 _chatId = 0;
    bool _isAnswering = false;
    bool _isFinish = false;
    int _aiStatus = 0;
    int _aiType = 0;
    int _kind = 0;
    bool _initFellowup = false;
    bool _initRaiseBot = false;
    bool _initClickBot = false;
    QString _inputText;
    quint64 _chatGeneration = 0;
    std::optional<ChatRequest> _request;
    JsonStreamHandle _stream;
    bool _finishPending = false;
};
