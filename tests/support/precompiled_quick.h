// The same for the tests that load the application's QML modules, with the Qt Quick headers
// they share.
#pragma once

#include "tests/support/precompiled.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
