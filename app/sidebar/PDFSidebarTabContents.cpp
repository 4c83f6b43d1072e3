/*
 * Ties a sidebar tab to the PDF view selected in its document tab and builds the tab's widget on
 * first demand. The first call of view() runs loadView, then viewDidLoad, which registers for
 * notifications through resetObservers; the handlers pass changes on to the virtual hooks.
 * Contents should be set before that call, because the registrations take their senders from it.
 * The list helpers share m_selectingInCode, which tells rows selected in code from rows the user
 * picked.
 */
#include "sidebar/PDFSidebarTabContents.h"

#include "pdfview/ZVDocumentTabNotifications.h"

#include "VQNotificationCenter.h"
#include "controls/ZVTableRowView.h"
#include "controls/ZVTableView.h"
#include "pdfkit/view/PDFViewTypes.h"
#include "pdfview/ZVDocumentTab.h"
#include "pdfview/ZVPDFView.h"
#include "theme/ZVThemeProvider.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QScopedValueRollback>

PDFSidebarTabContents::PDFSidebarTabContents(QObject* parent)
    : QObject(parent)
{
}

PDFSidebarTabContents::~PDFSidebarTabContents()
{
    VQNotificationCenter::removeObserver(this);
    // A view the sidebar is not showing has no parent to delete it.
    if (m_view && !m_view->parentWidget())
        delete m_view.data();
}

ZVDocumentTab* PDFSidebarTabContents::contents() const
{
    return m_contents.get();
}

void PDFSidebarTabContents::setContents(ZVDocumentTab* contents)
{
    // Registrations already made keep their old senders until the next resetObservers.
    m_contents = ZVDocumentTabRef(contents);
}

ZVPDFView* PDFSidebarTabContents::selectedPDFView() const
{
    ZVDocumentTab* tab = contents();
    return tab ? tab->selectedPDFView() : nullptr;
}

QWidget* PDFSidebarTabContents::view()
{
    // The pointer is set before viewDidLoad runs, so an override that calls view() gets this
    // widget instead of building a second one. If the widget is deleted elsewhere, the QPointer
    // turns null and the next call builds anew.
    if (!m_view) {
        m_view = loadView();
        viewDidLoad();
    }
    return m_view;
}

void PDFSidebarTabContents::viewDidLoad()
{
    resetObservers();
}

std::unique_ptr<ZVTableRowView> PDFSidebarTabContents::tableRowView()
{
    return std::make_unique<ZVTableRowView>();
}

std::unique_ptr<ZVTableRowView> PDFSidebarTabContents::outlineRowView()
{
    auto row = std::make_unique<ZVTableRowView>();
    row->setShouldDrawSeparators(false);
    return row;
}

void PDFSidebarTabContents::setTitle(const QString& title)
{
    m_title = title;
    if (m_delegate)
        m_delegate->updateSidebarTitleWithController(this);
}

void PDFSidebarTabContents::resetObservers()
{
    // Dropping everything first keeps repeated resets from registering a handler twice.
    // onResetObservers runs last because registrations made before this line would be lost.
    VQNotificationCenter::removeObserver(this, false);
    QObject* tab = contentsObject();
    VQNotificationCenter::addObserver(this, &PDFSidebarTabContents::onSelectedPDFViewChanged,
                                      PDFContents_SelectedPDFViewDidChange, tab);
    // With no selected view this hears every view's document change until the next reset.
    VQNotificationCenter::addObserver(this, &PDFSidebarTabContents::onPDFDocumentChanged,
                                      QString::fromLatin1(PDFViewDocumentChangedNotification), selectedPDFView());
    VQNotificationCenter::addObserver(this, &PDFSidebarTabContents::onThemeChangedNotification,
                                      QString::fromLatin1(Global_ThemeDidChange), nullptr);
    onResetObservers();
}

void PDFSidebarTabContents::onSelectedPDFViewChanged(const Notification&)
{
    // The document registration still names the view selected before, so it is renewed before the
    // tab rebuilds.
    resetObservers();
    onPDFViewChanged();
}

void PDFSidebarTabContents::onPDFDocumentChanged(const Notification&)
{
    onPDFViewChanged();
}

void PDFSidebarTabContents::onThemeChangedNotification(const Notification&)
{
    onThemeChanged();
}

namespace {

// Notes whether a press lands on the row that is already selected: that press changes no
// selection, yet the user chose the row again.
class PressOnSelectedRowFilter : public QObject {
public:
    PressOnSelectedRowFilter(QAbstractItemView* list, bool* pressedSelectedRow)
        : QObject(list)
        , m_list(list)
        , m_pressedSelectedRow(pressedSelectedRow)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The filter sees the press before the list acts on it, so the selection tested is the one
        // from before the click.
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
            *m_pressedSelectedRow = index.isValid() && m_list->selectionModel()
                                    && m_list->selectionModel()->isRowSelected(index.row(), index.parent());
        }
        return false;
    }

private:
    QAbstractItemView* m_list;
    bool* m_pressedSelectedRow;
};

} // namespace

// The list needs its model first: a model set later brings a new selection model that is not
// connected here. With row 3 selected, a press on row 5 reports 5 through selectionChanged and
// leaves the flag false, so clicked adds nothing; a press on row 3 changes no selection, and
// clicked reports it.
void PDFSidebarTabContents::followUserSelection(QAbstractItemView* list)
{
    // Shared by the filter and the clicked handler, and freed with the filter, which is the list's
    // child.
    auto* pressedSelectedRow = new bool(false);
    auto* filter = new PressOnSelectedRowFilter(list, pressedSelectedRow);
    connect(filter, &QObject::destroyed, [pressedSelectedRow] { delete pressedSelectedRow; });
    list->viewport()->installEventFilter(filter);

    // The selection changes before the current index does, and only the rows newly selected
    // tell which one the user went to.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                if (m_selectingInCode || selected.isEmpty() || selected.indexes().isEmpty())
                    return;
                userDidSelectRow(selected.indexes().front().row());
            });
    connect(list, &QAbstractItemView::clicked, this, [this, pressedSelectedRow](const QModelIndex& index) {
        if (*pressedSelectedRow && index.isValid())
            userDidSelectRow(index.row());
        *pressedSelectedRow = false;
    });
}

void PDFSidebarTabContents::selectRowInCode(QAbstractItemView* list, int row)
{
    // Restores the earlier value on every return path; selection signals sent meanwhile find it
    // true.
    const QScopedValueRollback guard(m_selectingInCode, true);
    if (auto* table = qobject_cast<ZVTableView*>(list)) {
        table->selectRowIndexes(row >= 0 ? QList<int>{row} : QList<int>{}, false);
        if (row >= 0)
            table->scrollTo(table->rowIndex(row));
        return;
    }
    list->clearSelection();
    if (row < 0 || !list->model())
        return;
    const QModelIndex index = list->model()->index(row, 0);
    // Moves the current index too, so arrow keys continue from this row.
    list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->scrollTo(index);
}
