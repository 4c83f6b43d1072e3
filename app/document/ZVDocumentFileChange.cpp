#include "document/ZVDocument.h"

#include "foundation/FileNames.h"
#include "pdfkit/core/PDFFileDigest.h"

void ZVDocument::setFileURL(const QUrl& url)
{
    if (url == m_fileURL)
        return;
    m_fileURL = url;
    setKnownFileIdentity(std::nullopt);
    m_fileChangeAskedAbout.reset();
}

void ZVDocument::setKnownFileIdentity(const std::optional<ZVFileIdentity>& identity, const QByteArray& digest)
{
    m_knownFileIdentity = identity;
    m_knownFileIsOpenedFile = false;
    m_knownFileDigest = digest;
}

ZVFileDigestSource ZVDocument::knownFileDigest() const
{
    if (m_knownFileIsOpenedFile)
        return PDFFileDigest::openedFileDigestSource(*this);
    return [digest = m_knownFileDigest] { return digest; };
}

ZVFileChange ZVDocument::fileChange()
{
    // Once the document is to go into another file, what happened to the one it was read from
    // is no reason to refuse: a document that can no longer be read out of it fails to write.
    if (!m_knownFileIdentity || !m_fileURL.isLocalFile())
        return ZVFileChange::none;
    if (isFileRewrittenSinceOpening())
        return ZVFileChange::rewrittenInPlace;
    std::optional<ZVFileIdentity> now;
    if (ZVFileChangedSince(FileNames::pathFromFileURL(m_fileURL), *m_knownFileIdentity, knownFileDigest(), &now))
        return ZVFileChange::replaced;
    // The same bytes: compared once, not again at every question.
    if (now)
        m_knownFileIdentity = now;
    return ZVFileChange::none;
}

ZVFileChange ZVDocument::fileChangeByStatus() const
{
    if (!m_knownFileIdentity || !m_fileURL.isLocalFile())
        return ZVFileChange::none;
    if (PDFFileDigest::isOpenedFileRewrittenByStatus(*this))
        return ZVFileChange::rewrittenInPlace;
    const std::optional<ZVFileIdentity> now = ZVFileIdentity::ofPath(FileNames::pathFromFileURL(m_fileURL));
    return now && now->size != m_knownFileIdentity->size ? ZVFileChange::replaced : ZVFileChange::none;
}

void ZVDocument::acceptFileOnDisk()
{
    if (m_fileURL.isLocalFile())
        setKnownFileIdentity(ZVFileIdentity::ofPath(FileNames::pathFromFileURL(m_fileURL)));
}
