#include "document/ZVAlertPresenter.h"

#include <gtest/gtest.h>

// Linked into every application test binary.
namespace {

// An alert scheduled by one test (a permission warning, a save that failed three times) may come
// due while a later one runs; without this it would open a real message box and wait for a click
// that never comes.
class SilentAlerts : public ZVAlertPresenter {
public:
    int runModal(const ZVAlert&) override { return 0; }
};

class SilentAlertsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ZVAlertPresenter::setCurrent(&m_presenter); }
    void TearDown() override { ZVAlertPresenter::setCurrent(nullptr); }

private:
    SilentAlerts m_presenter;
};

[[maybe_unused]] const auto* silentAlerts = ::testing::AddGlobalTestEnvironment(new SilentAlertsEnvironment);

} // namespace
