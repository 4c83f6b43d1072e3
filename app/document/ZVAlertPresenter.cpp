#include "document/ZVAlertPresenter.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace {

QMessageBox::Icon iconFor(ZVAlert::Style style)
{
    switch (style) {
    case ZVAlert::Style::critical:
        return QMessageBox::Critical;
    case ZVAlert::Style::informational:
        return QMessageBox::Information;
    case ZVAlert::Style::warning:
        break;
    }
    return QMessageBox::Warning;
}

class MessageBoxPresenter final : public ZVAlertPresenter {
public:
    int runModal(const ZVAlert& alert) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowModality(Qt::ApplicationModal);
        box.setIcon(iconFor(alert.style));
        box.setText(alert.messageText);
        box.setInformativeText(alert.informativeText);
        // Plain text: paths and file names must never be read as markup.
        box.setTextFormat(Qt::PlainText);
        if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            informative->setTextFormat(Qt::PlainText);

        const QStringList titles = alert.buttons.isEmpty() ? QStringList{QObject::tr("OK")} : alert.buttons;
        std::vector<QPushButton*> buttons;
        for (const QString& title : titles)
            buttons.push_back(box.addButton(title, QMessageBox::ActionRole));
        box.setDefaultButton(buttons.front());
        if (alert.escapeButton >= 0 && alert.escapeButton < int(buttons.size()))
            box.setEscapeButton(buttons[size_t(alert.escapeButton)]);
        else if (titles.size() == 1)
            box.setEscapeButton(buttons.front());

        box.exec();
        for (size_t i = 0; i < buttons.size(); ++i)
            if (box.clickedButton() == buttons[i])
                return int(i);
        return -1;
    }
};

ZVAlertPresenter* installed = nullptr;

} // namespace

ZVAlertPresenter& ZVAlertPresenter::current()
{
    static MessageBoxPresenter messageBoxes;
    return installed ? *installed : messageBoxes;
}

ZVAlertPresenter* ZVAlertPresenter::setCurrent(ZVAlertPresenter* presenter)
{
    ZVAlertPresenter* previous = installed;
    installed = presenter;
    return previous;
}
