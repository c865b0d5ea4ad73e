/*
 * Runs one streamed answer of the AI chat at a time and keeps the conversation it fills.
 * sseGetAnswer() ends the previous answer, appends a chat entry and starts the stream;
 * chatMessage() takes the events, grows the text and writes it into that entry, and chatEnded()
 * settles the entry however the stream closes. Stopping raises a generation number that the stream
 * callbacks and delayed steps carry, so whatever belongs to an ended answer is dropped. Changes to
 * the chat and the suggestions are flagged in `_changes` for the next `_notify` call.
 */
#include "providers/lesson_conversation.h"

#include "utils/scheduler.h"

#include <QRegularExpression>
#include <algorithm>
#include <utility>

namespace {

QString attributeEscaped(const QString &url)
{
    // toHtmlEscaped() covers the angle brackets, the ampersand and the double quote but not the
    // single quote, which is added here.
    return url.toHtmlEscaped().replace(u'\'', QLatin1String("&#39;"));
}

} // namespace

LessonConversation::LessonConversation(QObject *context, std::function<void()> notify)
    : _context(context), _notify(std::move(notify))
{}

LessonConversation::~LessonConversation()
{
    // The stream's callbacks hold this object's pointer, so the stream must not outlive it.
    _stream.cancel();
}

void LessonConversation::setInputText(const QString &text)
{
    if (_inputText == text)
        return;
    _inputText = text;
    _notify();
}

void LessonConversation::stopAnswer()
{
    // What the stream's end would have done: the panel takes questions again and its answering
    // pictures stop.
    const bool answering = _stream.isRunning() || _finishPending;
    _stream.cancel();
    _request.reset();
    _finishPending = false;
    if (answering) {
        _isAnswering = false;
        _isFinish = true;
        // Only status 1 goes back to 0; any other status is left as it was set.
        if (_aiStatus == 1)
            _aiStatus = 0;
    }
    // Raised even when nothing was running: suggestions of a finished answer may still be waiting
    // for their delay, and must not turn up in the next conversation.
    ++_chatGeneration;
}

void LessonConversation::emptyConversation()
{
    stopAnswer();
    _followUps = Json::array();
    _streamTextValue.clear();
    _answer.clear();
    _chatId = 0;
    _chatList = Json::array();
    _inputText.clear();
    _changes |= ChatChanged | FollowUpsChanged;
}

void LessonConversation::clear()
{
    emptyConversation();
    _notify();
}

void LessonConversation::cleanAiData()
{
    // Same emptying as clear(), but without notifying.
    emptyConversation();
}

void LessonConversation::resetAiData()
{
    emptyConversation();
    _kind = 0;
    _initClickBot = false;
    _notify();
}

void LessonConversation::changeAiStatus(int status)
{
    _aiStatus = status;
    _notify();
}

void LessonConversation::setAnswering(bool answering)
{
    _isAnswering = answering;
    _notify();
}

void LessonConversation::setFinish(bool finish)
{
    _isFinish = finish;
    _notify();
}

void LessonConversation::changeInitClickBot(bool value)
{
    _initClickBot = value;
    _notify();
}

void LessonConversation::changeInitFellowup()
{
    _initFellowup = true;
    _notify();
}

void LessonConversation::resetBotKind(int kind)
{
    _kind = kind;
    _notify();
}

void LessonConversation::changeAiType(int type)
{
    _aiType = type;
    // Type 1 turns the follow-up start on and the raise start off; every other type does the
    // reverse.
    _initFellowup = type == 1;
    _initRaiseBot = type != 1;
    changeInitClickBot(false);
    _notify();
}

