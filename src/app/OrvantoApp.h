#pragma once

#include "platform/StartupWarmUp.h"

#include <QApplication>

#include <memory>

namespace orvanto {

class MainWindow;
class SingleInstance;

// The application: the one model for the life of the process, the window, the quit
// controller, the signals and the single instance, wired together.
class OrvantoApp
{
public:
    OrvantoApp(int& argc, char** argv);
    ~OrvantoApp();

    enum class Launch
    {
        opened,     // the window is up: run()
        handedOver, // the running instance took this launch over: end with status 0
        unanswered  // an instance holds the lock but did not answer: end with status 1
    };
    Launch start();
    MainWindow& window();
    int run();

private:
    struct Parts;

    // Before the application: the two start side by side.
    StartupWarmUp m_warmUp;
    QApplication m_application;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<Parts> m_parts;
};

} // namespace orvanto
