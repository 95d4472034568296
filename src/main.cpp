// The bravada executable: parses the command line and runs the window or the headless loop.
#include "headless/app.h"

int main(int argc, char** argv) {
    return bravada::runApp(argc, argv);
}
