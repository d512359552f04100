#pragma once

#include <array>
#include <memory>
#include <vector>

#include <QString>

#include "kevra/binary/wire_format.h"
#include "kevra/value.h"

namespace kevra {

class BinaryReaderImpl;
class BinaryWriterImpl;

// Reads and writes values of one type behind a type id of its own.
class TypeAdapter {
public:
    virtual ~TypeAdapter() = default;
    virtual int typeId() const = 0;
    // The name of the value type it stores, as Value::typeName gives it.
    virtual QString valueType() const = 0;
    // Reads the payload that follows the type id.
    virtual Value read(BinaryReaderImpl &reader) const = 0;
    // Writes the payload that follows the type id.
    virtual void write(BinaryWriterImpl &writer, const Value &value) const = 0;
};

struct ResolvedAdapter {
    std::shared_ptr<const TypeAdapter> adapter;
    int typeId;
};

// Whether a value belongs to a type: its own type, or a type it is a subtype of.
bool valueIsOfType(const Value &value, const QString &typeName);

// Type ids to adapters, in registration order.
class TypeRegistryImpl {
public:
    TypeRegistryImpl() = default;
    virtual ~TypeRegistryImpl() = default;
    TypeRegistryImpl(const TypeRegistryImpl &) = delete;
    TypeRegistryImpl &operator=(const TypeRegistryImpl &) = delete;

    void registerAdapter(std::shared_ptr<const TypeAdapter> adapter);
    const ResolvedAdapter *findAdapterForTypeId(int typeId) const;
    // The first adapter whose value type is exactly the value's, else the first it belongs to.
    const ResolvedAdapter *findAdapterForValue(const Value &value) const;
    const std::vector<ResolvedAdapter> &adapters() const { return adapters_; }

private:
    std::vector<ResolvedAdapter> adapters_;
    std::array<int, 256> byId_ = [] {
        std::array<int, 256> a{};
        a.fill(-1);
        return a;
    }();
};

// The three built-in adapters.
class DateTimeWithTimezoneAdapter : public TypeAdapter {
public:
    int typeId() const override { return wire::kDateTimeTypeId; }
    QString valueType() const override { return QStringLiteral("DateTime"); }
    Value read(BinaryReaderImpl &reader) const override;
    void write(BinaryWriterImpl &writer, const Value &value) const override;
};

class DateTimeAdapter : public TypeAdapter {
public:
    int typeId() const override { return wire::kDateTimeWithoutTzTypeId; }
    QString valueType() const override { return QStringLiteral("DateTimeWithoutTZ"); }
    Value read(BinaryReaderImpl &reader) const override;
    void write(BinaryWriterImpl &writer, const Value &value) const override;
};

class BigIntAdapter : public TypeAdapter {
public:
    int typeId() const override { return wire::kBigIntTypeId; }
    QString valueType() const override { return QStringLiteral("BigInt"); }
    Value read(BinaryReaderImpl &reader) const override;
    void write(BinaryWriterImpl &writer, const Value &value) const override;
};

// Registers the built-in adapters in their fixed order.
void registerBuiltInAdapters(TypeRegistryImpl &registry);

} // namespace kevra
