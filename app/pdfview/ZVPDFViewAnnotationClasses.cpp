// The program's classes for the annotations a shown document reads from its file; markup has
// its own registration beside the markup command.
#include "pdfview/ZVPDFView.h"

#include "annotations/ZVAnnotationClasses.h"

namespace {

template <typename Class>
void registerClass(const QString& subtype)
{
    ZVPDFView::registerAnnotationMaker(subtype, [] { return std::make_shared<Class>(); });
}

// Done when the library loads, before any document is opened.
const bool registeredProgramClasses = [] {
    registerClass<ZVAnnotationInk>(PDFAnnotationSubtypeInk);
    registerClass<ZVAnnotationLine>(PDFAnnotationSubtypeLine);
    registerClass<ZVAnnotationCircle>(PDFAnnotationSubtypeCircle);
    registerClass<ZVAnnotationSquare>(PDFAnnotationSubtypeSquare);
    registerClass<ZVAnnotationFreeText>(PDFAnnotationSubtypeFreeText);
    registerClass<ZVAnnotationText>(PDFAnnotationSubtypeText);
    return true;
}();

} // namespace
