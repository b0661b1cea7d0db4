#pragma once

// Lets a test take hold of the real file dialog the moment it is shown, instead of looking
// for it on a timer.

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QMetaObject>
#include <QObject>

#include <functional>
#include <utility>

// While alive, calls shown with each file dialog as it is shown. That is inside exec,
// before exec's own loop runs: an answer that closes the dialog must be queued (Answer
// below), or exec would wait for a close that has already happened.
class FileDialogShown : public QObject {
public:
    explicit FileDialogShown(std::function<void(QFileDialog& dialog)> shown) : shown_(std::move(shown))
    {
        QApplication::instance()->installEventFilter(this);
    }
    ~FileDialogShown() override { QApplication::instance()->removeEventFilter(this); }
    FileDialogShown(const FileDialogShown&) = delete;
    FileDialogShown& operator=(const FileDialogShown&) = delete;

    int count = 0;

    // Runs answer from the dialog's loop, after what is already waiting there.
    static void Answer(QFileDialog& dialog, std::function<void()> answer)
    {
        QMetaObject::invokeMethod(&dialog, std::move(answer), Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched)) {
                ++count;
                shown_(*dialog);
            }
        return false;
    }

private:
    std::function<void(QFileDialog&)> shown_;
};
