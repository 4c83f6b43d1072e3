#pragma once

#include <QString>

#include <functional>

// Runs `body` in a new copy of this test process, where nothing has read the current theme yet,
// and answers the text it returned. `prepare` runs in this process first, with a folder that
// the child also gets.
QString runInFreshProcess(const std::function<void(const QString& folder)>& prepare,
                          const std::function<QString(const QString& folder)>& body);
