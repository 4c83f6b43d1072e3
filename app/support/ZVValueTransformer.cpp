#include "ZVValueTransformer.h"

#include <QHash>

namespace {

QHash<QString, std::shared_ptr<ZVValueTransformer>>& registry()
{
    static auto* transformers = new QHash<QString, std::shared_ptr<ZVValueTransformer>>;
    return *transformers;
}

} // namespace

void ZVValueTransformer::setValueTransformer(const QString& name, std::shared_ptr<ZVValueTransformer> transformer)
{
    if (transformer)
        registry().insert(name, std::move(transformer));
    else
        registry().remove(name);
}

std::shared_ptr<ZVValueTransformer> ZVValueTransformer::valueTransformerForName(const QString& name)
{
    return registry().value(name);
}

std::shared_ptr<ZVValueTransformer>
ZVValueTransformer::arrayTransformerWithValueTransformer(std::shared_ptr<ZVValueTransformer> transformer)
{
    if (!transformer)
        return nullptr;
    if (transformer->allowsReverseTransformation())
        return YTwoWayArrayTransformer::create(std::move(transformer));
    return YOneWayArrayTransformer::create(std::move(transformer));
}

std::shared_ptr<ZVValueTransformer> ZVValueTransformer::arrayTransformerWithValueTransformerForName(const QString& name)
{
    return arrayTransformerWithValueTransformer(valueTransformerForName(name));
}

YOneWayArrayTransformer::YOneWayArrayTransformer()
    : m_valueTransformer(std::make_shared<ZVValueTransformer>())
{
}

YOneWayArrayTransformer::YOneWayArrayTransformer(std::shared_ptr<ZVValueTransformer> valueTransformer)
    : m_valueTransformer(valueTransformer ? std::move(valueTransformer) : std::make_shared<ZVValueTransformer>())
{
}

std::shared_ptr<YOneWayArrayTransformer> YOneWayArrayTransformer::create(std::shared_ptr<ZVValueTransformer> t)
{
    return t ? std::make_shared<YOneWayArrayTransformer>(std::move(t)) : nullptr;
}

std::shared_ptr<YTwoWayArrayTransformer> YTwoWayArrayTransformer::create(std::shared_ptr<ZVValueTransformer> t)
{
    return t ? std::make_shared<YTwoWayArrayTransformer>(std::move(t)) : nullptr;
}

QVariant YOneWayArrayTransformer::transformedValue(const QVariant& value) const
{
    return transformedArray(value, false);
}

QVariant YOneWayArrayTransformer::transformedArray(const QVariant& value, bool reverse) const
{
    QVariantList out;
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return out;
    for (const QVariant& element : value.toList())
        out.append(reverse ? m_valueTransformer->reverseTransformedValue(element)
                           : m_valueTransformer->transformedValue(element));
    return out;
}

QVariant YTwoWayArrayTransformer::reverseTransformedValue(const QVariant& value) const
{
    return transformedArray(value, true);
}
