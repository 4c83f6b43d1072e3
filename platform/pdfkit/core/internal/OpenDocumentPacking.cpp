// Packing the open document straight into a whole file. MuPDF's whole write parsed every object
// of the file and kept it parsed, and the file it made was read back and parsed again to be
// packed into object streams: over a second and some 80 MB for a 6.5 MB file of 2,415 pages,
// most of it held after the save. Here each object is parsed, copied, written and let go in turn.
#include "pdfkit/core/internal/OpenDocumentPacking.h"

#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/MuTry.h"
#include "pdfkit/core/internal/PackedFileWriter.h"
#include "pdfkit/core/internal/Reachable.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zvmu {

namespace {

// Object `num` (kept) into *obj: false where it cannot be read. A null object reads as null.
bool loadObject(fz_context* ctx, pdf_document* doc, int num, pdf_obj** obj)
{
    pdf_obj* loaded = nullptr;
    fz_var(loaded);
    const bool ok = tryMu(ctx, [&] { loaded = pdf_load_object(ctx, doc, num); });
    *obj = loaded;
    return ok;
}

class OpenDocumentPacker {
public:
    OpenDocumentPacker(fz_context* ctx, pdf_document* doc, int length)
        : m_ctx(ctx)
        , m_doc(doc)
        , m_length(length)
        , m_renumber(size_t(length), 0)
        , m_state(size_t(length), 0)
    {
    }

    QByteArray pack(bool pagesRemoved, qsizetype expectedSize, std::vector<int>* numbers)
    {
        m_pagesGo = pagesRemoved;
        int version = 17;
        tryMu(m_ctx, [&] { version = pdf_version(m_ctx, m_doc); });
        PackedFileWriter writer(m_ctx, 1, version, expectedSize);
        m_writer = &writer;
        m_numbers = numbers;
        numbers->assign(1, 0);
        // Objects are numbered as they are first referred to and written as they are reached:
        // each is read once, and let go once written.
        pdf_obj* trailer = nullptr;
        pdf_obj* pages = nullptr;
        fz_var(trailer);
        fz_var(pages);
        QByteArray file;
        const bool read = tryMu(m_ctx, [&] {
            trailer = pdf_deep_copy_obj(m_ctx, pdf_trailer(m_ctx, m_doc));
            pdf_set_obj_parent(m_ctx, trailer, 0);
            pages = pdf_dict_getp(m_ctx, pdf_trailer(m_ctx, m_doc), "Root/Pages");
        });
        const int root = read && pdf_is_indirect(m_ctx, pages) ? pdf_to_num(m_ctx, pages) : 0;
        if (root > 0)
            markCountedKids(root);
        bool ok = root > 0 && renumberReferences(trailer);
        if (ok)
            ok = writePageTree(root) && writePending() && writeSetAside() && writeGroups();
        if (ok)
            file = writer.finish(trailer);
        pdf_drop_obj(m_ctx, trailer);
        return file;
    }

private:
    enum : uint8_t { kInTree = 1, kWritten = 2, kSetAside = 4, kKid = 8, kTreeNode = 16 };

    // A walk down a page tree from its root, first kid first, reaching each object once: the
    // walker reads each object `next` gives and `enter`s the kids of those that are nodes.
    class TreeWalk {
    public:
        TreeWalk(int root, int length)
            : m_pending{root}
            , m_seen(size_t(std::max(length, 0)), 0)
        {
        }
        // The next object to read, or 0 once there is none.
        int next()
        {
            while (!m_pending.empty()) {
                const int num = m_pending.back();
                m_pending.pop_back();
                if (num > 0 && size_t(num) < m_seen.size() && !m_seen[size_t(num)]) {
                    m_seen[size_t(num)] = 1;
                    return num;
                }
            }
            return 0;
        }
        void enter(const std::vector<int>& kids) { m_pending.insert(m_pending.end(), kids.rbegin(), kids.rend()); }

    private:
        std::vector<int> m_pending;
        std::vector<char> m_seen;
    };

    bool has(int num, uint8_t flag) const { return m_state[size_t(num)] & flag; }

