#pragma once

#include "pdfkit/core/internal/Mu.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace zvmu {

// A font as MuPDF loads it for drawing (`resources`: where a Type 3 font's glyphs find theirs):
// the font it draws with and how it is taken (substituted, stretched to the widths), its flags,
// writing mode, widths and character mappings; 0 where it does not load. Never throws.
uint64_t loadedFontDigest(fz_context* c, pdf_document* doc, pdf_obj* resources, pdf_obj* font);

// A digest of what a value of a PDF file reaches, references followed and object numbers left
// out. `known` is false where the walk could not be finished (too deep, MuPDF threw): such a
// digest equals no other, so whatever compares it reads the objects for itself.
struct GraphDigest {
    uint64_t first = 0;
    uint64_t second = 0;
    bool known = false;
    bool operator==(const GraphDigest& other) const
    {
        return known && other.known && first == other.first && second == other.second;
    }
};

// A digest folded to 64 bits, for holding many at once (an annotation's, for every place on every
// page of a long document): 0 where the digest is not known, which equals no other.
struct FoldedDigest {
    uint64_t value = 0;
    static FoldedDigest of(const GraphDigest& digest)
    {
        if (!digest.known)
            return {};
        const uint64_t folded = digest.first ^ (digest.second * 0x9E3779B97F4A7C15ull);
        return {folded ? folded : 1};
    }
    bool operator==(const FoldedDigest& other) const { return value != 0 && value == other.value; }
};

// Digests of the object graph the pages of one document draw with, so that a written file can
// be compared with the document it was written from without drawing a page: two files holding
// the same objects under other numbers (a file written whole, packed and numbered anew) give
// the same digests, while a reference that reads as another object (a number a new object took,
// an object a repair lost, a font a mending retyped) gives another. A font gives its entries and,
// with streams decoded (a closer look), how MuPDF loads it: there an entry naming nothing is left
// out of a font as out of any dictionary (a writer may leave it out), the font loaded telling
// where MuPDF reads it otherwise than none (widths naming nothing read as zero widths).
//
// References to pages and page-tree nodes are not followed (a link's destination, an
// annotation's /P): they would reach the whole document; they count as "a page". A stream gives
// its dictionary and its data: as stored (cheap, but a writer that compresses it again changes
// that) or decoded (images, whose decoding is costly and changes nothing a writer does, are taken
// as stored either way). What an object reaches is kept by its number, so objects shared by many
// pages (fonts, images) are read once.
//
// For a document only this thread reads (a file opened apart to be checked). Never throws.
class GraphDigests {
public:
    enum class Streams { stored, decoded };
    GraphDigests(fz_context* c, pdf_document* doc, Streams streams);

    // What page dictionary `page` draws its content with: /Contents, and its /Resources,
    // /MediaBox, /CropBox and /UserUnit, inherited from the nodes above it where it has none.
    // Its turn is left out (a user turns pages, and a turn moves no character of its text).
    GraphDigest ofPageContent(pdf_obj* page);
    // An annotation as a reader shows it: every entry but its page and where it leads (/P,
    // /Dest and its actions), with what they reach.
    GraphDigest ofAnnotation(pdf_obj* annot);
    // What a value reaches.
    GraphDigest ofValue(pdf_obj* value);

private:
    struct Walk;
    fz_context* m_ctx;
    pdf_document* m_doc;
    Streams m_streams;
    // By object number: what the object reaches, where that does not depend on how it was
    // reached (no reference back to an object being walked above it).
    std::unordered_map<int, GraphDigest> m_known;
    // By object number: what an annotation reaches, its page and where it leads left out.
    std::unordered_map<int, GraphDigest> m_annotations;
};

} // namespace zvmu
