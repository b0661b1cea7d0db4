#include "RunLoop.h"

#include "Forms.h"

bool StopFlag = false;

void TRunLoop::Run(const std::function<void()>& frame)
{
    // A Run pressed while the loop runs arrives in the message processing between two
    // frames. Starting a second loop there would nest one more loop on the stack per
    // press, and a held-down accelerator would overflow it.
    if (running_)
        return;
    running_ = true;
    // Cleared however the loop is left, an exception from a frame included.
    struct TLoopExit {
        bool& running;
        ~TLoopExit() { running = false; }
    } loopExit{running_};
    while (!StopFlag) {
        frame();
        Application->ProcessMessages();
    }
}
