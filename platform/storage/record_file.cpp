/*
 * Turns a type name and a list of named fields into one checksummed binary file, and back.
 * writeRecordFile builds the whole file in memory, writes it to a temporary beside the target and
 * renames that over it. readRecordFile loads the file and tests it from the outside in: magic,
 * version, size, checksum, then the shape of the payload, so each test can rely on those before
 * it. The header's templates convert between structs and these fields.
 */
#include "platform/storage/record_file.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>

#include "platform/core/bounded_json.h"

namespace platform {

namespace {

constexpr char kMagic[8] = {'M', 'V', 'R', 'E', 'C', 'O', 'R', 'D'};
// 8 bytes of magic, 4 of version and 4 of payload size: the payload starts at byte 16.
constexpr size_t kHeaderSize = sizeof kMagic + 4 + 4;
constexpr size_t kChecksumSize = 4;
// A record is a handful of fields; a size field claiming more is damage, not data.
constexpr std::uint32_t kMaxPayload = 64u << 20;

// Table-driven CRC-32 that takes one byte per step. The table is built once, on the first call.
// Changing the polynomial, the start value or the final inversion would make existing files fail
// their checksum.
std::uint32_t crc32(const std::uint8_t* data, size_t size) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            // Eight shifts, one per bit, with the polynomial mixed in whenever a 1 falls out. For
            // i = 128, seven shifts leave 1 and the eighth gives 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Appends the lowest byte first whatever the machine's byte order, so 0x12345678 is stored as 78
// 56 34 12.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Reverses putU32. The caller must have checked that four bytes are there. Each byte is widened to
// unsigned before the shift, as shifting a promoted int by 24 could run into its sign bit.
std::uint32_t getU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

[[noreturn]] void ioError(const std::filesystem::path& path, const std::string& what, int err) {
    throw StorageError(StorageError::Kind::Io, path, what + ": " + std::strerror(err));
}

// Closes on scope exit; a failed close after writes is reported by the explicit close below instead.
struct Fd {
    // -1 means there is nothing to close: the open failed, or the descriptor was taken out for an
    // explicit close.
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// One write may take fewer bytes than asked, so it goes on from where the last one stopped: if 4
// of 10 bytes go through, 6 remain. A call interrupted by a signal is simply repeated.
void writeAll(int fd, const std::uint8_t* data, size_t size, const std::filesystem::path& path) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            ioError(path, "cannot write", errno);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

// writeRecord stores these words in the file beside each value. readRecord quotes the stored word
// only in its error message; whether a value fits is decided by loading it.
const char* fieldKindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::Bool:
            return "bool";
        case FieldKind::Int:
            return "int";
        case FieldKind::Float:
            return "float";
        case FieldKind::String:
            return "string";
        case FieldKind::Vector:
            return "vector";
        case FieldKind::Quaternion:
            return "quaternion";
        case FieldKind::Color:
            return "color";
        case FieldKind::Enum:
            return "enum";
        case FieldKind::LayerMask:
            return "layermask";
        case FieldKind::Ref:
            return "ref";
        case FieldKind::Asset:
            return "asset";
        case FieldKind::List:
            return "list";
        case FieldKind::Record:
            return "record";
    }
    return "unknown";
}

std::string demangledTypeName(const std::type_info& type) {
    int status = 0;
    // The demangler returns memory from malloc, hence std::free as the deleter. If it fails, the
    // raw type name is used instead.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

void writeRecordFile(const std::filesystem::path& path, const std::string& typeName,
                     const std::vector<RecordFileField>& fields) {
    Json body = Json::object();
    body["type"] = typeName;
    Json list = Json::array();
    for (const RecordFileField& f : fields)
        list.push_back({{"name", f.name}, {"kind", f.kind}, {"value", f.value}});
    body["fields"] = std::move(list);
    std::vector<std::uint8_t> payload = Json::to_cbor(body);

    // For a payload of 100 bytes the file takes 16 + 100 + 4 = 120.
    std::vector<std::uint8_t> bytes(kMagic, kMagic + sizeof kMagic);
    putU32(bytes, kRecordFormatVersion);
    putU32(bytes, static_cast<std::uint32_t>(payload.size()));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    // The checksum is computed before its own bytes are appended, so it covers the header as well
    // as the payload. The reader must run it over the same span.
    putU32(bytes, crc32(bytes.data(), bytes.size()));

    std::filesystem::path dir = path.parent_path();
    // A bare file name such as "a.rec" has an empty parent path, which can be neither created nor
    // opened; "." names the same folder.
    if (dir.empty()) dir = ".";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw StorageError(StorageError::Kind::Io, path, "cannot create its folder: " + ec.message());

    std::filesystem::path temp = path;
    // Appended to the full name, so "a.rec" becomes "a.rec.tmp". Being in the same folder keeps
    // the rename within one file system, and the ending is what removeStaleTemporaries looks for.
    temp += ".tmp";
    try {
        // Whatever holds the name (a killed write's leftover, or a link planted there) goes first.
        if (::unlink(temp.c_str()) != 0 && errno != ENOENT) ioError(temp, "cannot remove", errno);
        // O_EXCL makes the open fail if the name has come back since the unlink, so the bytes go
        // only into a file created here.
        Fd out{::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)};
        if (out.fd < 0) ioError(temp, "cannot create", errno);
        writeAll(out.fd, bytes.data(), bytes.size(), temp);
        // The data must be on disk before the rename makes it the file, or a crash could leave an empty file.
        if (::fsync(out.fd) != 0) ioError(temp, "cannot sync", errno);
        // Takes the descriptor away from the guard before closing it. Otherwise a failed close
        // would throw and the destructor would close the same number again, which might by then
        // belong to another file.
        int fd = std::exchange(out.fd, -1);
        if (::close(fd) != 0) ioError(temp, "cannot close", errno);
        if (::rename(temp.c_str(), path.c_str()) != 0) ioError(path, "cannot replace", errno);
    } catch (...) {
        // The error code overload keeps a failed removal from replacing the exception being
        // rethrown.
        std::filesystem::remove(temp, ec);
        throw;
    }
    // The rename itself lives in the directory; sync it so the new name survives a power loss.
    Fd d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    // From here on the new contents are already in place under the final name; an error means only
    // that the rename is not confirmed on disk.
    if (d.fd < 0) ioError(dir, "cannot open folder to sync", errno);
    if (::fsync(d.fd) != 0) ioError(dir, "cannot sync folder", errno);
}

int removeStaleTemporaries(const std::filesystem::path& dir) {
    int removed = 0;
    std::error_code ec;
    // A folder that cannot be opened ends the loop at once and gives 0. increment() resets the
    // error code, so a file that could not be removed does not stop the walk.
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const auto& p = it->path();
        // Folders named "*.tmp" stay, though files inside them are still visited. A file called
        // just ".tmp" stays too, because the library sees no extension in that name.
        if (p.extension() == ".tmp" && !it->is_directory(ec) && std::filesystem::remove(p, ec)) ++removed;
    }
    return removed;
}

