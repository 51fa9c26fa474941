#include "OrvantoApp.h"

int main(int argc, char** argv)
{
    orvanto::OrvantoApp application(argc, argv);
    if (!application.start())
        return 0; // the running instance took this launch over
    return application.run();
}
