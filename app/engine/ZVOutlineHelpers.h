#pragma once

#include <QString>

#include <memory>

class PDFOutline;
class PDFPage;

// The page an outline item leads to, as the sidebars and the bookmark loader read it.
namespace YExtensions {

// The page of the item's own destination; null when it has none or its destination lost its
// page. An item's action is not followed.
std::shared_ptr<PDFPage> page(const PDFOutline& item);
// The label of that page; null without one.
QString pageLabel(const PDFOutline& item);

} // namespace YExtensions
