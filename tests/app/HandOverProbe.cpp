// A launch as orvanto's main() makes it, which then says what it built instead of running:
// "handedOver widgets N" (or "opened"/"unanswered"). For SingleInstanceTest.

#include "OrvantoApp.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    using Launch = orvanto::OrvantoApp::Launch;
    orvanto::OrvantoApp application(argc, argv);
    const Launch launch = application.start();
    const char* said = launch == Launch::handedOver ? "handedOver"
                       : launch == Launch::opened   ? "opened"
                                                    : "unanswered";
    std::printf("%s widgets %lld\n", said,
                static_cast<long long>(QApplication::allWidgets().size()));
    return 0;
}
