#pragma once

#include <QString>
#include <QtGlobal>

namespace zvtest {

// The warnings logged while it lives (one at a time), each on a line with its category first.
class LoggedWarnings {
public:
    LoggedWarnings()
    {
        s_text.clear();
        s_previous = qInstallMessageHandler(&LoggedWarnings::handle);
    }
    ~LoggedWarnings() { qInstallMessageHandler(s_previous); }
    LoggedWarnings(const LoggedWarnings&) = delete;
    LoggedWarnings& operator=(const LoggedWarnings&) = delete;
    QString text() const { return s_text; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg)
            s_text += QString::fromUtf8(context.category) + QStringLiteral(": ") + message + QLatin1Char('\n');
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QString s_text;
};

} // namespace zvtest
