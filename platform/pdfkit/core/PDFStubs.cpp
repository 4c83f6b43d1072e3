// Temporary stand-ins so the headers link; replaced piece by piece.
#include "pdfkit/core/PDFAction.h"
#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSelection.h"

struct PDFPagePrivate { std::vector<std::shared_ptr<PDFAnnotation>> annotations; };
struct PDFDocumentPrivate { QString error; };
struct PDFDisplayListData {};

PDFDestination::PDFDestination(const std::shared_ptr<PDFPage>& page, QPointF point) : m_page(page), m_point(point) {}
int PDFDestination::compare(const PDFDestination&) const { return 0; }
std::shared_ptr<PDFAction> PDFActionGoTo::clone() const { return std::make_shared<PDFActionGoTo>(*this); }
std::shared_ptr<PDFAction> PDFActionRemoteGoTo::clone() const { return std::make_shared<PDFActionRemoteGoTo>(*this); }
std::shared_ptr<PDFAction> PDFActionURL::clone() const { return std::make_shared<PDFActionURL>(*this); }
std::shared_ptr<PDFAction> PDFActionNamed::clone() const { return std::make_shared<PDFActionNamed>(*this); }
std::shared_ptr<PDFAction> PDFActionOpaque::clone() const { return std::make_shared<PDFActionOpaque>(*this); }
PDFAnnotation::~PDFAnnotation() = default;
PDFOutline::~PDFOutline() = default;
std::shared_ptr<PDFDocument> PDFOutline::document() const { return nullptr; }
std::shared_ptr<PDFOutline> PDFOutline::childAtIndex(int) const { return nullptr; }
int PDFOutline::index() const { return -1; }
void PDFOutline::insertChild(const std::shared_ptr<PDFOutline>&, int) {}
void PDFOutline::removeFromParent() {}

PDFDisplayList::PDFDisplayList(std::shared_ptr<PDFDisplayListData> data) : d(std::move(data)) {}
PDFDisplayList::~PDFDisplayList() = default;
QSizeF PDFDisplayList::displaySize(PDFDisplayBox) const { return {}; }
QSize PDFDisplayList::imageSize(PDFDisplayBox, qreal) const { return {1, 1}; }
QTransform PDFDisplayList::transformForBox(PDFDisplayBox) const { return {}; }
int PDFDisplayList::rotation() const { return 0; }
QImage PDFDisplayList::render(const PDFRenderRequest&, const std::atomic<bool>*) const { return {}; }
bool PDFDisplayList::includesAnnotations() const { return true; }

PDFSelection::PDFSelection(const std::shared_ptr<PDFDocument>& document) : m_document(document) {}
PDFSelection::PDFSelection(const std::shared_ptr<PDFPage>&, int, int) {}
bool PDFSelection::isEmpty() const { return true; }
std::vector<std::shared_ptr<PDFPage>> PDFSelection::pages() const { return {}; }
QString PDFSelection::string() const { return {}; }
QRectF PDFSelection::boundsForPage(const PDFPage*) const { return {}; }
std::vector<PDFSelection> PDFSelection::selectionsByLine() const { return {}; }
std::vector<QPolygonF> PDFSelection::quadsForPage(const PDFPage*) const { return {}; }
int PDFSelection::numberOfTextRangesOnPage(const PDFPage*) const { return 0; }
PDFTextRange PDFSelection::rangeAtIndex(int, const PDFPage*) const { return {nullptr, -1, 0}; }
void PDFSelection::addSelection(const PDFSelection&) {}
void PDFSelection::addSelections(const std::vector<PDFSelection>&) {}
void PDFSelection::extendSelectionAtStart(int) {}
void PDFSelection::extendSelectionAtEnd(int) {}
bool PDFSelection::operator==(const PDFSelection& o) const { return m_ranges.size() == o.m_ranges.size(); }
void PDFSelection::addRange(const PDFTextRange&) {}
void PDFSelection::normalise() {}

