#pragma once

#include "pdfkit/core/internal/Mu.h"

#include <memory>
#include <thread>
#include <vector>

namespace zvmu {

// What parsing a written file's objects found.
struct WrittenObjectsFound {
    bool read = true; // false: MuPDF threw, for `error`
    MuError error;
    bool repaired = false; // the file read only after repair
    int undecodable = 0;   // the lowest-numbered stream that does not decode
};

// Parses share `share` of `of` of the objects of a file written whole, open in `doc`, and decodes
// each stream but images, stopping at the first sign of repair. The objects are taken in blocks
// of consecutive numbers, dealt in turn, and each block's parsed objects are let go once it is
// read, so reading a file holds about one block of it. Throws: only inside fz_try.
void findInWrittenObjects(fz_context* c, pdf_document* doc, int share, int of, WrittenObjectsFound* found);

// Whether stream `num` of `doc` decodes to its end.
bool streamDecodes(fz_context* c, pdf_document* doc, int num);

// Decodes written object `num` (`obj`) where it is a stream but an image, and sets *undecodable
// to its number where it does not decode to its end (and none was found before).
// Throws: only inside fz_try.
void decodeWrittenStream(fz_context* c, pdf_document* doc, pdf_obj* obj, int num, int* undecodable);

// Lets go of the parsed objects numbered in [from, to) that `doc` keeps: what else holds one
// keeps it, and one wanted again is parsed again.
void forgetParsed(fz_context* c, pdf_document* doc, int from, int to);

// A written file's objects read in shares on threads of their own, each with a document of its
// own opened on the file (a MuPDF document serves one thread at a time), while the caller reads
// the file's pages, and then `finish`es. The threads are joined when this goes.
class WrittenObjectsOnThreads {
public:
    WrittenObjectsOnThreads(const char* path, const char* user, const char* owner, int threads);
    ~WrittenObjectsOnThreads();
    WrittenObjectsOnThreads(const WrittenObjectsOnThreads&) = delete;
    WrittenObjectsOnThreads& operator=(const WrittenObjectsOnThreads&) = delete;

    // Waits for every thread, and folds what they found into `found`. A share whose thread
    // could not be started is read here, in `doc`. Throws: only inside fz_try.
    void finish(fz_context* c, pdf_document* doc, WrittenObjectsFound* found);

    // How many threads read a file of `objects` objects: none (the caller reads them) below a
    // size where a thread's start and its own opening of the file cost more than they save.
    static int threadsFor(int objects);

private:
    std::vector<std::unique_ptr<WrittenObjectsFound>> m_found;
    std::vector<std::thread> m_threads;
};

} // namespace zvmu
