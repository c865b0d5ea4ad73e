/*
 * Points the process-wide agent at the fake service, and renews the clock, the settings and the
 * shared state for each test.
 */
#include "tests/support/world.h"

#include "components/toast.h"
#include "utils/agent.h"

World::World()
{
    if (!_service.listen())
        qFatal("the fake service cannot listen");
    Agent::instance().setBase(_service.baseUrl());
}

World::~World()
{
    tearDown();
}

void World::reset()
{
    // Dropped first because make_unique below builds the new clock before the assignment would
    // free the old: two would be alive at once.
    _clock.reset();
    _settings = std::make_unique<TempSettings>();
    resetApplicationState();
    ToastModel::instance().clear();
    _clock = std::make_unique<ManualScheduler>();
    _service.clearHandlers();
    _service.clearRequests();
    Agent::instance().setBase(_service.baseUrl());
}

void World::tearDown()
{
    resetApplicationState();
    ToastModel::instance().clear();
    _clock.reset();
}

void World::answer(const QString &func, const Json &data)
{
    _service.onFunc(func, [func, data](const Json &, FakeService::Exchange &x) {
        x.replyJson(FakeService::functionReply(func, data, std::nullopt));
    });
}
