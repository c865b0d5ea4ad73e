#pragma once

#include "tests/support/fake_service.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/test_env.h"

#include <memory>

// A test case's surroundings: a fake service the agent talks to, listening for the whole case,
// and for each test a manual clock, a settings store of its own and the process-wide objects as
// at start. The case keeps one as a member; init() calls reset() and cleanup() tearDown().
class World
{
public:
    World();
    ~World();
    World(const World &) = delete;
    World &operator=(const World &) = delete;

    // A fresh settings store, the application state and the toasts as at start, a fresh clock, and
    // a service that answers nothing and has seen no request.
    void reset();
    // Puts the application state back and drops the clock, so nothing of the test outlives it.
    void tearDown();

    FakeService &service() { return _service; }
    const FakeService &service() const { return _service; }
    ManualScheduler &clock() { return *_clock; }
    QUrl baseUrl() const { return _service.baseUrl(); }

    // `func` answers with `data` from now on.
    void answer(const QString &func, const Json &data);

private:
    FakeService _service;
    std::unique_ptr<TempSettings> _settings;
    std::unique_ptr<ManualScheduler> _clock;
};
