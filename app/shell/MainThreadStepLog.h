#pragma once

#include <QApplication>

#include <cstdio>
#include <memory>

// The application object when ZV_MAIN_THREAD_LOG names a file: every event the main thread
// handles that takes a millisecond or more is written there with its start on the monotonic
// clock, its wall and CPU time, its event type and the class of its receiver, and so are the moments a document is shown,
// its pages are all laid out, a search ends and a paste of pages ends. The scale benchmark reads it to find the
// longest step of each phase. Without the variable the plain application object is made, at
// no cost.
class StepLoggingApplication : public QApplication {
public:
    StepLoggingApplication(int& argc, char** argv, std::FILE* log);
    ~StepLoggingApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // Writes a line "mark <ms> <what>".
    void mark(const char* what);

private:
    std::FILE* m_log;
    int m_depth = 0;
};

// The plain application, or the logging one when ZV_MAIN_THREAD_LOG is set and its file opens.
std::unique_ptr<QApplication> makeApplication(int& argc, char** argv);
