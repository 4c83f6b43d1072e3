#pragma once

#include <QString>
#include <QVariant>

#include <memory>

// Value transformers: two-way (or one-way) conversions between a stored value and a shown one,
// registered by name, and array transformers that apply one to every element of a list.
class ZVValueTransformer {
public:
    virtual ~ZVValueTransformer() = default;

    // The identity.
    virtual QVariant transformedValue(const QVariant& value) const { return value; }
    virtual QVariant reverseTransformedValue(const QVariant& value) const { return value; }
    virtual bool allowsReverseTransformation() const { return true; }

    // Registration by name; a null transformer removes the name. Main thread only.
    static void setValueTransformer(const QString& name, std::shared_ptr<ZVValueTransformer> transformer);
    static std::shared_ptr<ZVValueTransformer> valueTransformerForName(const QString& name);

    // Wraps a transformer (or the one registered under `name`) in an array transformer: two-way
    // when the element transformer allows reverse transformation, else one-way; null without one.
    static std::shared_ptr<ZVValueTransformer>
    arrayTransformerWithValueTransformer(std::shared_ptr<ZVValueTransformer> transformer);
    static std::shared_ptr<ZVValueTransformer> arrayTransformerWithValueTransformerForName(const QString& name);
};

// Transforms each element of a list with the element transformer; an element whose result is
// invalid becomes an invalid QVariant in the same place, so positions are kept. Anything that is
// not a list gives an empty list.
class YOneWayArrayTransformer : public ZVValueTransformer {
public:
    YOneWayArrayTransformer(); // identity elements
    explicit YOneWayArrayTransformer(std::shared_ptr<ZVValueTransformer> valueTransformer);

    // Null when no element transformer is given.
    static std::shared_ptr<YOneWayArrayTransformer> create(std::shared_ptr<ZVValueTransformer> valueTransformer);

    QVariant transformedValue(const QVariant& value) const override;
    bool allowsReverseTransformation() const override { return false; }

    const std::shared_ptr<ZVValueTransformer>& valueTransformer() const { return m_valueTransformer; }

protected:
    QVariant transformedArray(const QVariant& value, bool reverse) const;

private:
    std::shared_ptr<ZVValueTransformer> m_valueTransformer;
};

class YTwoWayArrayTransformer : public YOneWayArrayTransformer {
public:
    using YOneWayArrayTransformer::YOneWayArrayTransformer;
    static std::shared_ptr<YTwoWayArrayTransformer> create(std::shared_ptr<ZVValueTransformer> valueTransformer);

    QVariant reverseTransformedValue(const QVariant& value) const override;
    bool allowsReverseTransformation() const override { return true; }
};