    // The page tree first, in page order, each page followed by what it reaches: a page is known
    // to be one of the tree's before anything else that refers to it is written (a link's
    // destination, a page's parent and its other kids), and what is parsed with a page (the rest
    // of its object stream) is written while it is parsed.
    bool writePageTree(int root)
    {
        TreeWalk walk(root, m_length);
        for (int num; (num = walk.next()) > 0;) {
            pdf_obj* obj = nullptr;
            if (!loadObject(m_ctx, m_doc, num, &obj))
                return false;
            std::vector<int> kids;
            const bool node = kidsOf(obj, &kids);
            pdf_drop_obj(m_ctx, obj);
            if (node) {
                walk.enter(kids);
                m_state[size_t(num)] |= kTreeNode;
            } else {
                m_state[size_t(num)] |= kInTree;
            }
            if (numberFor(num) > 0 && !has(num, kWritten) && (!writeObject(num) || !writePending()))
                return false;
        }
        return true;
    }

    // Whether `obj` is a node of a page tree (anything with /Kids that is not typed a page, as
    // MuPDF takes it), its kids' numbers into `kids`, first first.
    bool kidsOf(pdf_obj* obj, std::vector<int>* kids)
    {
        bool node = false;
        tryMu(m_ctx, [&] {
            pdf_obj* list = pdf_dict_get(m_ctx, obj, PDF_NAME(Kids));
            node = pdf_is_dict(m_ctx, obj) && !isPageDictionary(m_ctx, obj) && pdf_is_array(m_ctx, list);
            if (node)
                for (int i = 0, n = pdf_array_len(m_ctx, list); i < n; ++i)
                    if (pdf_obj* kid = pdf_array_get(m_ctx, list, i); pdf_is_indirect(m_ctx, kid))
                        kids->push_back(pdf_to_num(m_ctx, kid));
        });
        return node;
    }

    // The kids of the tree's nodes that count as many pages as they list kids, which list pages
    // alone, marked as kids before anything is written: a page a link leads to, reached before
    // the tree reaches it, is then set aside without being parsed (with the rest of its object
    // stream) long before it is written. A node counting otherwise is looked into; a count that is
    // wrong leaves a kid to be found as before. What was parsed beside them is let go.
    void markCountedKids(int root)
    {
        constexpr size_t kMostNodesRead = 4096;
        TreeWalk walk(root, m_length);
        int num = 0;
        for (size_t read = 0; read < kMostNodesRead && (num = walk.next()) > 0; ++read) {
            pdf_obj* obj = nullptr;
            if (!loadObject(m_ctx, m_doc, num, &obj))
                break;
            std::vector<int> kids;
            int count = -1;
            if (kidsOf(obj, &kids))
                tryMu(m_ctx, [&] { count = pdf_dict_get_int(m_ctx, obj, PDF_NAME(Count)); });
            pdf_drop_obj(m_ctx, obj);
            if (count >= 0 && size_t(count) == kids.size()) {
                for (int kid : kids)
                    if (kid > 0 && kid < m_length)
                        m_state[size_t(kid)] |= kKid;
            } else if (count > 0) {
                walk.enter(kids);
            }
        }
        releaseParsedObjects(m_ctx, m_doc, 0, -1);
    }

    // What was numbered and not written yet. A page, or a kid of a node, not known to be in the
    // page tree is set aside (kept parsed) until the tree is written.
    bool writePending()
    {
        while (!m_pending.empty()) {
            const int num = m_pending.back();
            m_pending.pop_back();
            if (has(num, kWritten | kSetAside))
                continue;
            if (!has(num, kInTree) && mayBePage(num)) {
                m_state[size_t(num)] |= kSetAside;
                m_setAside.push_back(num);
                continue;
            }
            if (!writeObject(num))
                return false;
        }
        return true;
    }

    bool mayBePage(int num)
    {
        if (has(num, kKid))
            return true;
        pdf_obj* obj = nullptr;
        if (!loadObject(m_ctx, m_doc, num, &obj))
            return false; // fails again, and stops the packing, where it is written
        const bool page = isPageDictionary(m_ctx, obj) || listedByUnwrittenParent(num, obj);
        pdf_drop_obj(m_ctx, obj);
        return page;
    }

    // Whether object `num` (`obj`) is among the kids of a /Parent not written yet. A node marks its
    // kids as it is written; before that, a page whose /Type is damaged, reached first through a
    // link (an outline item's or an annotation's destination), reads as no page at all and would
    // be written as it is, before the walk of the tree came to it.
    bool listedByUnwrittenParent(int num, pdf_obj* obj)
    {
        bool listed = false;
        tryMu(m_ctx, [&] {
            pdf_obj* parent = pdf_dict_get(m_ctx, obj, PDF_NAME(Parent));
            const int parentNum = pdf_is_indirect(m_ctx, parent) ? pdf_to_num(m_ctx, parent) : 0;
            if (parentNum <= 0 || parentNum >= m_length || has(parentNum, kWritten))
                return;
            pdf_obj* kids = pdf_dict_get(m_ctx, parent, PDF_NAME(Kids));
            for (int i = 0, n = pdf_array_len(m_ctx, kids); i < n && !listed; ++i) {
                pdf_obj* kid = pdf_array_get(m_ctx, kids, i);
                listed = pdf_is_indirect(m_ctx, kid) && pdf_to_num(m_ctx, kid) == num;
            }
        });
        return listed;
    }

