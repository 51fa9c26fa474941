#pragma once

#include <QApplication>

#include <memory>

namespace orvanto {

class MainWindow;

// The application: the one model for the life of the process, the window, the quit
// controller, the signals and the single instance, wired together.
class OrvantoApp
{
public:
    OrvantoApp(int& argc, char** argv);
    ~OrvantoApp();

    // False when a running instance took over this launch: end at once, with status 0.
    bool start();
    MainWindow& window();
    int run();

private:
    struct Parts;

    QApplication m_application;
    std::unique_ptr<Parts> m_parts;
};

} // namespace orvanto
