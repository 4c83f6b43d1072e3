/*
 * Shows a note's text view and remove button in a popover, and reports to a delegate what the user
 * does. The view layer makes these popovers through a maker function, so it needs to know only the
 * ZVNotePopover interface. Removing a note tells the delegate first and closes second. The
 * delegate is a bare pointer that is not owned, so it must outlive its use here or be unset.
 */
#include "pickers/PopoverAnnTextEditor.h"

#include "pdfview/ZVAnnTextEditor.h"
#include "popover/PopoverPlacement.h"
#include "popover/ZVPopover.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int kMargin = 8;
const QSize kTextSize(260, 150);

} // namespace

AnnTextEditorRootView::AnnTextEditorRootView(QWidget* parent)
    : QWidget(parent)
{
    // Tells Qt not to clear the background first, which holds only as long as paintEvent() fills
    // the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void AnnTextEditorRootView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ZVAnnTextEditor::noteColor());
}

PopoverAnnTextEditor::PopoverAnnTextEditor()
{
    setTitle(tr("Note"));
}

PopoverAnnTextEditor::~PopoverAnnTextEditor() = default;

void PopoverAnnTextEditor::installAsNotePopover()
{
    // Each call of the maker gives a new popover to its caller, which gets rid of it through
    // disposeLater().
    ZVNotePopover::setMaker([]() -> ZVNotePopover* { return new PopoverAnnTextEditor(); });
}

QWidget* PopoverAnnTextEditor::loadView()
{
    auto* root = new AnnTextEditorRootView();
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kMargin / 2);

    m_textView = new QPlainTextEdit(root);
    m_textView->setAccessibleName(tr("Note text"));
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->setFixedSize(kTextSize);
    layout->addWidget(m_textView);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* remove = new QPushButton(tr("Remove Note"), root);
    remove->setAccessibleName(tr("Remove Note"));
    remove->setToolTip(tr("Remove this note"));
    // Reached with the Tab key but not focused by a click, so clicking it does not take the focus
    // from the text.
    remove->setFocusPolicy(Qt::TabFocus);
    connect(remove, &QPushButton::clicked, this, &PopoverAnnTextEditor::onRemoveAnn);
    m_removeButton = remove;
    buttons->addWidget(remove);
    layout->addLayout(buttons);
    return root;
}

QPlainTextEdit* PopoverAnnTextEditor::textView()
{
    // Called for its side effect: the content has to be built before m_textView points to
    // anything.
    view();
    return m_textView;
}

QAbstractButton* PopoverAnnTextEditor::removeButton()
{
    view();
    return m_removeButton;
}

void PopoverAnnTextEditor::showBesideRect(const QRect& rect, QWidget* view)
{
    showPopoverRelativeToRect(rect, view, PopoverEdge::left);
    // A note's editor takes the keys: where it fits, it stays inside the note's window rather
    // than past the window's edge, out of the user's sight (beside a note at the foot of the
    // page view, say, where the screen ends below the window).
    ZVPopover* shown = popover();
    // There is nothing to correct when the popover did not open, or when the view lies in the
    // popover itself.
    const QWidget* window = view ? view->window() : nullptr;
    if (!shown || !shown->isShown() || !window || window == shown)
        return;
    const QRect frame = window->geometry();
    const QScreen* screen = view->screen();
    // The part of the window that is on the screen: a window from y 500 to 1200 on a screen
    // available down to 1000 leaves 500 to 1000.
    const QRect area = screen ? frame & screen->availableGeometry() : frame;
    // A popover already inside stays put, and one larger than the area stays too, since no move
    // could fit it in.
    if (area.contains(shown->geometry()) || area.width() < shown->width() || area.height() < shown->height())
        return;
    const QRect anchor(view->mapToGlobal(rect.topLeft()), rect.size());
    // The visible part of the window stands in for the screen, so the placement is held inside it.
    // The anchor had to be mapped to global coordinates to match the other rectangles.
    shown->move(placePopover(shown->size(), anchor, frame, area, ZVPopover::kGap, PopoverEdge::left).frame.topLeft());
}

void PopoverAnnTextEditor::onWillClose()
{
    if (m_delegate)
        m_delegate->willClose();
}

void PopoverAnnTextEditor::onRemoveAnn()
{
    // The delegate must act while the popover is still open, as closing leads on to its
    // willClose().
    if (m_delegate)
        m_delegate->removeAnn();
    close();
}
