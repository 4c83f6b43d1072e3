#pragma once

#include "pdfkit/core/internal/Mu.h"

#include <functional>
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

// The objects of a written file by the object stream that holds them. Parsing one object of an
// object stream parses every object in it, and a whole file is packed in the order its objects
// are reached, not in the order of their numbers: a page and what it draws with share a stream,
// numbered thousands apart. What was parsed is let go a stream at a time, or it stays parsed
// until its own number comes, and reading the pages in order, or the objects by number, parsed
// the whole file before letting anything go.
class ObjectStreamMembers {
public:
    // Reads the cross-reference table of `doc` (nothing is parsed). Throws: only inside fz_try.
    ObjectStreamMembers(fz_context* c, pdf_document* doc);
    int streams() const { return int(m_streamNumbers.size()); }
    // The object number of stream `index`, and the objects it holds.
    int streamNumber(int index) const { return m_streamNumbers[size_t(index)]; }
    const int* membersBegin(int index) const { return m_members.data() + m_firstMember[size_t(index)]; }
    const int* membersEnd(int index) const { return m_members.data() + m_firstMember[size_t(index) + 1]; }
    // The index of the object stream holding object `num` of `doc`, -1 where none does.
    // Throws: only inside fz_try.
    int streamHolding(fz_context* c, pdf_document* doc, int num) const;
    // Lets go of what `doc` keeps parsed of stream `index`: its objects, and its own dictionary.
    void forget(fz_context* c, pdf_document* doc, int index) const;

private:
    std::vector<int> m_streamNumbers; // ascending
    std::vector<int> m_firstMember;   // per stream, into m_members, and one past the last
    std::vector<int> m_members;       // by stream
};

// Shown each object findInWrittenObjects parses: its number and the object (borrowed).
// Throws: only inside fz_try.
using WrittenObjectVisitor = std::function<void(fz_context* c, pdf_document* doc, int num, pdf_obj* obj)>;

// Parses share `share` of `of` of the objects of a file written whole, open in `doc`, and decodes
// each stream but images, stopping at the first sign of repair. The objects are taken an object
// stream at a time, and those in none in blocks of consecutive numbers, dealt in runs (a whole
// file is packed in the order its objects are reached, so what an object reaches is mostly in
// the same run), and what each parsed is let go once it is read, so reading a file holds about a
// few streams or blocks of it. Each object is shown to `visit` where given.
// Throws: only inside fz_try.
// With `decode` false, streams are not decoded (a file read for what its objects hold, not
// checked).
void findInWrittenObjects(fz_context* c, pdf_document* doc, int share, int of, WrittenObjectsFound* found,
                          const WrittenObjectVisitor* visit = nullptr, bool decode = true);

// A context for reading a written file, of its own and not a clone of the process's: a clone takes
// the process's lock around every allocation, which the window's threads take too, and threads
// reading a file at once spent their time waiting on it. Nothing made in it is shared, so it needs
// no locks; its store is small and goes with it. What MuPDF says of a damaged file is not shown:
// the check answers for it. Null where there is no memory for it; fz_drop_context drops it.
fz_context* newLonelyContext();

// Whether stream `num` of `doc` decodes to its end.
bool streamDecodes(fz_context* c, pdf_document* doc, int num);

// Decodes written object `num` (`obj`) where it is a stream but an image, and sets *undecodable
// to its number where it does not decode to its end (and none was found before).
// Throws: only inside fz_try.
void decodeWrittenStream(fz_context* c, pdf_document* doc, pdf_obj* obj, int num, int* undecodable);

// Work on a written file shared among threads of their own, each with a context and a document
// of its own opened on the file (a MuPDF document serves one thread at a time), while the caller
// does other work, or a share of its own, and then `finish`es. The threads are joined when this
// goes.
class WrittenFileOnThreads {
public:
    // Share `share` of `of` of the work, in `doc`, opened in `c`; what it found goes into `found`.
    // Throws: only inside fz_try.
    using Work = std::function<void(fz_context* c, pdf_document* doc, int share, int of, WrittenObjectsFound* found)>;

    // Starts a thread for each share from `firstShare` to `of`.
    WrittenFileOnThreads(const char* path, const char* user, const char* owner, int firstShare, int of, Work work);
    ~WrittenFileOnThreads();
    WrittenFileOnThreads(const WrittenFileOnThreads&) = delete;
    WrittenFileOnThreads& operator=(const WrittenFileOnThreads&) = delete;

    // Waits for every thread, and folds what they found into `found`. A share whose thread
    // could not be started is done here, in `doc`. Throws: only inside fz_try.
    void finish(fz_context* c, pdf_document* doc, WrittenObjectsFound* found);

    // How many threads share work on a file of `objects` objects: none (the caller does it all)
    // below a size where a thread's start and its own opening of the file cost more than they
    // save.
    static int threadsFor(int objects);

private:
    Work m_work;
    int m_firstShare = 0;
    int m_of = 0;
    std::vector<std::unique_ptr<WrittenObjectsFound>> m_found;
    std::vector<std::thread> m_threads;
};

} // namespace zvmu
