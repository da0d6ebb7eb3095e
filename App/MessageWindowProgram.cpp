// The message window's program, kept apart from the app so that it links only Xlib before it asks the display
// (SDL is loaded once the display has answered): see MessageWindowProtocol.h.
#include "App/MessageWindowMain.h"

int main(int argc, char** argv) {
    return MessageWindowProcess::runWindowProgram(argc, argv);
}
