#include "pdfview/ZVPDFViewAccessible.h"

#include "pdfview/ZVPDFView.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

QAccessibleInterface* pdfViewAccessible(const QString&, QObject* object)
{
    auto* view = qobject_cast<ZVPDFView*>(object);
    // The role the scroll area's own accessible has, so the view reads as before.
    return view ? new QAccessibleWidget(view, QAccessible::Client) : nullptr;
}

} // namespace

void ZVInstallPDFViewAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory(pdfViewAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}
