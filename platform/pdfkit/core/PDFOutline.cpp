#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFAction.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <algorithm>

PDFOutline::~PDFOutline() = default;

std::shared_ptr<PDFDocument> PDFOutline::document() const
{
    const PDFOutline* item = this;
    std::shared_ptr<const PDFOutline> holder;
    // Walk to the root; the depth cap guards against a cycle made through a bug elsewhere.
    for (int depth = 0; depth < 10000; ++depth) {
        auto parent = item->m_parent.lock();
        if (!parent)
            return item->m_document.lock();
        holder = parent;
        item = parent.get();
    }
    return nullptr;
}

std::shared_ptr<PDFDestination> PDFOutline::targetDestination() const
{
    if (m_destination)
        return m_destination;
    const auto* goTo = dynamic_cast<const PDFActionGoTo*>(m_action.get());
    return goTo ? goTo->destination() : nullptr;
}

std::shared_ptr<PDFOutline> PDFOutline::childAtIndex(int index) const
{
    if (index < 0 || index >= int(m_children.size()))
        return nullptr;
    return m_children[size_t(index)];
}

int PDFOutline::index() const
{
    auto parent = m_parent.lock();
    if (!parent)
        return -1;
    for (size_t i = 0; i < parent->m_children.size(); ++i)
        if (parent->m_children[i].get() == this)
            return int(i);
    return -1;
}

void PDFOutline::insertChild(const std::shared_ptr<PDFOutline>& child, int index)
{
    if (!child || child.get() == this)
        return;
    for (auto p = m_parent.lock(); p; p = p->m_parent.lock())
        if (p == child)
            return;
    // Keep the caller's idea of the index when the child moves within this same parent.
    if (child->m_parent.lock().get() == this) {
        const int old = child->index();
        if (old >= 0 && old < index)
            --index;
    }
    child->removeFromParent();
    index = std::clamp(index, 0, int(m_children.size()));
    m_children.insert(m_children.begin() + index, child);
    child->m_parent = weak_from_this();
}

void PDFOutline::removeFromParent()
{
    auto parent = m_parent.lock();
    if (!parent)
        return;
    auto& siblings = parent->m_children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
    if (it != siblings.end())
        siblings.erase(it);
    m_parent.reset();
}

// ---- destinations and actions ----------------------------------------------------------------

PDFDestination::PDFDestination(const std::shared_ptr<PDFPage>& page, QPointF point)
    : m_page(page)
    , m_point(point)
{
}

int PDFDestination::compare(const PDFDestination& other) const
{
    auto a = page(), b = other.page();
    if (!a || !b || a->document() != b->document())
        return 0;
    const int ia = a->pageIndex(), ib = b->pageIndex();
    if (ia != ib)
        return ia < ib ? -1 : 1;
    // Higher y is nearer the top of the page, so it comes first.
    if (m_point.y() != other.m_point.y())
        return m_point.y() > other.m_point.y() ? -1 : 1;
    if (m_point.x() != other.m_point.x())
        return m_point.x() < other.m_point.x() ? -1 : 1;
    return 0;
}

std::shared_ptr<PDFAction> PDFActionGoTo::clone() const
{
    auto dest = m_destination ? std::make_shared<PDFDestination>(*m_destination) : nullptr;
    return std::make_shared<PDFActionGoTo>(dest);
}
std::shared_ptr<PDFAction> PDFActionRemoteGoTo::clone() const
{
    return std::make_shared<PDFActionRemoteGoTo>(*this);
}
std::shared_ptr<PDFAction> PDFActionURL::clone() const
{
    return std::make_shared<PDFActionURL>(*this);
}
std::shared_ptr<PDFAction> PDFActionNamed::clone() const
{
    return std::make_shared<PDFActionNamed>(*this);
}
std::shared_ptr<PDFAction> PDFActionOpaque::clone() const
{
    return std::make_shared<PDFActionOpaque>(*this);
}
