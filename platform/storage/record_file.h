// Self-describing record files: any struct with `static void describe(RecordBuilder<T>&)` written to disk
// with its type name, field names and kinds, so a later build reads it back field by field or says clearly
// why not.
//
// Layout (little-endian):  "MVRECORD" | u32 format version | u32 payload size | payload | u32 CRC-32 of all
// before The payload is CBOR: {"type": name, "fields": [{"name": n, "kind": "int"|"float"|..., "value": v},
// ...]}. A field the file lacks keeps the struct's default; a field the struct lacks is skipped. A struct may
// set `static constexpr const char* kRecordName = "Save";` so renaming the C++ type keeps old files readable;
// otherwise the record is named by its C++ type.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/reflection.h"
#include "platform/storage/database.h"

namespace platform {

constexpr std::uint32_t kRecordFormatVersion = 1;

struct RecordFileField {
    std::string name;
    std::string kind;
    Json value;
};

struct RecordFileContents {
    std::uint32_t formatVersion = 0;
    std::string typeName;
    std::vector<RecordFileField> fields;
};

const char* fieldKindName(FieldKind kind);

// Reads and checks a record file of any type. Throws StorageError naming the file: Open (missing or
// unreadable), Format (not a record file, a newer format, a malformed payload), Truncated, Checksum.
RecordFileContents readRecordFile(const std::filesystem::path& path);

// Writes atomically: to "<path>.tmp", fsync, rename over path, fsync the directory, so that a kill or crash
// at any instant leaves either the old file or the new one. The temporary is made afresh and exclusively,
// never through a link planted in its place. Creates missing parent directories. Throws StorageError (Io)
// naming the file.
void writeRecordFile(const std::filesystem::path& path, const std::string& typeName,
                     const std::vector<RecordFileField>& fields);

// Removes the "*.tmp" files that writes killed half-way left in `dir` and its folders; run at start, before
// anything writes. Returns how many went.
int removeStaleTemporaries(const std::filesystem::path& dir);

std::string demangledTypeName(const std::type_info& type);

template <Record T>
std::string recordTypeName() {
    if constexpr (requires { T::kRecordName; })
        return T::kRecordName;
    else
        return demangledTypeName(typeid(T));
}

template <Record T>
void writeRecord(const std::filesystem::path& path, const T& value) {
    std::vector<RecordFileField> fields;
    for (auto& [name, access] : RecordInfo<T>::get().fields)
        fields.push_back({name, fieldKindName(access.kind), access.save(&value)});
    writeRecordFile(path, recordTypeName<T>(), fields);
}

// Reads a record of type T. Beyond readRecordFile's errors: Type when the file holds another record type,
// Format when a stored field's value no longer fits the struct's field (the message names the field and both
// kinds).
template <Record T>
T readRecord(const std::filesystem::path& path) {
    RecordFileContents file = readRecordFile(path);
    const std::string want = recordTypeName<T>();
    if (file.typeName != want)
        throw StorageError(StorageError::Kind::Type, path,
                           "holds a \"" + file.typeName + "\" record, expected \"" + want + "\"");
    T out{};
    ResolveContext noScene;
    auto& fields = RecordInfo<T>::get().fields;
    for (const RecordFileField& f : file.fields) {
        auto it = std::find_if(fields.begin(), fields.end(), [&](auto& x) { return x.first == f.name; });
        if (it == fields.end()) continue;
        try {
            it->second.load(&out, f.value, noScene);
        } catch (const std::exception& e) {
            throw StorageError(StorageError::Kind::Format, path,
                               "field \"" + f.name + "\" was stored as " + f.kind +
                                   ", which does not fit its " + fieldKindName(it->second.kind) +
                                   " field now: " + e.what());
        }
    }
    return out;
}

}  // namespace platform
