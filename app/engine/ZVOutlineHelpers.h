#pragma once

#include <QString>

#include <memory>

class PDFOutline;
class PDFPage;

// The page an outline item leads to, as the sidebars and the bookmark loader read it.
namespace YExtensions {

// The page the item leads to in its document (its destination's, else its go-to action's); null
// when it leads to none or its page is gone.
std::shared_ptr<PDFPage> page(const PDFOutline& item);
// The label of that page; null without one.
QString pageLabel(const PDFOutline& item);

} // namespace YExtensions
