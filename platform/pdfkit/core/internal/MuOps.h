#pragma once

#include "pdfkit/core/internal/Mu.h"

#include <functional>
#include <vector>

// Small MuPDF operations with fz_try inside and plain C values around it. The caller holds the
// document's lock. Each answers null/false/-1 on failure and fills the MuError.
namespace zvmu {

pdf_document* openFile(fz_context* ctx, const char* path, MuError* e);
// The opened bytes of `file`, read through a stream that ends as at the file's end once `*stop`
// is set (null: never), so that an open of a huge or damaged file (a repair scans every byte) can
// be given up from another thread within one buffer's read. The flag is checked for the
// document's whole life: set it only for a document that is then dropped.
pdf_document* openFile(fz_context* ctx, std::shared_ptr<const BackingFile> file,
                       std::shared_ptr<const std::atomic<bool>> stop, MuError* e);
pdf_document* openMemory(fz_context* ctx, const unsigned char* data, size_t size, MuError* e);
// The document as its first `baseSize` readable bytes and the `update` written for them
// (writeAppendedUpdate) make it: what another document read at the moment the update was made,
// opened apart from it, so it can be read without that document's lock. The bytes are read as the
// other document reads them (they are only ever appended to), the update is kept with the stream.
pdf_document* openWithUpdate(fz_context* ctx, std::shared_ptr<const BackingFile> file, size_t baseSize,
                             fz_buffer* update, MuError* e);

int countPages(fz_context* ctx, pdf_document* doc, MuError* e);
// Builds them now, however few pages were looked up.
void loadPageMaps(fz_context* ctx, DocCore* core);
// Whether the page maps (kept up to date through edits) are the ones MuPDF builds from the page
// tree as it is now; leaves those built, and the pages parsed to build them let go (tests).
bool pageMapsMatchTree(fz_context* ctx, DocCore* core);
// Drops the page maps when they are built (MuPDF counts loads and drops: one without the other
// leaves the maps for ever, or never builds them again).
void dropPageMaps(fz_context* ctx, pdf_document* doc);
// Drops the page dictionaries MuPDF parsed that only its table of objects holds and that are
// as the file has them, so they are parsed again when next wanted (the page tree's nodes stay);
// answers how many. Only at a quiet moment: the caller holds the document's lock and no borrowed
// object of the document.
// Needs the page maps (it finds the pages through them). Only the pages at `from` and the
// `count` after it when a count is given, so a long document can be let go in several holds.
int releaseParsedPages(fz_context* ctx, pdf_document* doc, int from = 0, int count = -1);
// The same for every object of the file MuPDF keeps parsed (page dictionaries, and what was parsed
// with them from the same object streams), by object number: those at `from` and the `count`
// after it when a count is given. Needs no page maps.
int releaseParsedObjects(fz_context* ctx, pdf_document* doc, int from = 0, int count = -1);
// The same for object `num` alone: whether it was let go.
bool releaseParsedObject(fz_context* ctx, pdf_document* doc, int num);
// For a document only this thread reads and nothing borrows from (a file read back to be checked
// or packed): lets go of every parsed object numbered in [from, to) that `doc` keeps, whatever
// its kind. What else holds one keeps it, and one wanted again is parsed again.
void forgetParsed(fz_context* c, pdf_document* doc, int from, int to);
// releaseParsedObjects over the whole document, a few thousand objects a hold of its lock so the
// main thread never waits long for it, while `goOn` (asked under the lock) holds. For workers.
int releaseParsedObjectsInHolds(DocCore* core, const std::function<bool()>& goOn = {});
// Parses every object of the file that is not parsed yet (a stream's dictionary, not its data);
// objects that do not parse are passed over. Answers how many it parsed.
int parseEveryObject(fz_context* ctx, pdf_document* doc);
// Gives the memory freed by letting many objects go back to the system. Takes the allocator's own
// locks for some milliseconds: call it on a worker, without the document's lock.
void returnFreedMemory();
// How many page dictionaries MuPDF keeps parsed, in every section of its table (tests).
int parsedPageObjects(fz_context* ctx, pdf_document* doc);
// How many nodes of the page tree it keeps parsed (tests).
int parsedPageTreeNodes(fz_context* ctx, pdf_document* doc);
// How many objects of any kind it keeps parsed (tests).
int parsedObjects(fz_context* ctx, pdf_document* doc);
// pdf_lookup_page_obj, always as a kept reference (drop it): while the page maps are built,
// MuPDF 1.21 answers the page object loaded anew and kept; without them, borrowed from the tree.
// Throws as MuPDF does, so only inside fz_try.
pdf_obj* lookupPageObject(fz_context* ctx, pdf_document* doc, int index);
// pdf_load_page without the reference MuPDF 1.21 leaves behind while the page maps are built.
// Throws as MuPDF does, so only inside fz_try.
pdf_page* loadPage(fz_context* ctx, pdf_document* doc, int index);
// The object number MuPDF's forward page map gives page `index`; 0 where the maps are not built
// or do not name the page.
int mappedPageNumber(const pdf_document* doc, int index);
// The page loaded and kept open until releasePage: while it is open, MuPDF answers every load
// of the same page with it instead of reading the page and all its annotations again. Null on
// failure.
pdf_page* holdPage(fz_context* ctx, pdf_document* doc, int index, MuError* e);
void releasePage(fz_context* ctx, pdf_page* page);
// Kept reference (drop it), or null. An indirect reference: with the page maps built, made
// from the object number without parsing the page.
pdf_obj* pageObject(fz_context* ctx, pdf_document* doc, int index, MuError* e);
// -1 when the page object is not in the document's page tree.
int pageNumber(fz_context* ctx, pdf_document* doc, pdf_obj* page);
// The same for an object number.
int pageNumberOfObject(fz_context* ctx, pdf_document* doc, int num);
// The same three for a document's core, under its lock: walks of the page tree are timed, and
// MuPDF's page maps are built once walking has cost about what building them costs.
pdf_obj* pageObject(fz_context* ctx, DocCore* core, int index, MuError* e);
int pageNumber(fz_context* ctx, DocCore* core, pdf_obj* page);
int pageNumberOfObject(fz_context* ctx, DocCore* core, int num);

// Whether a kid of the page tree is a node as MuPDF's page lookup tells one: a /Pages dictionary,
// or one with no type that has kids and no page's box. Anything else a node lists counts as one
// page. Throws as isPageDictionary does.
bool isTreeNode(fz_context* ctx, pdf_obj* kid);
// Whether `obj` is a page dictionary (/Type /Page). Throws as MuPDF does where `obj` is a
// reference whose object cannot be read: only inside fz_try.
bool isPageDictionary(fz_context* ctx, pdf_obj* obj);
// Whether `obj` is a dictionary of another kind than a page (a font, an image, an annotation, a
// catalog...), by its type, subtype or what only those kinds hold. Throws as isPageDictionary does.
bool isOfAnotherKindThanPage(fz_context* ctx, pdf_obj* obj);
// Whether `obj`, standing where the page tree holds a page, is a page whose /Type a damage
// changed (a flipped bit makes /Type /Page read /Qage), to be typed a page again: a dictionary
// that is no stream, no node, names no other kind (a font, an image, an annotation a broken tree
// lists among its kids stays what it is) and holds what only a page holds. Throws as
// isPageDictionary does.
bool isMistypedPage(fz_context* ctx, pdf_obj* obj);
// The object number of a page as the page tree gives it: a reference, or the dictionary one
// resolved to (0 for a direct object).
int objectNumberOf(fz_context* ctx, pdf_obj* page);

// Page-tree edits. The object must be an indirect page object of `doc`.
bool insertPageObject(fz_context* ctx, pdf_document* doc, int at, pdf_obj* page, MuError* e);
// Puts `pages` after the last page of a document whose pages all hang from its root node (one
// being made, as createEmptyDocument's), in one go: inserted one by one, each insertion looked
// for the last page among every page before it.
bool appendPagesToRoot(fz_context* ctx, pdf_document* doc, pdf_obj* const* pages, int count, MuError* e);
bool deletePage(fz_context* ctx, pdf_document* doc, int at, MuError* e, int* removed = nullptr);
// Whether climbing /Parent from page object `page` leads round in a circle (a damaged file names
// the page itself, or a node below the root, as a parent) or ends short of the tree's root (it
// names a missing object). MuPDF reads a page's inherited entries up that chain, and finds a
// page's number by the pages before it in the nodes it passes. May throw.
bool parentChainBroken(fz_context* ctx, pdf_document* doc, pdf_obj* page);
// Where that chain of page object `page` (an indirect reference, at `index`) is broken, hangs the
// page and the nodes above it where the tree read downwards holds them, and takes any /Parent off
// the root: MuPDF refuses to load a page whose chain loops, and reads a page whose chain ends as
// page 1 without what it inherits, where other readers (pdftotext, qpdf) show it. The mend is
// only in memory until the document is saved. Never throws.
void mendParentChain(fz_context* ctx, pdf_document* doc, pdf_obj* page, int index);
// mendParentChain for the page at `index`, found through the tree. Every way to a page's content
// (drawn, its text read) takes it first, so that the page reads the same whichever came first.
// Never throws.
void mendParentChainAt(fz_context* ctx, pdf_document* doc, int index);
// pdf_insert_page and pdf_delete_page with the place found through the page maps, which stay
// built and are brought up to date. False, with nothing changed, where the maps cannot tell the
// place (then MuPDF's own edit, which walks the tree, is for the caller to make). Throw as MuPDF
// does, leaving the maps for the caller to drop.
bool insertMappedPage(fz_context* ctx, pdf_document* doc, int at, pdf_obj* page);
bool deleteMappedPage(fz_context* ctx, pdf_document* doc, int at);
// Copies inherited /Resources, /MediaBox, /CropBox and /Rotate onto the page itself, so it
// keeps its look when it leaves its place in the tree.
void flattenInheritable(fz_context* ctx, pdf_obj* page);

bool setPageInt(fz_context* ctx, pdf_obj* page, pdf_obj* key, int value, MuError* e);
bool setPageRect(fz_context* ctx, pdf_obj* page, pdf_obj* key, fz_rect r, MuError* e);

// What recordPage takes from the page besides its contents.
enum RecordedMarks : int {
    recordContentsOnly = 0,
    recordAnnotations = 1,
    // Every annotation and form field, first made to show and print whatever its flags say. This
    // changes the document's flags, so only for a private copy (printing).
    recordEveryAnnotationShown = 2,
};
// Records page `number` (contents, and annotations as `marks` asks) into a display list.
// `cookie`, when given, lets the recording be called off; check its abort flag afterwards.
fz_display_list* recordPage(fz_context* ctx, pdf_document* doc, int number, int marks, MuError* e,
                            fz_cookie* cookie = nullptr);
// Text of page `number` straight from its contents (no display list); *ctm receives nothing:
// the result is in MuPDF's page space like the lists. A cookie lets the reading be called off
// (the text is then incomplete: see DocMutex::endYieldingWork).
fz_stext_page* extractPageText(fz_context* ctx, pdf_document* doc, int number, MuError* e, fz_cookie* cookie = nullptr);
// The same for the page object `page` (borrowed) standing at `number`, found without the page tree.
fz_stext_page* extractPageTextOf(fz_context* ctx, pdf_document* doc, pdf_obj* page, int number, MuError* e);
// Draws a list with the matrix over w x h premultiplied B, G, R, A pixels (QImage's
// ARGB32_Premultiplied, or RGB32 over an opaque fill, in little-endian memory) at `stride` bytes
// per row, already filled with the page's background. MuPDF polls cookie->abort while drawing.
bool drawList(fz_context* ctx, fz_display_list* list, fz_matrix m, int w, int h, int stride, unsigned char* samples,
              fz_cookie* cookie, MuError* e);
// Whether drawing the list over opaque paper can leave a pixel's alpha below 255: MuPDF's
// group, soft-mask and tile compositing can round it to 254, plain painting cannot. True when
// unsure (the list could not be read).
bool listMayLeaveAlphaBelowOpaque(fz_context* ctx, fz_display_list* list);

// A new one-page document showing an encoded image (any format MuPDF reads) at wPt x hPt
// points; with a size of 0, at the image's own resolution.
pdf_document* imagePageDocument(fz_context* ctx, const unsigned char* data, size_t size, float wPt, float hPt,
                                MuError* e);
// A new document with one blank page of the size.
pdf_document* blankPageDocument(fz_context* ctx, float wPt, float hPt, MuError* e);

// How to encrypt on writing: keep the document's own encryption (the default), or encrypt
// anew with the given method, permissions and passwords.
struct EncryptionChoice {
    int method = PDF_ENCRYPT_KEEP;
    int permissions = 0;
    const char* userPassword = "";
    const char* ownerPassword = "";
};
fz_buffer* writeDocument(fz_context* ctx, pdf_document* doc, MuError* e, const EncryptionChoice* encryption = nullptr);
// Whether MuPDF can append the document's changes to the file it was opened from: not when it
// had to repair the file (the offsets an update would build on are guesses) nor after
// redactions.
bool canAppendUpdate(fz_context* ctx, pdf_document* doc);
// The document's changes since opening as an update to append to the file it was opened from,
// whose `baseSize` bytes are at `base` (the caller reads them beforehand, so the write itself only
// makes the update): the update's bytes alone, or null. The document keeps reading the same bytes
// afterwards (unless it takes the update into them, adoptAppendedUpdate), so every later update is
// appended to them again and holds all changes made since. The objects in `leftOut` (ones nothing refers to any more) are
// listed in the update as free and none of their bytes written; the document itself keeps them.
fz_buffer* writeAppendedUpdate(fz_context* ctx, pdf_document* doc, const unsigned char* base, size_t baseSize,
                               const std::vector<int>& leftOut, MuError* e);
// Takes the objects numbered `from` and above out of the table of changes, as if never made: what
// writeAppendedUpdate added for an update that is not taken into the document (its cross-reference
// stream), which every later update would hold again. Nothing may refer to them.
void forgetObjectsFrom(fz_context* ctx, pdf_document* doc, int from);
// Takes the update at `update` (written by writeAppendedUpdate for the `baseSize` bytes at `base`,
// which the document reads) as following those bytes: `keepBytes` puts it after them in the
// document's own keeping, and from then on every object the update holds is read from it, and
// those nothing else holds are let go now; later updates are written for the bytes with this one.
// Answers how many objects were let go, or -1 where nothing changed (the update does not read
// back as written, an encrypted document, `keepBytes` failed). Under the document's lock, right
// after the update was made.
int adoptAppendedUpdate(fz_context* ctx, pdf_document* doc, const unsigned char* base, size_t baseSize,
                        const unsigned char* update, size_t updateSize, const std::function<bool()>& keepBytes);
// About how many bytes the objects made since opening take in the table of changes.
size_t newObjectsHeld(pdf_document* doc);
// How many object numbers the table of changes holds past those of the bytes the document reads:
// about how many objects were made since opening (or since an update was taken into the bytes).
int newObjectNumbers(pdf_document* doc);
// Whether `data` opens as an encrypted PDF and `password` unlocks it (or none is needed): a
// repaired encrypted file can come out of MuPDF's writer with its streams' encrypted bytes copied
// as they were and no encryption to read them with.
bool opensEncryptedWithPassword(fz_context* ctx, const unsigned char* data, size_t size, const char* password);
int documentPermissions(fz_context* ctx, pdf_document* doc);

} // namespace zvmu
