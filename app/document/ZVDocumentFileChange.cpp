#include "document/ZVDocument.h"

void ZVDocument::setFileURL(const QUrl& url)
{
    if (url == m_fileURL)
        return;
    m_fileURL = url;
    m_knownFileIdentity.reset();
    m_fileChangeAskedAbout.reset();
}

ZVFileChange ZVDocument::fileChange() const
{
    if (isFileRewrittenSinceOpening())
        return ZVFileChange::rewrittenInPlace;
    if (!m_knownFileIdentity || !m_fileURL.isLocalFile())
        return ZVFileChange::none;
    const auto now = ZVFileIdentity::ofPath(m_fileURL.toLocalFile());
    return now && *now != *m_knownFileIdentity ? ZVFileChange::replaced : ZVFileChange::none;
}

void ZVDocument::acceptFileOnDisk()
{
    if (m_fileURL.isLocalFile())
        m_knownFileIdentity = ZVFileIdentity::ofPath(m_fileURL.toLocalFile());
}
