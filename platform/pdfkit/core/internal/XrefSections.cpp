/*
 * Walks the section's linked subsections, each a table of consecutive object numbers, and indexes
 * the one whose range holds `num`.
 */
#include "pdfkit/core/internal/XrefSections.h"

namespace zvmu {

const pdf_xref_entry* sectionEntry(pdf_document* doc, int section, int num)
{
    for (const pdf_xref_subsec* sub = doc->xref_sections[section].subsec; sub; sub = sub->next)
        if (num >= sub->start && num < sub->start + sub->len)
            return &sub->table[num - sub->start];
    return nullptr;
}

} // namespace zvmu
