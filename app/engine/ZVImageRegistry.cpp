#include "ZVImageRegistry.h"

#include <QHash>

#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    QHash<QString, QImage> images;
};

Registry& registry()
{
    static Registry* r = new Registry; // outlives every user, also at exit
    return *r;
}

} // namespace

namespace ZVImageRegistry {

void setImage(const QString& name, const QImage& image)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (image.isNull())
        r.images.remove(name);
    else
        r.images.insert(name, image);
}

QImage image(const QString& name)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.images.value(name);
}

bool contains(const QString& name)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.images.contains(name);
}

} // namespace ZVImageRegistry
