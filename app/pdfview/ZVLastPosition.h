#pragma once

#include <QByteArray>

class PDFView;
class ZVScaleModeController;

// The last reading position of a view's document: where it was read, at what scale and in
// which display mode, kept in an extended attribute of the PDF file so it travels with the
// file. The application view calls these when it lets a document go (save) and after it has
// loaded one (restore).
namespace ZVLastPosition {

// The record of the view as it stands (its current destination, scale mode and factor, display
// mode), archived.
QByteArray currentRecord(const PDFView& view, const ZVScaleModeController& scaling);

// Stores the record in the view's document as the one extended attribute to write with the
// file at its next save. Nothing when the view shows no application document.
void saveStatus(PDFView* view, const ZVScaleModeController* scaling);

// True when the view's document has a file and that file carries the attribute, whatever its
// value.
bool hasSavedStatus(const PDFView* view);

// Applies the record on the document's file to the view: display mode, then scale, then
// position. Every value is checked before use (display modes the view knows, a finite positive
// factor within the view's range, a page of the document); what cannot be used is skipped, and
// what was applied before stays applied.
void restoreStatus(PDFView* view, ZVScaleModeController* scaling);

} // namespace ZVLastPosition
