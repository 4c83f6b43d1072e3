#pragma once

#include <memory>

class ZVDocument;

namespace zvtest {

// Writes `document` back to its file through a saving service of its own, as the program saves,
// and waits until the service is done: answers whether it took the task and wrote the file. With
// `workerStartsLate`, the worker waits before it writes until the events already due on the main
// thread have settled, so what those queue reaches the file too.
bool saveThroughService(const std::shared_ptr<ZVDocument>& document, bool workerStartsLate = false);

} // namespace zvtest