    // Once the tree is written: what was set aside is no page of the tree. A page goes where
    // pages were taken out of the document (references to it name a null object); anything else
    // is written as it is.
    bool writeSetAside()
    {
        // By index: writing what one refers to may set more aside.
        for (size_t i = 0; i < m_setAside.size(); ++i) {
            const int num = m_setAside[i];
            if (has(num, kWritten))
                continue;
            pdf_obj* obj = nullptr;
            if (!loadObject(m_ctx, m_doc, num, &obj))
                return false;
            const bool page = isPageDictionary(m_ctx, obj);
            pdf_drop_obj(m_ctx, obj);
            if (!(m_pagesGo && page ? writeNothing(num, false) : writeObject(num)) || !writePending())
                return false;
        }
        return true;
    }

    // The written number of the document's object `num`, given now where it has none yet (the
    // object is then written in its turn); 0 for no object.
    int numberFor(int num)
    {
        if (num <= 0 || num >= m_length)
            return 0;
        int& written = m_renumber[size_t(num)];
        if (written == 0) {
            // A reference to an object the document does not hold reads as null.
            char type = 0;
            fz_var(type);
            tryMu(m_ctx, [&] { type = pdf_get_xref_entry_no_null(m_ctx, m_doc, num)->type; });
            if (type != 'n' && type != 'o')
                return 0;
            written = m_writer->newNumber();
            m_numbers->resize(size_t(written) + 1, 0);
            (*m_numbers)[size_t(written)] = num;
            m_pending.push_back(num);
        }
        return written;
    }

    // Points every reference in `obj`'s direct arrays and dictionaries at the written number.
    bool renumberReferences(pdf_obj* obj)
    {
        return replaceReferences(m_ctx, obj, [&](pdf_obj* o) -> std::optional<pdf_obj*> {
            const int written = numberFor(pdf_to_num(m_ctx, o));
            return written > 0 ? pdf_new_indirect(m_ctx, m_doc, written, 0) : PDF_NULL;
        });
    }

    // A null object under the number references to object `num` were given, so every reference
    // names an object of the file and reads as null.
    bool writeNothing(int num, bool fromDocument)
    {
        m_state[size_t(num)] |= kWritten;
        const int written = m_renumber[size_t(num)];
        if (!fromDocument)
            (*m_numbers)[size_t(written)] = 0;
        releaseParsedObject(m_ctx, m_doc, num);
        return m_writer->addPlainObject(written, PDF_NULL);
    }

    // A page of the tree is written as a page: typed so (a damaged file may type it otherwise,
    // which MuPDF shows with a warning but a reader of the file made refuses), and with a
    // /Contents naming only streams (a strict reader refuses anything else there, and readers
    // that draw the page skip it). Nothing drawn changes.
    bool writeAsPage(pdf_obj* page)
    {
        return tryMu(m_ctx, [&] {
            if (!pdf_is_dict(m_ctx, page))
                return;
            if (isMistypedPage(m_ctx, page))
                pdf_dict_put(m_ctx, page, PDF_NAME(Type), PDF_NAME(Page));
            pdf_obj* contents = pdf_dict_get(m_ctx, page, PDF_NAME(Contents));
            if (!contents || pdf_is_stream(m_ctx, contents))
                return;
            if (!pdf_is_array(m_ctx, contents)) {
                pdf_dict_del(m_ctx, page, PDF_NAME(Contents));
                return;
            }
            // An array the page refers to is written into the page, and cleaned there as one the
            // page holds itself: its own object may be shared, and is written as it is where
            // anything else refers to it.
            pdf_obj* list = pdf_copy_array(m_ctx, contents);
            pdf_dict_put_drop(m_ctx, page, PDF_NAME(Contents), list);
            for (int i = pdf_array_len(m_ctx, list) - 1; i >= 0; --i)
                if (!pdf_is_stream(m_ctx, pdf_array_get(m_ctx, list, i)))
                    pdf_array_delete(m_ctx, list, i);
        });
    }

