#include "ScriptedAlerts.h"

namespace zvtest {

ScriptedAlerts::ScriptedAlerts(std::deque<Answer> script)
    : answers(std::move(script))
    , m_previous(ZVAlertPresenter::setCurrent(this))
{
}

ScriptedAlerts::~ScriptedAlerts()
{
    ZVAlertPresenter::setCurrent(m_previous);
}

int ScriptedAlerts::runModal(const ZVAlert& alert)
{
    shown.push_back(alert);
    if (whenShown)
        whenShown(alert);
    if (answers.empty())
        return -1;
    const Answer answer = answers.front();
    answers.pop_front();
    if (const auto* title = std::get_if<QString>(&answer))
        return int(alert.buttons.indexOf(*title));
    return std::get<int>(answer);
}

} // namespace zvtest
