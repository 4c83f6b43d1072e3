#include "pdfkit/core/internal/CompactFile.h"

// qpdf 11 asks its users to say which of its older pointer interfaces they rely on: none.
#define POINTERHOLDER_TRANSITION 4

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <set>
#include <string>
#include <vector>

namespace zvmu {

namespace {

// Anything qpdf had to repair in a file is something it could get wrong: such a file is not
// packed (the caller keeps MuPDF's).
void open(QPDF* file, const char* name, const QByteArray& bytes, const QByteArray& password)
{
    file->setSuppressWarnings(true);
    file->setAttemptRecovery(false);
    file->processMemoryFile(name, bytes.constData(), size_t(bytes.size()), password.constData());
}

// Cuts every reference to a page that is not in the page tree: a deleted page that a link, a
// named destination or the structure tree still points at would otherwise keep its content in
// the file. References in arrays (destinations) become null; dictionary entries go.
void cutPagesOutsideTree(QPDF* file)
{
    std::set<QPDFObjGen> inTree;
    for (auto& page : QPDFPageDocumentHelper(*file).getAllPages())
        inTree.insert(page.getObjectHandle().getObjGen());
    auto outside = [&](QPDFObjectHandle& h) {
        return h.isIndirect() && h.isPageObject() && !inTree.count(h.getObjGen());
    };
    for (QPDFObjectHandle object : file->getAllObjects()) {
        std::vector<QPDFObjectHandle> pending{object.isStream() ? object.getDict() : object};
        while (!pending.empty()) {
            QPDFObjectHandle o = pending.back();
            pending.pop_back();
            if (o.isArray()) {
                for (int i = 0; i < o.getArrayNItems(); ++i) {
                    QPDFObjectHandle item = o.getArrayItem(i);
                    if (outside(item))
                        o.setArrayItem(i, QPDFObjectHandle::newNull());
                    else if (!item.isIndirect())
                        pending.push_back(item);
                }
            } else if (o.isDictionary()) {
                for (const auto& key : o.getKeys()) {
                    QPDFObjectHandle value = o.getKey(key);
                    if (outside(value))
                        o.removeKey(key);
                    else if (!value.isIndirect())
                        pending.push_back(value);
                }
            }
        }
    }
}

// Whether a name of the file holds "#": qpdf 11.3 writes such a name as it reads it, "#" and all
// ("/#23A" comes out as "/#A"), and every reader then takes the "#" and the two characters after
// it for one byte: the name is another one. A stamp's /Name or a font's resource name so changed
// draws otherwise, so such a file is not packed here (the caller keeps MuPDF's, which writes
// the "#" as "#23").
bool holdsNameWithHash(QPDF* file)
{
    auto hashed = [](const std::string& name) { return name.find('#') != std::string::npos; };
    for (QPDFObjectHandle object : file->getAllObjects()) {
        std::vector<QPDFObjectHandle> pending{object.isStream() ? object.getDict() : object};
        while (!pending.empty()) {
            QPDFObjectHandle o = pending.back();
            pending.pop_back();
            if (o.isName() && hashed(o.getName()))
                return true;
            if (o.isArray()) {
                for (int i = 0; i < o.getArrayNItems(); ++i)
                    if (QPDFObjectHandle item = o.getArrayItem(i); !item.isIndirect())
                        pending.push_back(item);
            } else if (o.isDictionary()) {
                for (const auto& key : o.getKeys()) {
                    if (hashed(key))
                        return true;
                    if (QPDFObjectHandle value = o.getKey(key); !value.isIndirect())
                        pending.push_back(value);
                }
            }
        }
    }
    return false;
}

QByteArray packWithQpdf(const QByteArray& pdf, const QByteArray& encryptedSource, const QByteArray& password,
                        bool pagesRemoved, std::vector<int>* numbers)
{
    try {
        QPDF input;
        open(&input, "document", pdf, password);
        QPDF source;
        if (!encryptedSource.isEmpty())
            open(&source, "source", encryptedSource, password);
        if (holdsNameWithHash(&input))
            return {};
        if (pagesRemoved)
            cutPagesOutsideTree(&input);
        QPDFWriter writer(input);
        writer.setOutputMemory();
        writer.setObjectStreamMode(qpdf_o_generate);
        // The same document packs to the same bytes (qpdf's own /ID would take the time); an
        // encrypted file keeps the /ID its key is made from.
        if (encryptedSource.isEmpty() && !input.isEncrypted())
            writer.setDeterministicID(true);
        // Otherwise the file keeps its own encryption (qpdf's default), under its own key.
        if (!encryptedSource.isEmpty())
            writer.copyEncryptionParameters(source);
        writer.write();
        if (input.anyWarnings() || source.anyWarnings())
            return {};
        if (numbers) {
            numbers->clear();
            for (QPDFObjectHandle object : input.getAllObjects()) {
                const QPDFObjGen was = object.getObjGen();
                const int now = writer.getRenumberedObjGen(was).getObj();
                if (now <= 0)
                    continue;
                if (size_t(now) >= numbers->size())
                    numbers->resize(size_t(now) + 1, 0);
                (*numbers)[size_t(now)] = was.getObj();
            }
        }
        const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(out->getBuffer()), qsizetype(out->getSize()));
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

} // namespace zvmu

// compactFile, as the PDF core finds it when it loads this library (CompactFileLoader.cpp).
extern "C" __attribute__((visibility("default"))) QByteArray zvCompactFile(const QByteArray& pdf,
                                                                           const QByteArray& encryptedSource,
                                                                           const QByteArray& password,
                                                                           bool pagesRemoved, std::vector<int>* numbers)
{
    return zvmu::packWithQpdf(pdf, encryptedSource, password, pagesRemoved, numbers);
}
