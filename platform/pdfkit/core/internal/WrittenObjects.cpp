// A written file's objects parsed and its streams decoded, and work shared on a written file, on
// several threads at once.
#include "pdfkit/core/internal/WrittenObjects.h"
#include "pdfkit/core/internal/MuAllocator.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/XrefSections.h"

#include <QThread>

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>

namespace zvmu {

namespace {

// Objects a block: enough that a thread's blocks are few, few enough that a block's parsed
// objects stay small beside the file.
constexpr int kBlock = 1024;
// Streams and blocks dealt to a share at a time: a run of them, as what an object reaches is
// mostly in the same run, few enough that the shares' work stays even.
constexpr int kRun = 8;
// Below this many objects a file is read on the calling thread alone.
constexpr int kObjectsForThreads = 4096;
// At most this many threads read a file's objects at once, beside the caller reading its pages:
// the check of a save, not a reason to take every core from the window.
constexpr int kMostThreads = 3;

} // namespace

// A stream of the written file is decoded through its filters, so a stream written with a
// filter its bytes do not follow shows here and not when a reader draws the page. Image streams
// are left out: their filters decode pixels, which costs what drawing them costs, and the
// serialiser copies them without re-encoding.
void decodeWrittenStream(fz_context* c, pdf_document* doc, pdf_obj* obj, int num, int* undecodable)
{
    if (*undecodable || !pdf_obj_num_is_stream(c, doc, num))
        return;
    if (pdf_name_eq(c, pdf_dict_get(c, obj, PDF_NAME(Subtype)), PDF_NAME(Image)))
        return;
    if (!streamDecodes(c, doc, num))
        *undecodable = num;
}

namespace {

// One share of the work done on a thread of its own, with the file opened again there.
void doShareAlone(const WrittenFileOnThreads::Work* work, const std::string& path, const std::string& user,
                  const std::string& owner, int share, int of, WrittenObjectsFound* found)
{
    fz_context* c = newLonelyContext();
    if (!c) {
        found->read = false;
        found->error.set("no memory for a context");
        return;
    }
    pdf_document* doc = nullptr;
    fz_var(doc);
    fz_try(c)
    {
        doc = pdf_open_document(c, path.c_str());
        if (pdf_needs_password(c, doc) && !pdf_authenticate_password(c, doc, user.c_str())
            && !pdf_authenticate_password(c, doc, owner.c_str()))
            fz_throw(c, FZ_ERROR_GENERIC, "its password does not open it");
        found->repaired = pdf_was_repaired(c, doc);
        if (!found->repaired)
            (*work)(c, doc, share, of, found);
    }
    fz_always(c) pdf_drop_document(c, doc);
    fz_catch(c)
    {
        found->read = false;
        found->error.set(c);
    }
    fz_drop_context(c);
}

} // namespace

fz_context* newLonelyContext()
{
    constexpr size_t kStore = 8 << 20;
    fz_context* c = fz_new_context(allocator(), nullptr, kStore);
    if (c) {
        fz_set_error_callback(
            c, [](void*, const char*) {}, nullptr);
        fz_set_warning_callback(
            c, [](void*, const char*) {}, nullptr);
    }
    return c;
}

bool streamDecodes(fz_context* c, pdf_document* doc, int num)
{
    // MuPDF reads a broken stream as far as it decodes and only warns; the stream says it stopped.
    fz_stream* stream = nullptr;
    fz_buffer* buffer = nullptr;
    int truncated = 0;
    fz_var(stream);
    fz_var(buffer);
    fz_var(truncated);
    fz_try(c)
    {
        stream = pdf_open_stream_number(c, doc, num);
        buffer = fz_read_best(c, stream, 0, &truncated, 0);
        truncated = truncated || stream->error;
    }
    fz_always(c)
    {
        fz_drop_buffer(c, buffer);
        fz_drop_stream(c, stream);
    }
    fz_catch(c) truncated = 1;
    return !truncated;
}

ObjectStreamMembers::ObjectStreamMembers(fz_context* c, pdf_document* doc)
{
    const int n = pdf_xref_len(c, doc);
    std::vector<std::pair<int, int>> held; // (stream, object)
    for (int num = 1; num < n; ++num) {
        const pdf_xref_entry* entry = pdf_get_xref_entry_no_null(c, doc, num);
        if (entry->type == 'o' && entry->ofs > 0 && entry->ofs < n)
            held.emplace_back(int(entry->ofs), num);
    }
    std::sort(held.begin(), held.end());
    m_members.reserve(held.size());
    for (const auto& [stream, num] : held) {
        if (m_streamNumbers.empty() || m_streamNumbers.back() != stream) {
            m_streamNumbers.push_back(stream);
            m_firstMember.push_back(int(m_members.size()));
        }
        m_members.push_back(num);
    }
    m_firstMember.push_back(int(m_members.size()));
}

int ObjectStreamMembers::streamHolding(fz_context* c, pdf_document* doc, int num) const
{
    if (num <= 0 || num >= pdf_xref_len(c, doc))
        return -1;
    const pdf_xref_entry* entry = pdf_get_xref_entry_no_null(c, doc, num);
    if (entry->type != 'o')
        return -1;
    const auto found = std::lower_bound(m_streamNumbers.begin(), m_streamNumbers.end(), int(entry->ofs));
    return found != m_streamNumbers.end() && *found == entry->ofs ? int(found - m_streamNumbers.begin()) : -1;
}

void ObjectStreamMembers::forget(fz_context* c, pdf_document* doc, int index) const
{
    auto drop = [&](int num) {
        pdf_xref_entry* entry = pdf_get_xref_entry_no_null(c, doc, num);
        if (entry->obj) {
            pdf_drop_obj(c, entry->obj);
            entry->obj = nullptr;
        }
    };
    for (const int* member = membersBegin(index); member != membersEnd(index); ++member)
        drop(*member);
    drop(streamNumber(index));
}

void findInWrittenObjects(fz_context* c, pdf_document* doc, int share, int of, WrittenObjectsFound* found,
                          const WrittenObjectVisitor* visit, bool decode)
{
    // What a visitor reads beyond the run's objects is let go every so many runs.
    constexpr int kForgetEvery = 16;
    const int n = pdf_xref_len(c, doc);
    pdf_obj* obj = nullptr;
    // Made before the fz_try, whose jumps would skip its destructor.
    std::optional<ObjectStreamMembers> streams;
    fz_var(obj);
    fz_try(c)
    {
        streams.emplace(c, doc);
        const int units = streams->streams() + (n + kBlock - 1) / kBlock;
        int read = 0;
        for (int unit = share * kRun; unit < units && !pdf_was_repaired(c, doc);
             unit += unit % kRun == kRun - 1 ? (of - 1) * kRun + 1 : 1) {
            if (visit && ++read % kForgetEvery == 0)
                forgetParsed(c, doc, 0, n);
            if (unit < streams->streams()) {
                // The objects in a stream are no streams: parsing them is all there is to read.
                for (const int* member = streams->membersBegin(unit);
                     member != streams->membersEnd(unit) && !pdf_was_repaired(c, doc); ++member) {
                    obj = pdf_load_object(c, doc, *member);
                    if (visit)
                        (*visit)(c, doc, *member, obj);
                    pdf_drop_obj(c, obj);
                    obj = nullptr;
                }
                streams->forget(c, doc, unit);
                continue;
            }
            const int block = unit - streams->streams();
            const int from = std::max(1, block * kBlock), to = std::min(n, (block + 1) * kBlock);
            for (int num = from; num < to && !pdf_was_repaired(c, doc); ++num) {
                // One held in an object stream was read with its stream, unless it names none.
                const pdf_xref_entry* entry = pdf_get_xref_entry(c, doc, num);
                const bool inStream = entry && entry->type == 'o' && entry->ofs > 0 && entry->ofs < n;
                if (!entry || !isInUse(*entry) || inStream)
                    continue;
                obj = pdf_load_object(c, doc, num);
                if (decode)
                    decodeWrittenStream(c, doc, obj, num, &found->undecodable);
                if (visit)
                    (*visit)(c, doc, num, obj);
                pdf_drop_obj(c, obj);
                obj = nullptr;
            }
            // With what a stream's dictionary named of other objects (its length, its filter's
            // parameters), object streams among them.
            forgetParsed(c, doc, 0, n);
        }
        found->repaired = found->repaired || pdf_was_repaired(c, doc);
    }
    fz_always(c) pdf_drop_obj(c, obj);
    fz_catch(c) fz_rethrow(c);
}

WrittenFileOnThreads::WrittenFileOnThreads(const char* path, const char* user, const char* owner, int firstShare,
                                           int of, Work work)
    : m_work(std::move(work))
    , m_firstShare(firstShare)
    , m_of(of)
{
    for (int share = firstShare; share < of; ++share) {
        m_found.push_back(std::make_unique<WrittenObjectsFound>());
        try {
            m_threads.emplace_back(doShareAlone, &m_work, std::string(path), std::string(user), std::string(owner),
                                   share, of, m_found.back().get());
        } catch (const std::system_error&) {
            m_threads.emplace_back(); // done by the caller
        }
    }
}

WrittenFileOnThreads::~WrittenFileOnThreads()
{
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
}

void WrittenFileOnThreads::finish(fz_context* c, pdf_document* doc, WrittenObjectsFound* found)
{
    for (size_t i = 0; i < m_threads.size(); ++i) {
        if (m_threads[i].joinable())
            m_threads[i].join();
        else
            m_work(c, doc, m_firstShare + int(i), m_of, m_found[i].get());
    }
    // A failure in any share is the file's (the first share's named), as a repair is; of the
    // streams that do not decode, the lowest-numbered is named, as one thread reading in order
    // would have named it.
    for (const auto& share : m_found) {
        if (!found->read || found->repaired)
            return;
        if (!share->read) {
            found->read = false;
            found->error = share->error;
        }
        found->repaired = share->repaired;
        if (share->undecodable && (!found->undecodable || share->undecodable < found->undecodable))
            found->undecodable = share->undecodable;
    }
}

int WrittenFileOnThreads::threadsFor(int objects)
{
    if (objects < kObjectsForThreads)
        return 0;
    return std::clamp(QThread::idealThreadCount() - 1, 1, kMostThreads);
}

} // namespace zvmu
