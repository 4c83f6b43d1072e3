#pragma once

// The one place that brings MuPDF into the layer. Only implementation files include this.
//
// Rules for code that calls MuPDF:
// - Every call that can throw runs inside fz_try in a small function whose locals are plain C
//   values; such functions report failure through their return value and a MuError.
// - No C++ object with a destructor is created inside fz_try, and no C++ function that could
//   throw a C++ exception is called there.
// - Anything that touches a pdf_document holds that document's DocCore lock.

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <QString>

#include <memory>
#include <mutex>

namespace zvmu {

// A MuPDF error message, kept in a fixed buffer so it can be filled inside fz_catch.
struct MuError {
    char message[256] = {0};
    void set(fz_context* ctx) { fz_strlcpy(message, fz_caught_message(ctx), sizeof message); }
    void set(const char* text) { fz_strlcpy(message, text, sizeof message); }
    QString text() const { return QString::fromUtf8(message); }
};

// The calling thread's context: a clone of the process's base context, made on first use and
// dropped when the thread ends. The base context carries the locks, the shared store and the
// rate-limited message callbacks.
fz_context* ctx();

// One open pdf_document and the lock that serialises every use of it.
struct DocCore {
    pdf_document* doc = nullptr;
    std::recursive_mutex mutex;
    // Set after page-tree edits: MuPDF's page maps and number-keyed open pages are then stale.
    bool pageTreeDirty = false;

    explicit DocCore(pdf_document* document) : doc(document) {}
    ~DocCore();
    DocCore(const DocCore&) = delete;
    DocCore& operator=(const DocCore&) = delete;
};
using DocCorePtr = std::shared_ptr<DocCore>;

// A pdf_obj kept alive together with the document it belongs to.
struct ObjHandle {
    DocCorePtr core;
    pdf_obj* obj = nullptr;
    ObjHandle(DocCorePtr c, pdf_obj* o);
    ~ObjHandle();
};

// A new empty document, or null (with the reason) when MuPDF fails.
DocCorePtr createEmptyDocument(MuError* error);

inline QString fromPdfText(fz_context* ctx, pdf_obj* obj)
{
    const char* s = pdf_to_text_string(ctx, obj);
    return s ? QString::fromUtf8(s) : QString();
}

} // namespace zvmu
