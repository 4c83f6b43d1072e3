#include "controls/ZVSharingService.h"

#include "desktop/SharingServicePicker.h"

#include <QWidget>

ZVSharingService& ZVSharingService::shared()
{
    static auto* instance = new ZVSharingService;
    return *instance;
}

ZVSharingService::ZVSharingService() = default;

void ZVSharingService::showMenuWithRelativeTo(const QRect& rect, QWidget* view, const QUrl& url)
{
    auto* picker = new SharingServicePicker({url}, this, m_bus);
    connect(picker, &SharingServicePicker::didChooseSharingService, this,
            &ZVSharingService::sharingServicePickerDidChoose);
    // Held before it shows: a menu with nothing to offer reports at once.
    m_pickers.append(picker);
    picker->showRelativeToRect(rect, view, Qt::BottomEdge);
}

void ZVSharingService::sharingServicePickerDidChoose(SharingServicePicker* picker, const QString&)
{
    const qsizetype index = m_pickers.indexOf(picker);
    if (index < 0)
        return;
    m_pickers.removeAt(index);
    // Its menu may still be closing around this call.
    picker->deleteLater();
}
