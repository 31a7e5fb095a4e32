// The position file with a sound frame and checksum around any payload, so every input reaches the decoder
// (a random file almost never passes the checksum).
#include <zlib.h>

#include <exception>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "game/state/save_system.h"
#include "platform/storage/record_file.h"

namespace {

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::setUpProcess();
    std::vector<std::uint8_t> file{'M', 'V', 'R', 'E', 'C', 'O', 'R', 'D'};
    putU32(file, platform::kRecordFormatVersion);
    putU32(file, static_cast<std::uint32_t>(size));
    file.insert(file.end(), data, data + size);
    putU32(file, static_cast<std::uint32_t>(crc32(0L, file.data(), static_cast<uInt>(file.size()))));
    std::string path = fuzzing::writeScratch("playerInfo.dat", file.data(), file.size());
    try {
        platform::readRecord<game::PlayerData>(path);
    } catch (const std::exception&) {
    }
    return 0;
}
