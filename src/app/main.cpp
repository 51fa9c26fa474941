/*
 * Enters run() only when this launch opened the application; a handed-over launch exits with 0, an
 * unanswered one with 1.
 */
#include "OrvantoApp.h"

int main(int argc, char** argv)
{
    using Launch = orvanto::OrvantoApp::Launch;
    orvanto::OrvantoApp application(argc, argv);
    switch (application.start()) {
    case Launch::handedOver:
        return 0;
    case Launch::unanswered:
        return 1;
    case Launch::opened:
        break;
    }
    return application.run();
}
