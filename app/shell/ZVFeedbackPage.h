#pragma once

#include <QUrl>

// The page where users send feedback. Its address is the setting "FeedbackURL" (registered
// empty: no page, and the Send Feedback command is disabled); the page is told which program
// sends the user with the query item "source".
namespace ZVFeedbackPage {

inline constexpr char kAddressKey[] = "FeedbackURL";

void registerDefault();
// The address with "source" set to the percent-encoded process name; empty when no usable web
// address is set.
QUrl url();

} // namespace ZVFeedbackPage
