#pragma once

#include <QString>
#include <QStringList>

// An alert the program shows application-modally: a message, an explanation and buttons.
struct ZVAlert {
    // The platform's alert styles, with their numeric values.
    enum class Style : int {
        warning = 0,
        informational = 1,
        critical = 2,
    };

    Style style = Style::warning;
    QString messageText;
    QString informativeText;
    // Titles from the default (rightmost) button on; none gives a single "OK" button.
    QStringList buttons;
    // The index in `buttons` that Escape and the window's close button choose; -1: the single
    // button of a one-button alert, else none (the alert then waits for a click).
    int escapeButton = -1;
};

// Shows alerts. The program uses message boxes; tests install a presenter that records what would
// have been shown and answers as scripted.
class ZVAlertPresenter {
public:
    virtual ~ZVAlertPresenter() = default;

    // Shows the alert and waits for the user. Answers the index of the chosen button in
    // alert.buttons (0 for the single default button), or -1 when the alert was dismissed some
    // other way.
    virtual int runModal(const ZVAlert& alert) = 0;

    // The presenter in force: the one set last, else the message-box presenter.
    static ZVAlertPresenter& current();
    // Not owned; pass null to return to the message-box presenter. Answers the previous one
    // (null when that was the message-box presenter).
    static ZVAlertPresenter* setCurrent(ZVAlertPresenter* presenter);
};