void LessonConversation::sseGetAnswer(const Json &request, bool addQuestion)
{
    stopAnswer();
    // Read after stopAnswer(), which raises the counter; read earlier, it would be the number of
    // the answer just ended.
    const quint64 generation = _chatGeneration;
    _streamTextValue.clear();
    _answer.clear();
    _followUps = Json::array();
    Json entry = Json::object();
    // An answer asked for without a visible question still gets its own entry, with an empty
    // question text.
    entry["question"] = addQuestion ? json::str(json::text(json::member(request, "content"))) : "";
    entry["answer"] = "";
    _chatList.push_back(std::move(entry));
    _changes |= ChatChanged | FollowUpsChanged;
    if (_aiType == 1)
        changeInitClickBot(true);
    // Set before the stream starts, because chatMessage() and chatEnded() ignore whatever comes
    // while no request is held. The entry is kept as an index: for the third chat entry it is 2.
    _request = ChatRequest{generation, int(_chatList.size()) - 1, addQuestion};

    JsonStreamCallbacks callbacks;
    callbacks.onEvent = [this, generation](const Json &message, qint64) { chatMessage(generation, message); };
    callbacks.onDone = [this, generation] { chatEnded(generation, false); };
    callbacks.onError = [this, generation](const QString &) { chatEnded(generation, true); };
    _stream = Agent::instance().performJsonStreamRequest(request, _context, std::move(callbacks));
}

void LessonConversation::emptyFollowUps()
{
    _followUps = Json::array();
    _changes |= FollowUpsChanged;
    _notify();
}

void LessonConversation::chatMessage(quint64 generation, const Json &message)
{
    if (!isCurrent(generation) || !_request)
        return;
    ChatRequest &request = *_request;
    const QString type = json::text(json::member(message, "type"));

    if (json::has(message, "answer")) {
        if (!message["answer"].is_string())
            return;
        const QString text = withPictureTags(json::qs(message["answer"].get<std::string>()));
        // An "answer" piece is appended, while a "finish" text replaces everything gathered so
        // far, and only when the question was shown. A piece of another type counts only if it
        // holds a web address.
        if (type == QLatin1String("answer"))
            _streamText(text, false);
        else if (type == QLatin1String("finish")) {
            if (request.addQuestion)
                _streamText(text, true);
        } else if (type == QLatin1String("end"))
            setAnswering(false);
        else if (text.contains(QLatin1String("http")))
            _streamText(text, false);
    }
    if (json::has(message, "follow_up")) {
        if (!message["follow_up"].is_array())
            return;
        request.followUps = message["follow_up"];
    }
    // This runs for every message, so suggestions that came earlier and are not listed yet are
    // scheduled again; the check made when a delay ends keeps them from being listed twice.
    scheduleFollowUps(request);
    if (!_answer.isEmpty() && request.entry < int(_chatList.size())) {
        // The whole text so far is written, not just the new piece.
        _chatList[size_t(request.entry)]["answer"] = json::str(_answer);
        _changes |= ChatChanged;
    }
    if (json::has(message, "chat_id")) {
        const std::optional<qint64> id = json::integer(message["chat_id"]);
        if (!id)
            return;
        _chatId = *id;
    }
    if (type == QLatin1String("end")) {
        request.sawEnd = true;
        setAnswering(false);
        changeAiStatus(0);
        // The stream may already be over during this delay, so the flag tells stopAnswer() that
        // the finish is still owed.
        _finishPending = true;
        Scheduler::instance().after(_context, finishDelay, [this, generation] {
            if (!isCurrent(generation))
                return;
            _finishPending = false;
            setFinish(true);
        });
    }
    _notify();
}

void LessonConversation::scheduleFollowUps(const ChatRequest &request)
{
    Json walked = Json::array();
    int step = 0;
    for (const Json &suggestion : request.followUps) {
        if (!suggestion.is_string())
            continue;
        const bool seen = std::find(walked.begin(), walked.end(), suggestion) != walked.end();
        walked.push_back(suggestion);
        if (seen || std::find(_followUps.begin(), _followUps.end(), suggestion) != _followUps.end())
            continue;
        // Only new suggestions take a step. For A, B, A with neither listed yet, A comes after one
        // `followUpStep`, B after two, and the second A is skipped.
        ++step;
        const quint64 generation = request.generation;
        Scheduler::instance().after(_context, followUpStep * step, [this, generation, suggestion] {
            if (!isCurrent(generation))
                return;
            if (std::find(_followUps.begin(), _followUps.end(), suggestion) == _followUps.end()) {
                _followUps.push_back(suggestion);
                _changes |= FollowUpsChanged;
            }
            _notify();
        });
    }
}

