#include "RecordingSaver.h"

#include "document/PDFSavingService.h"

namespace zvtest {

namespace {

RecordingSaver::Mode withServiceMade(RecordingSaver::Mode mode)
{
    if (mode == RecordingSaver::Mode::takesEverySave)
        PDFSavingService::shared();
    return mode;
}

} // namespace

RecordingSaver::RecordingSaver(Mode mode)
    : m_mode(withServiceMade(mode))
    , m_handler([this](const std::shared_ptr<ZVDocument>& document) {
        return take(document, document->fileURL(), false);
    })
    , m_intoHandler([this](const std::shared_ptr<ZVDocument>& document, const QUrl& url) {
        return take(document, url, true);
    })
{
}

bool RecordingSaver::take(const std::shared_ptr<ZVDocument>& document, const QUrl& url, bool intoAnotherFile)
{
    if (m_mode == Mode::likeTheService && url.isEmpty())
        return false;
    tasks.push_back({document, url, document->numberOfChanges(), intoAnotherFile});
    document->setNumberOfChanges(0);
    if (onHandOver)
        onHandOver(tasks.back());
    return true;
}

} // namespace zvtest