RecordFileContents readRecordFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::error_code ec;
        // Asked only to choose the wording; the kind is Open either way.
        bool exists = std::filesystem::exists(path, ec);
        throw StorageError(StorageError::Kind::Open, path,
                           exists ? "cannot read the record file" : "no such record file");
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    using Kind = StorageError::Kind;

    // Compares only as many bytes as the file has. "MVREC" therefore matches and is reported below
    // as Truncated, while three unrelated bytes are reported as Format.
    size_t magicSeen = std::min(bytes.size(), sizeof kMagic);
    if (bytes.empty()) throw StorageError(Kind::Truncated, path, "the record file is empty");
    if (std::memcmp(bytes.data(), kMagic, magicSeen) != 0)
        throw StorageError(Kind::Format, path, "not a record file (its first bytes are not \"MVRECORD\")");
    // The least possible file is 20 bytes, header plus checksum with no payload. Past this point
    // the fixed header fields can be read without going out of bounds.
    if (bytes.size() < kHeaderSize + kChecksumSize)
        throw StorageError(
            Kind::Truncated, path,
            "the record file ends after " + std::to_string(bytes.size()) + " bytes, inside its header");

    RecordFileContents out;
    out.formatVersion = getU32(bytes.data() + sizeof kMagic);
    // Judged before the size and checksum, since another version need not lay out the rest in the
    // same way.
    if (out.formatVersion == 0 || out.formatVersion > kRecordFormatVersion)
        throw StorageError(Kind::Format, path,
                           "record format " + std::to_string(out.formatVersion) +
                               " is newer than this build reads (" + std::to_string(kRecordFormatVersion) +
                               ")");
    std::uint32_t size = getU32(bytes.data() + sizeof kMagic + 4);
    // Checked before the size enters any sum or offset.
    if (size > kMaxPayload)
        throw StorageError(Kind::Checksum, path, "the record file is corrupt (impossible size)");
    size_t expected = kHeaderSize + size + kChecksumSize;
    if (bytes.size() < expected)
        throw StorageError(Kind::Truncated, path,
                           "the record file is truncated: " + std::to_string(bytes.size()) + " of " +
                               std::to_string(expected) + " bytes");
    // With shorter files already refused, the length now equals expected exactly, which is what
    // lets the checksum be read at its computed position.
    if (bytes.size() > expected)
        throw StorageError(Kind::Checksum, path,
                           "the record file is corrupt: " + std::to_string(bytes.size() - expected) +
                               " unexpected bytes after its end");
    std::uint32_t stored = getU32(bytes.data() + kHeaderSize + size);
    if (stored != crc32(bytes.data(), kHeaderSize + size))
        throw StorageError(Kind::Checksum, path, "the record file is corrupt (checksum mismatch)");

    Json body;
    try {
        // The payload is parsed only once its checksum matches, so a failure here means the
        // content was written that way and is reported as Format, not as damage.
        body = parseBoundedCbor(bytes.data() + kHeaderSize, size);
    } catch (const JsonError& e) {
        throw StorageError(Kind::Format, path, std::string("malformed record payload: ") + e.what());
    }
    // Each contains() comes before the lookup of that key, so no lookup meets a missing one. Keep
    // the order of these conditions.
    if (!body.is_object() || !body.contains("type") || !body["type"].is_string() ||
        !body.contains("fields") || !body["fields"].is_array())
        throw StorageError(Kind::Format, path, "malformed record payload: no type name or field list");
    out.typeName = body["type"].get<std::string>();
    for (const Json& f : body["fields"]) {
        if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !f.contains("kind") ||
            !f["kind"].is_string() || !f.contains("value"))
            throw StorageError(Kind::Format, path,
                               "malformed record payload: a field without name, kind or value");
        // Fields keep their stored order and any repeated names. The value may be of any type; the
        // kind is not checked against it here.
        out.fields.push_back({f["name"].get<std::string>(), f["kind"].get<std::string>(), f["value"]});
    }
    return out;
}

}  // namespace platform