void LessonConversation::chatEnded(quint64 generation, bool failed)
{
    if (!isCurrent(generation) || !_request)
        return;
    // A copy, since the reset on the next line destroys the held request.
    const ChatRequest request = *_request;
    _request.reset();
    // All suggestions are listed at once, so those still waiting for their delay find themselves
    // here and add nothing.
    _followUps = request.followUps;
    _changes |= FollowUpsChanged;
    if (request.entry < int(_chatList.size())) {
        Json &entry = _chatList[size_t(request.entry)];
        entry["answer"] = json::str(_answer);
        // A stream that broke, or closed before its "end", cut the answer short: it keeps what
        // came, and the panel says it was interrupted.
        if (failed || !request.sawEnd)
            entry["interrupted"] = true;
        _changes |= ChatChanged;
    }
    if (failed)
        changeAiStatus(0);
    // After an "end" message `_isFinish` is left to the delayed step, which sets it once
    // `finishDelay` is over.
    _isAnswering = false;
    // Without its "end" message nothing else would stop the answering picture.
    if (!request.sawEnd)
        _isFinish = true;
    _notify();
}

void LessonConversation::_streamText(const QString &text, bool replace)
{
    if (text == _streamTextValue)
        return;
    _streamTextValue = replace ? text : _streamTextValue + text;
    // The markers are replaced in the joined text, not in the single piece, so one split between
    // two pieces is still found: a backslash followed later by an opening bracket becomes one tex
    // tag.
    _streamTextValue.replace(QLatin1String("\\("), QLatin1String("<tex>"));
    _streamTextValue.replace(QLatin1String("\\)"), QLatin1String("</tex>"));
    if (_answer != _streamTextValue) {
        _answer = _streamTextValue;
        _notify();
    }
}

QString LessonConversation::withPictureTags(const QString &text)
{
    // `\s` and `\S` with the Unicode meaning of white space, as the service's texts use it
    // (the ideographic space among them).
    static const QRegularExpression::PatternOptions options =
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
    // The first pattern takes ASCII brackets around the address and the second full-width ones. An
    // address counts only when white space or the end of the text follows it, so one with a comma
    // right behind it stays plain text.
    static const QRegularExpression patterns[] = {
        QRegularExpression(
            QStringLiteral(R"((\()?(https?://\S+\.(?:png|jpg|jpeg|gif|bmp|webp))(\))?(?=\s|$))"), options),
        QRegularExpression(
            QStringLiteral(R"((\（)?(https?://\S+\.(?:png|jpg|jpeg|gif|bmp|webp))(\）)?(?=\s|$))"), options),
        QRegularExpression(
            QStringLiteral(R"((\()?(http?://\S+\.(?:png|jpg|jpeg|gif|bmp|webp))(\))?(?=\s|$))"), options),
    };
    QString result = text;
    // Each pattern works on the previous one's result. An address already inside a tag is followed
    // by a quote, not by white space, so it is not wrapped again.
    for (const QRegularExpression &pattern : patterns) {
        QString rewritten;
        qsizetype at = 0;
        for (auto it = pattern.globalMatch(result); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // Group 2 is the address without its brackets; they belong to the match and so vanish
            // from the text.
            const QString url = attributeEscaped(match.captured(2));
            rewritten += QStringView(result).sliced(at, match.capturedStart() - at);
            rewritten += QStringLiteral("<img src=\"%1\" alt=\"Image from %1\" />").arg(url);
            at = match.capturedEnd();
        }
        // Copies what follows the last match, or the whole text when nothing matched.
        rewritten += QStringView(result).sliced(at);
        result = std::move(rewritten);
    }
    return result;
}
