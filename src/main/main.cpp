/*
 * Runs the application's start-up sequence and hands its exit code back.
 */
#include "main/application.h"

#include <QGuiApplication>

int main(int argc, char *argv[])
{
    Application::prepareProcess();
    QGuiApplication app(argc, argv);
    Application::configure(app);
    return Application::exec(app);
}