PDFPage::PDFPage() : d(std::make_unique<PDFPagePrivate>()) {}
PDFPage::~PDFPage() = default;
bool PDFPage::initWithImage(const QImage&) { return false; }
bool PDFPage::initWithImageFile(const QString&) { return false; }
std::shared_ptr<PDFDocument> PDFPage::document() const { return nullptr; }
int PDFPage::pageIndex() const { return -1; }
QString PDFPage::label() const { return {}; }
QRectF PDFPage::boundsForBox(PDFDisplayBox) const { return {0, 0, 612, 792}; }
void PDFPage::setBoundsForBox(const QRectF&, PDFDisplayBox) {}
int PDFPage::rotation() const { return 0; }
void PDFPage::setRotation(int) {}
QSizeF PDFPage::displaySize(PDFDisplayBox) const { return {612, 792}; }
QTransform PDFPage::transformForBox(PDFDisplayBox) const { return QTransform(1, 0, 0, -1, 0, 792); }
QString PDFPage::string() const { return {}; }
int PDFPage::numberOfCharacters() const { return 0; }
QRectF PDFPage::characterBoundsAtIndex(int) const { return {}; }
int PDFPage::characterIndexAtPoint(QPointF) const { return -1; }
PDFSelection PDFPage::selectionForRect(const QRectF&) const { return {}; }
PDFSelection PDFPage::selectionFromPointToPoint(QPointF, QPointF) const { return {}; }
PDFSelection PDFPage::selectionForWordAtPoint(QPointF) const { return {}; }
PDFSelection PDFPage::selectionForLineAtPoint(QPointF) const { return {}; }
PDFSelection PDFPage::selectionForRange(int, int) const { return {}; }
std::vector<PDFLink> PDFPage::links() const { return {}; }
const std::vector<std::shared_ptr<PDFAnnotation>>& PDFPage::annotations() const { return d->annotations; }
void PDFPage::addAnnotation(const std::shared_ptr<PDFAnnotation>&) {}
void PDFPage::removeAnnotation(const std::shared_ptr<PDFAnnotation>&) {}
bool PDFPage::displaysAnnotations() const { return true; }
void PDFPage::setDisplaysAnnotations(bool) {}
std::shared_ptr<const PDFDisplayList> PDFPage::displayList(bool) const { return nullptr; }
quint64 PDFPage::displayGeneration() const { return 0; }
void PDFPage::invalidateDisplay() {}
QImage PDFPage::imageForBox(PDFDisplayBox, qreal, bool) const { return {}; }
QImage PDFPage::thumbnailOfSize(QSize, PDFDisplayBox) const { return {}; }
QByteArray PDFPage::dataRepresentation() const { return {}; }

PDFDocument::PDFDocument() : d(std::make_unique<PDFDocumentPrivate>()) {}
PDFDocument::~PDFDocument() = default;
bool PDFDocument::initWithURL(const QUrl&) { return false; }
bool PDFDocument::initWithFile(const QString&) { return false; }
bool PDFDocument::initWithData(const QByteArray&) { return false; }
std::shared_ptr<PDFDocument> PDFDocument::documentWithFile(const QString&, QString*) { return nullptr; }
std::shared_ptr<PDFDocument> PDFDocument::documentWithData(const QByteArray&, QString*) { return nullptr; }
QString PDFDocument::lastError() const { return d->error; }
QUrl PDFDocument::documentURL() const { return {}; }
bool PDFDocument::isEncrypted() const { return false; }
bool PDFDocument::isLocked() const { return false; }
bool PDFDocument::unlockWithPassword(const QString&) { return false; }
bool PDFDocument::allowsPrinting() const { return true; }
bool PDFDocument::allowsCopying() const { return true; }
bool PDFDocument::allowsDocumentChanges() const { return true; }
bool PDFDocument::allowsCommenting() const { return true; }
bool PDFDocument::allowsContentAccessibility() const { return true; }
int PDFDocument::pageCount() const { return 0; }
std::shared_ptr<PDFPage> PDFDocument::pageAtIndex(int) { return nullptr; }
int PDFDocument::indexForPage(const PDFPage*) const { return -1; }
bool PDFDocument::insertPage(const std::shared_ptr<PDFPage>&, int) { return false; }
bool PDFDocument::removePageAtIndex(int) { return false; }
bool PDFDocument::exchangePageAtIndex(int, int) { return false; }
PDFDocumentDelegate* PDFDocument::delegate() const { return nullptr; }
void PDFDocument::setDelegate(PDFDocumentDelegate*) {}
std::shared_ptr<PDFOutline> PDFDocument::outlineRoot() { return nullptr; }
void PDFDocument::setOutlineRoot(const std::shared_ptr<PDFOutline>&) {}
PDFSelection PDFDocument::selectionForEntireDocument() { return {}; }
PDFSelection PDFDocument::selectionFromPage(const std::shared_ptr<PDFPage>&, QPointF, const std::shared_ptr<PDFPage>&, QPointF) { return {}; }
PDFSelection PDFDocument::selectionFromPage(const std::shared_ptr<PDFPage>&, int, const std::shared_ptr<PDFPage>&, int) { return {}; }
std::vector<PDFSelection> PDFDocument::findString(const QString&, int) { return {}; }
void PDFDocument::beginFindString(const QString&, int) {}
void PDFDocument::cancelFindString() {}
bool PDFDocument::isFinding() const { return false; }
QByteArray PDFDocument::dataRepresentation() { return {}; }
bool PDFDocument::writeToURL(const QUrl&) { return false; }
bool PDFDocument::writeToFile(const QString&) { return false; }
