#pragma once

#include "providers/lesson_new_provider.h"
#include "utils/json.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QQuickWindow>
#include <chrono>
#include <functional>
#include <vector>

class ScheduledTimer;

// What the AI teacher panel does, apart from drawing: it chooses the bot and builds the
// "sendChat" request for the lesson holder, counts a minute without interaction, shows the
// clicked head for a while, guards the input field and asks the list to scroll. The holder
// keeps the conversation; the panel only asks. Its timers die with it, so nothing it
// scheduled happens once the panel is gone.
class AiTeacherNewWidgetState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(LessonNewProvider *holder READ holder WRITE setHolder NOTIFY holderChanged)
    // The window the panel is drawn in: what "after the next frame" waits for.
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(int idleSeconds READ idleSeconds NOTIFY idleSecondsChanged)
    Q_PROPERTY(bool isKeyboardVisible READ isKeyboardVisible NOTIFY keyboardChanged)
    Q_PROPERTY(qreal keyboardHeight READ keyboardHeight NOTIFY keyboardChanged)
public:
    static constexpr int idleStart = 60;
    static constexpr std::chrono::milliseconds idleTick{1000};
    static constexpr std::chrono::milliseconds headResetDelay{2400};
    static constexpr std::chrono::milliseconds scrollDelay{100};
    // An on-screen keyboard counts when it covers more than this share of the window.
    static constexpr qreal keyboardShare = 0.1;

    static const QString raiseBotOpening;
    static const QString stepByStep;
    static const QString emptyQuestionToast;
    static const QString stillAnsweringToast;

    explicit AiTeacherNewWidgetState(QObject *parent = nullptr);
    ~AiTeacherNewWidgetState() override;

    LessonNewProvider *holder() const { return _holder; }
    void setHolder(LessonNewProvider *holder);
    QQuickWindow *window() const { return _window; }
    void setWindow(QQuickWindow *window);
    int idleSeconds() const { return _idleSeconds; }
    bool isKeyboardVisible() const { return _isKeyboardVisible; }
    qreal keyboardHeight() const { return _keyboardHeight; }

    // The panel is shown: a video conversation asks at once, the idle count starts.
    void start();

    // The request info of the current item, as compact JSON text.
    QString infoText() const;
    // Builds the request for `content` and sends it as the situation allows; true when sent.
    Q_INVOKABLE bool ask(const QString &content, bool exciseRequest = true);

    Q_INVOKABLE void countDown();
    Q_INVOKABLE void resetCount();
    Q_INVOKABLE void headTapped();

    // The send picture and the Enter key, with the holder's input text; false when refused
    // (the text stays).
    Q_INVOKABLE bool send();
    Q_INVOKABLE bool submit();
    // A follow-up prompt under conversation entry `entry`.
    Q_INVOKABLE void followUpTapped(const QString &text, int entry);
    // The prompt "带我一步步思考".
    Q_INVOKABLE void stepByStepTapped();
    // "开启新对话".
    Q_INVOKABLE void newConversation();
    Q_INVOKABLE void showImageDialog(const QString &url);
    // The window's bottom inset changed.
    Q_INVOKABLE void keyboardInsetChanged(qreal inset, qreal windowHeight);

    // Row `row` of the conversation list was built; it is known under `key`: the entry's
    // index, -1 for the first row, the number of entries for the spacer at the end.
    Q_INVOKABLE void rowBuilt(int row, int key);

    // A frame was drawn: what waited for it runs.
    Q_INVOKABLE void frameDrawn();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void holderChanged();
    void windowChanged();
    void idleSecondsChanged();
    void keyboardChanged();
    // Conversation entry `entry` is to be scrolled to the top of the list, if it is built.
    void scrollToEntryRequested(int entry);
    void scrollToTopRequested();

private:
    // What the Enter key and the send picture share: false, with its toast, when refused.
    bool acceptsQuestion(const QString &text);
    Json request(const QString &bot, const QString &content, const QString &info) const;
    QString raiseBotInfo() const;
    QString exerciseInfo() const;
    void afterNextFrame(std::function<void()> fn);
    void scrollAfterTheFrame(int entry);
    void answeringAfterTheFrame();
    void setIdleSeconds(int seconds);

    QPointer<LessonNewProvider> _holder;
    QPointer<QQuickWindow> _window;
    QMetaObject::Connection _frameConnection;
    std::vector<std::function<void()>> _afterFrame;
    QPointer<ScheduledTimer> _idleTimer;
    QPointer<ScheduledTimer> _headTimer;
    int _idleSeconds = idleStart;
    bool _isKeyboardVisible = false;
    qreal _keyboardHeight = 0;
    bool _started = false;
    QMetaObject::Connection _holderConnection;
    // The key each row got at its last build, by its key's index.
    QMap<int, quint64> _itemKeys;
    quint64 _lastKey = 0;
};
