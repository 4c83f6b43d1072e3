#pragma once

#include "pdfkit/core/internal/Mu.h"

// Reading and writing destinations and actions as PDF objects, in plain C values.
namespace zvmu {

struct RawDest {
    int page = -1; // page index; for remote destinations the index in the other file
    int pageIsRemote = 0;
    float x = 0, y = 0, zoom = 0;
    int hasX = 0, hasY = 0, hasZoom = 0; // user space; missing values are "unspecified"
    // A view other than /XYZ (/Fit, /FitH, /FitV, /FitR, /FitB, /FitBH, /FitBV): its name, empty
    // for /XYZ, and its numbers as the array gives them, NaN for null.
    char fit[8] = {0};
    int fitCount = 0;
    float fitNumbers[4] = {0, 0, 0, 0};
};

enum RawActionKind { ActionNone = 0, ActionGoTo, ActionGoToR, ActionURI, ActionNamed, ActionOther };

struct RawAction {
    int kind = ActionNone;
    RawDest dest;
    char text[4096] = {0};  // URI, file name or action name
    char subtype[64] = {0}; // /S of other actions
    pdf_obj* obj = nullptr; // the action dictionary (borrowed)
};

// The destination a named destination (a name or string) stands for, or null: borrowed.
pdf_obj* lookupNamedDest(fz_context* ctx, pdf_document* doc, pdf_obj* needle);
// Resolves a destination (array, name or string of a named destination, or a dict with /D).
void parseDest(fz_context* ctx, pdf_document* doc, pdf_obj* dest, RawDest* out);
void parseAction(fz_context* ctx, pdf_document* doc, pdf_obj* action, RawAction* out);

// A new destination array, [page /XYZ x y zoom] or the view `d->fit` names with its numbers;
// `page` is a page object or, for remote destinations, null with `remoteIndex` used instead.
pdf_obj* newDestArray(fz_context* ctx, pdf_document* doc, pdf_obj* page, int remoteIndex, const RawDest* d);

} // namespace zvmu
