#pragma once

// The way out for a test whose code under test might wait on a pipe: a reader of a pipe
// waits until something writes to it, so the test would hang instead of failing.

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

// Unless finished first, opens the pipe at path for writing after a while, which ends the
// wait of any reader, and closes any dialog that still waits for an answer.
class PipeRescue {
public:
    explicit PipeRescue(std::string path)
        : thread_([this, path = std::move(path)] {
              std::unique_lock lock(mutex_);
              if (finishedOrTimedOut_.wait_for(lock, std::chrono::seconds(20), [this] { return finished_; }))
                  return;
              const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0) {
                  rescued_ = true;
                  close(fd);
              }
              QMetaObject::invokeMethod(
                  QApplication::instance(),
                  [] {
                      if (QWidget* modal = QApplication::activeModalWidget())
                          modal->close();
                  },
                  Qt::QueuedConnection);
          })
    {
    }
    ~PipeRescue() { Finish(); }
    PipeRescue(const PipeRescue&) = delete;
    PipeRescue& operator=(const PipeRescue&) = delete;

    // Whether a reader had to be let go: open for writing only succeeds while one waits.
    bool Finish()
    {
        {
            const std::lock_guard lock(mutex_);
            finished_ = true;
        }
        finishedOrTimedOut_.notify_all();
        if (thread_.joinable())
            thread_.join();
        return rescued_;
    }

private:
    std::mutex mutex_;
    std::condition_variable finishedOrTimedOut_;
    bool finished_ = false;
    bool rescued_ = false;
    std::thread thread_;
};
