#pragma once

#include <QString>

#include <cstdio>

// A small console logger with three levels: debug lines are dropped, info and warning lines go
// to standard output as "[INFO] " or "[WARN] " followed by the message.
class Logger {
public:
    Logger() = delete;

    static void debug(const QString& message);
    static void info(const QString& message);
    static void warn(const QString& message);

    // Where info and warning lines go; standard output unless a test says otherwise (null
    // restores it).
    static void setOutput(FILE* output);
};
