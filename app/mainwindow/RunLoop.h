#pragma once

// The run loop: frame after frame until a stop is asked for, the window's messages
// processed between two frames.

#include <functional>

// Set by Stop and by closing the window; the run loop ends when it finds it set. Only Run
// clears it.
extern bool StopFlag;

class TRunLoop {
public:
    // Whether a loop is drawing.
    bool Running() const { return running_; }
    // Tests StopFlag before every frame, the first included, and returns once it is set.
    // Stop, closing the window and a further Run arrive in the message processing
    // between two frames; a loop is never started inside another one.
    void Run(const std::function<void()>& frame);

private:
    bool running_ = false;
};
