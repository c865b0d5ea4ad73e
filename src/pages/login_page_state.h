#pragma once

#include <QDateTime>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QRectF>
#include <QSize>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <optional>

class LoginProvider;
class ScheduledTimer;

// The state of the sign-in page: the sign-in itself, the idle countdown and the metering
// timer of the signed-in period that follows it, the slideshow behind the card and the back
// action. Made by the page's view and gone with it; the idle timer goes with it.
class LoginPageState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY phoneChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool isLogging READ isLogging NOTIFY isLoggingChanged)
    Q_PROPERTY(QStringList backgroundImages READ backgroundImages CONSTANT)
    Q_PROPERTY(QVariantList slogans READ sloganList CONSTANT)
    Q_PROPERTY(int foregroundIndex READ foregroundIndex NOTIFY slideshowChanged)
    Q_PROPERTY(int backgroundIndex READ backgroundIndex NOTIFY slideshowChanged)
    Q_PROPERTY(int foregroundSloganIndex READ foregroundSloganIndex NOTIFY slideshowChanged)
    Q_PROPERTY(int backgroundSloganIndex READ backgroundSloganIndex NOTIFY slideshowChanged)
    Q_PROPERTY(QString frontLayer READ frontLayer NOTIFY slideshowChanged)
public:
    static constexpr int slideDurationMs = 20000;     // one layer's zoom and fade
    static constexpr int slideOverlapStartMs = 15000; // the other layer starts this long after
    static constexpr int idleTickMs = 60000;
    static constexpr int chargeTickMs = 60000;
    static constexpr int submitDelayMs = 200;
    static constexpr int backWindowMs = 1000;

    struct Slogan
    {
        QString text;
        QString source;
    };
    static const QList<Slogan> &slogans();

    explicit LoginPageState(QObject *parent = nullptr);
    ~LoginPageState() override;

    void classBegin() override {}
    // First shown: the slideshow starts.
    void componentComplete() override;

    QString phone() const { return _phone; }
    void setPhone(const QString &phone);
    QString password() const { return _password; }
    void setPassword(const QString &password);
    bool isLogging() const { return _isLogging; }

    // Sign-in with the two fields' texts.
    Q_INVOKABLE void toLogin();
    // The device id, made and stored the first time it is needed.
    static QString getUuidStr();
    // Asks the service whether the account prepares lessons, and stores the answer.
    void isPreparation();
    // Starts the idle timer of a new signed-in period.
    void noAction();
    // Starts the metering timer of a new signed-in period.
    void getChargeTick(qint64 loginId);
    // Ends the signed-in period after the idle dialog expired.
    void exitCutTime();
    // The "exit" report, then the sign-in id is forgotten.
    void exitTick();

    // Enter in the phone field: the focus moves to the password field a moment later.
    Q_INVOKABLE void phoneSubmitted();
    // Enter in the password field: a moment later the focus leaves it and the sign-in starts.
    Q_INVOKABLE void passwordSubmitted();

    // The back action: true when it may leave (a second press within a second).
    Q_INVOKABLE bool _onWillPop();

    // Slideshow.
    QStringList backgroundImages() const { return _backgroundImages; }
    // The slideshow's picture `number`, from 1, as a path in the resources.
    static QString backgroundImage(int number);
    // What a layer shows the picture at `index` of backgroundImages by (the first picture is
    // decoded ahead at start-up).
    Q_INVOKABLE QUrl backgroundSource(int index) const;
    // The card's pictures that its first frame shows, as paths in the resources with the size
    // they are drawn from: decoded ahead at start-up beside the first slide.
    static QList<QPair<QString, QSize>> cardPictures();
    // What the card shows the picture at `path` by.
    Q_INVOKABLE QUrl cardSource(const QString &path) const;
    // The card's blurred backdrop worked out ahead for the first frame of the run, for a window
    // of `windowWidth` x `windowHeight` and the card at `card` (login_first_frost.h): empty
    // unless the first slide is decoded ahead, so that the card blurs on its own at once.
    Q_INVOKABLE QUrl firstFrostSource(double windowWidth, double windowHeight, const QRectF &card) const;
    QVariantList sloganList() const;
    int foregroundIndex() const { return _layers[0].index; }
    int backgroundIndex() const { return _layers[1].index; }
    int foregroundSloganIndex() const { return _layers[0].sloganIndex; }
    int backgroundSloganIndex() const { return _layers[1].sloganIndex; }
    QString frontLayer() const { return _frontLayer; }
    // Where a layer's controllers stand, 0 to 1, at the scheduler's time.
    Q_INVOKABLE qreal layerProgress(bool foreground) const;
    Q_INVOKABLE static qreal scaleAt(qreal progress);
    Q_INVOKABLE static qreal opacityAt(qreal progress);

    bool idleTimerActive() const;
    bool hasEnded() const { return _ended; }

Q_SIGNALS:
    void phoneChanged();
    void passwordChanged();
    void isLoggingChanged();
    void slideshowChanged();
    void focusPasswordRequested();
    void unfocusRequested();
    // The back action was allowed: the application leaves.
    void leaveRequested();

private:
    struct Layer
    {
        int index = 0;
        int sloganIndex = 0;
        bool running = false;
        QDateTime startedAt;
    };

    void _initLocalBackgrounds();
    void _setupAnimationListeners() {}
    void startLayer(int layer);
    void completeLayer(int layer);
    void idleTick();
    void openIdleDialog();
    void onChargeRefused(const QString &msg);
    // The first of the ways out of a signed-in period wins; the others do nothing.
    bool claimEnd();
    LoginProvider *provider() const;

    QString _phone;
    QString _password;
    bool _isLogging = false;
    bool _ended = false;
    QPointer<ScheduledTimer> _timer;
    std::optional<QDateTime> lastBackPress;

    QStringList _backgroundImages;
    Layer _layers[2];
    QString _frontLayer = QStringLiteral("foreground");
    bool _shown = false;
};