    // Object `num` of the document, written from a copy; let go once read where nothing else
    // holds it.
    bool writeObject(int num)
    {
        m_state[size_t(num)] |= kWritten;
        // One the document holds but cannot read stops the packing.
        pdf_obj* obj = nullptr;
        if (!loadObject(m_ctx, m_doc, num, &obj))
            return false;
        if (!obj)
            return writeNothing(num, true);
        const bool stream = pdf_obj_num_is_stream(m_ctx, m_doc, num);
        pdf_obj* type = pdf_dict_get(m_ctx, obj, PDF_NAME(Type));
        // The file made has object streams and a cross-reference stream of its own.
        if (stream && (pdf_name_eq(m_ctx, type, PDF_NAME(ObjStm)) || pdf_name_eq(m_ctx, type, PDF_NAME(XRef)))) {
            pdf_drop_obj(m_ctx, obj);
            return writeNothing(num, false);
        }
        std::vector<int> kids;
        const bool node = !stream && kidsOf(obj, &kids);
        if (node)
            for (int kid : kids)
                if (kid > 0 && kid < m_length)
                    m_state[size_t(kid)] |= kKid;
        const bool crowded = node && isCrowdedNode(num, obj, kids);
        // One that refers to nothing is written as it is: there is nothing to number anew.
        if (!stream && !has(num, kInTree) && !refersToAnything(obj)) {
            const bool ok = m_writer->addObject(m_renumber[size_t(num)], obj);
            pdf_drop_obj(m_ctx, obj);
            releaseParsedObject(m_ctx, m_doc, num);
            return ok;
        }
        pdf_obj* copy = nullptr;
        fz_buffer* stored = nullptr;
        fz_var(copy);
        fz_var(stored);
        bool ok = tryMu(m_ctx, [&] {
            copy = pdf_deep_copy_obj(m_ctx, obj);
            // MuPDF's copy names the object it was copied from as its own, and a change to it
            // would then take that object into the document's changes.
            pdf_set_obj_parent(m_ctx, copy, 0);
            if (stream) {
                stored = pdf_load_raw_stream_number(m_ctx, m_doc, num);
                // Written as a number with the bytes.
                pdf_dict_del(m_ctx, copy, PDF_NAME(Length));
            }
        });
        pdf_drop_obj(m_ctx, obj);
        if (ok && has(num, kInTree) && !stream)
            ok = writeAsPage(copy);
        releaseParsedObject(m_ctx, m_doc, num);
        if (ok)
            ok = renumberReferences(copy);
        if (ok && crowded)
            ok = spreadKids(num, copy, kids);
        if (ok)
            ok = underItsGroup(num, copy);
        const int written = m_renumber[size_t(num)];
        if (ok)
            ok = stream ? writeStream(written, copy, stored) : m_writer->addObject(written, copy);
        pdf_drop_obj(m_ctx, copy);
        fz_drop_buffer(m_ctx, stored);
        return ok;
    }

    // A node of more kids than kMostKids, each a reference to an object of its own, is written
    // spread: nodes of their own go between it and its kids, none of more than kMostKids. MuPDF
    // (and most readers) look a page up by walking the kids of each node on its way, reading each
    // kid it passes: in a node of thousands (a book pasted into another lands in one) that reads
    // every page before the one looked up, and in a file packed in object streams most of the
    // file, before the first page is shown.
    static constexpr int kMostKids = 64;

