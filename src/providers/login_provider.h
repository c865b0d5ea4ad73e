#pragma once

#include "base/provider.h"

#include <functional>

// The sign-in holder: the idle countdown of the signed-in student, and the metering
// reports ("tick") that the signed-in period sends and ends with. Lives for the whole run.
class LoginProvider : public Provider
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int countdown READ countdown NOTIFY changed)
    Q_PROPERTY(bool cutover READ cutover NOTIFY changed)
public:
    static constexpr int countdownStart = 60;

    static LoginProvider *create(QQmlEngine *, QJSEngine *);

    // Whole minutes of inactivity still allowed before the idle dialog.
    int countdown() const { return _countdown; }
    // The idle dialog is open and not answered yet.
    bool cutover() const { return _cutover; }

    // User activity: the count goes back to 60; the minute ticks keep their phase.
    Q_INVOKABLE void resetCountdown();
    Q_INVOKABLE void cutDown();
    Q_INVOKABLE void setCutover();
    Q_INVOKABLE void resetCountData();

    // Sends one "tick" report. A refusal carrying a message goes to `onMsg`; `done` runs
    // when the report has come back, whatever it says.
    void chargeTick(const QString &device, qint64 loginId, std::function<void(const QString &)> onMsg,
                    const QString &options, const QString &page, const QString &type,
                    std::function<void()> done = {});

    // The "exit" report that ends a signed-in period: stops the metering timer, reports the
    // page being shown, and forgets the sign-in id once the report has come back.
    void exitTick(std::function<void()> done = {});

    // The records of a report, made from arguments text that has been cut already.
    static QString _simpleConvertToValidJson(const QString &text);
    // The arguments text of a report: the practice route's "lessonsStatus" list is cut off
    // and the closing brace put back.
    static QString cutOptions(const QString &options);

private:
    friend class ProviderCreate;
    LoginProvider() = default;

    int _countdown = countdownStart;
    bool _cutover = false;
};
