#pragma once

#include "pdfkit/core/internal/Mu.h"
#include "pdfkit/core/internal/PageLooks.h"

#include <unordered_map>
#include <vector>

namespace zvmu {

// A damaged file can refer to objects it lacks: a font's /FontFile or an annotation's /AP naming
// a number past the end of its table (a truncated file, a broken table, a mistaken writer). MuPDF
// numbers a new object with the table's length, so without care the next annotation drawn takes
// such a number, and the font or the appearance then reads as the annotation, for every reader of
// the saved file. New objects are numbered above the highest number the file refers to instead.

// How far the reading of the file's references has come, and what the file's pages showed when
// first read. Under the document's lock.
struct ReferenceScan {
    int next = 1;                        // the next object number to read
    int end = -1;                        // the length of the table read (set at the first step)
    int highest = 0;                     // the highest object number referred to so far
    std::vector<char> objectStreamsRead; // by object number
    bool done = false;
    bool numbered = false; // new objects are numbered above `highest`
    // By page object number, what each page whose annotations were read showed then: the check
    // of a written file compares the pages a save wrote again with it.
    std::unordered_map<int, PageLooks> looksFirstRead;
};

// Reads the references of up to `count` objects of the file, from where the scan stands, without
// parsing them into the document (a batch of a worker's, between which the lock is let go). The
// objects of an object stream are read together, with the first object that lies in it.
void readReferences(fz_context* ctx, pdf_document* doc, ReferenceScan* scan, int count);

// Finishes reading the references and makes the document number new objects above the highest
// number any object refers to. Every change that can add objects to a document calls it first
// (under the lock); it does its work once, and usually finds it done by the worker that reads a
// document's pages after opening.
void numberNewObjectsAboveReferences(fz_context* ctx, DocCore* core);

// Notes what `page` shows, the first time its annotations are read (under the lock).
void noteLooksFirstRead(fz_context* ctx, DocCore* core, pdf_obj* page);

} // namespace zvmu