    bool isCrowdedNode(int num, pdf_obj* node, const std::vector<int>& kids)
    {
        // Only a node the walk of the tree came to, as MuPDF's lookup takes one (a form field's
        // /Kids are no pages).
        if (int(kids.size()) <= kMostKids || !has(num, kTreeNode))
            return false;
        // Only where every kid is a reference to an object not written yet, and none is listed
        // twice: a damaged list stays as it is.
        bool lookedUp = false;
        int listed = 0;
        tryMu(m_ctx, [&] {
            lookedUp = isTreeNode(m_ctx, node);
            listed = pdf_array_len(m_ctx, pdf_dict_get(m_ctx, node, PDF_NAME(Kids)));
        });
        if (!lookedUp || listed != int(kids.size()))
            return false;
        std::vector<int> sorted = kids;
        std::sort(sorted.begin(), sorted.end());
        if (sorted.front() <= 0 || sorted.back() >= m_length
            || std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
            return false;
        return std::none_of(kids.begin(), kids.end(), [&](int kid) { return has(kid, kWritten); });
    }

    // `copy` (node `num`, renumbered) then lists the top nodes of a tree of new nodes whose leaves
    // are its kids in their order. Each new node counts what its kids count in MuPDF's lookup
    // (a node its /Count, anything else one page), known once they are written (writeGroups),
    // and has no entry a page inherits: its kids inherit what they did.
    bool spreadKids(int num, pdf_obj* copy, const std::vector<int>& kids)
    {
        const int parent = m_renumber[size_t(num)];
        // Each level groups the one below: the kids first, then the groups of each level.
        std::vector<int> level = groupsOf(kids.size(), [&](Group& group, size_t i) {
            group.kids.push_back(kids[i]);
            m_groupOf[kids[i]] = {group.written, parent};
        });
        while (level.size() > size_t(kMostKids)) {
            const std::vector<int> below = std::move(level);
            level = groupsOf(below.size(), [&](Group& group, size_t i) {
                group.groups.push_back(below[i]);
                m_groups[size_t(below[i])].parent = group.written;
            });
        }
        return tryMu(m_ctx, [&] {
            pdf_obj* top = pdf_dict_put_array(m_ctx, copy, PDF_NAME(Kids), int(level.size()));
            for (int index : level) {
                m_groups[size_t(index)].parent = parent;
                pdf_array_push_drop(m_ctx, top, pdf_new_indirect(m_ctx, m_doc, m_groups[size_t(index)].written, 0));
            }
        });
    }

    // New nodes, numbered in the file made, for `count` items in runs of kMostKids: `take(group,
    // i)` puts item i in its node. Answers their indices into m_groups.
    template <typename Take>
    std::vector<int> groupsOf(size_t count, Take take)
    {
        std::vector<int> made;
        for (size_t first = 0; first < count; first += kMostKids) {
            const size_t index = m_groups.size();
            m_groups.push_back({});
            m_groups[index].written = m_writer->newNumber();
            m_numbers->resize(size_t(m_groups[index].written) + 1, 0);
            for (size_t i = first; i < std::min(count, first + kMostKids); ++i)
                take(m_groups[index], i);
            made.push_back(int(index));
        }
        return made;
    }

    // A kid of a spread node names the new node that lists it as its /Parent, and notes what it
    // counts for that node.
    bool underItsGroup(int num, pdf_obj* copy)
    {
        const auto found = m_groupOf.find(num);
        if (found == m_groupOf.end())
            return true;
        return tryMu(m_ctx, [&] {
            m_counts[num] = isTreeNode(m_ctx, copy) ? pdf_dict_get_int(m_ctx, copy, PDF_NAME(Count)) : 1;
            pdf_obj* parent = pdf_dict_get(m_ctx, copy, PDF_NAME(Parent));
            if (pdf_is_indirect(m_ctx, parent) && pdf_to_num(m_ctx, parent) == found->second.spreadNode)
                pdf_dict_put_drop(m_ctx, copy, PDF_NAME(Parent),
                                  pdf_new_indirect(m_ctx, m_doc, found->second.group, 0));
        });
    }

    // The new nodes, each once what it counts is known; those of the lowest level come first.
    bool writeGroups()
    {
        std::vector<int64_t> counts(m_groups.size(), 0);
        for (size_t i = 0; i < m_groups.size(); ++i) {
            const Group& group = m_groups[i];
            int64_t count = 0;
            // A kid not written (it names no object) reads as a null object, one page to MuPDF.
            for (int kid : group.kids) {
                const auto known = m_counts.find(kid);
                count += known == m_counts.end() ? 1 : known->second;
            }
            for (int index : group.groups)
                count += counts[size_t(index)];
            counts[i] = count;
            pdf_obj* node = nullptr;
            fz_var(node);
            bool ok = tryMu(m_ctx, [&] {
                node = pdf_new_dict(m_ctx, m_doc, 4);
                pdf_dict_put(m_ctx, node, PDF_NAME(Type), PDF_NAME(Pages));
                pdf_dict_put_drop(m_ctx, node, PDF_NAME(Parent), pdf_new_indirect(m_ctx, m_doc, group.parent, 0));
                pdf_obj* kids = pdf_dict_put_array(m_ctx, node, PDF_NAME(Kids), int(group.kids.size() + group.groups.size()));
                for (int kid : group.kids) {
                    const int written = m_renumber[size_t(kid)];
                    pdf_array_push_drop(m_ctx, kids, written > 0 ? pdf_new_indirect(m_ctx, m_doc, written, 0) : PDF_NULL);
                }
                for (int index : group.groups)
                    pdf_array_push_drop(m_ctx, kids, pdf_new_indirect(m_ctx, m_doc, m_groups[size_t(index)].written, 0));
                pdf_dict_put_int(m_ctx, node, PDF_NAME(Count), count);
            });
            ok = ok && m_writer->addObject(group.written, node);
            pdf_drop_obj(m_ctx, node);
            if (!ok)
                return false;
        }
        return true;
    }

    bool refersToAnything(pdf_obj* obj)
    {
        m_references.clear();
        pushReferences(m_ctx, obj, &m_references);
        return !m_references.empty();
    }

    // A stream with its stored bytes; one stored without a filter (made since opening, or so in
    // the file) compressed, where that makes it smaller, as MuPDF's whole write does.
    bool writeStream(int written, pdf_obj* dict, fz_buffer* stored)
    {
        unsigned char* data = nullptr;
        const size_t size = fz_buffer_storage(m_ctx, stored, &data);
        const char* bytes = reinterpret_cast<const char*>(data);
        if (size > 0 && !pdf_dict_get(m_ctx, dict, PDF_NAME(Filter))) {
            const QByteArray packed = deflated(QByteArray::fromRawData(bytes, qsizetype(size)));
            if (!packed.isEmpty() && size_t(packed.size()) < size) {
                if (!tryMu(m_ctx, [&] {
                        pdf_dict_put(m_ctx, dict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
                        pdf_dict_del(m_ctx, dict, PDF_NAME(DecodeParms));
                    }))
                    return false;
                return m_writer->addStream(written, dict, packed.constData(), packed.size());
            }
        }
        return m_writer->addStream(written, dict, bytes, int64_t(size));
    }

    fz_context* m_ctx;
    pdf_document* m_doc;
    const int m_length;
    // Whether pages out of the tree go (they do once the document's pages were taken out).
    bool m_pagesGo = false;
    // For each object of the document, its number in the file made (0: none yet).
    std::vector<int> m_renumber;
    std::vector<uint8_t> m_state;
    // Objects numbered, not yet written.
    std::vector<int> m_pending;
    std::vector<int> m_setAside;
    std::vector<int> m_references;
    // The new nodes of spread nodes, each level after the one below it.
    struct Group {
        int written = 0;
        int parent = 0;          // written number of the node above
        std::vector<int> kids;   // the document's numbers of the kids it lists (lowest level)
        std::vector<int> groups; // or the groups it lists (indices into m_groups)
    };
    std::vector<Group> m_groups;
    // For each kid of a spread node, the written numbers of its new node and of the spread node.
    struct Placed {
        int group = 0;
        int spreadNode = 0;
    };
    std::unordered_map<int, Placed> m_groupOf;
    // What each kid of a spread node counts, once written.
    std::unordered_map<int, int64_t> m_counts;
    PackedFileWriter* m_writer = nullptr;
    std::vector<int>* m_numbers = nullptr;
};

} // namespace

QByteArray packOpenDocument(fz_context* ctx, pdf_document* doc, bool pagesRemoved, std::vector<int>* numbers)
{
    numbers->clear();
    const int length = pdf_xref_len(ctx, doc);
    if (length <= 1 || doc->xref_base != 0 || pdf_was_repaired(ctx, doc) || doc->crypt
        || pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Encrypt)))
        return {};
    QByteArray packed = OpenDocumentPacker(ctx, doc, length).pack(pagesRemoved, qsizetype(doc->file_size), numbers);
    // A repair while the objects were read rebuilt the document's table from what it found: what
    // was written before it may not be the document it is now.
    if (pdf_was_repaired(ctx, doc))
        packed.clear();
    if (packed.isEmpty())
        numbers->clear();
    return packed;
}

QByteArray packWrittenFile(const QByteArray& pdf, bool pagesRemoved, std::vector<int>* numbers)
{
    fz_context* c = ctx();
    numbers->clear();
    fz_stream* stream = nullptr;
    pdf_document* doc = nullptr;
    fz_var(stream);
    fz_var(doc);
    tryMu(c, [&] {
        stream = fz_open_memory(c, reinterpret_cast<const unsigned char*>(pdf.constData()), size_t(pdf.size()));
        doc = pdf_open_document_with_stream(c, stream);
    });
    QByteArray packed = doc ? packOpenDocument(c, doc, pagesRemoved, numbers) : QByteArray();
    pdf_drop_document(c, doc);
    fz_drop_stream(c, stream);
    return packed;
}

} // namespace zvmu
