#pragma once

#include "document/ZVAlertPresenter.h"

#include <QString>

#include <deque>
#include <functional>
#include <variant>
#include <vector>

namespace zvtest {

// Takes the place of the alerts for as long as it lives (the one before comes back after): records
// each alert instead of showing it and answers from a script, first to last, each answer a button
// index or a button's title; -1 (dismissed) once the script has run out.
class ScriptedAlerts : public ZVAlertPresenter {
public:
    using Answer = std::variant<int, QString>;

    explicit ScriptedAlerts(std::deque<Answer> script = {});
    ~ScriptedAlerts() override;
    ScriptedAlerts(const ScriptedAlerts&) = delete;
    ScriptedAlerts& operator=(const ScriptedAlerts&) = delete;

    int runModal(const ZVAlert& alert) override;

    std::deque<Answer> answers;
    std::vector<ZVAlert> shown;
    // Runs as each alert is shown, before it is answered (to note what the program showed then).
    std::function<void(const ZVAlert&)> whenShown;

private:
    ZVAlertPresenter* m_previous;
};

} // namespace zvtest
