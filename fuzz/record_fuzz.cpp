// The position file as the disk gives it back: any bytes at all.
#include <exception>

#include "fuzz/fuzz_support.h"
#include "game/state/save_system.h"
#include "platform/storage/record_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::setUpProcess();
    std::string path = fuzzing::writeScratch("playerInfo.dat", data, size);
    try {
        platform::readRecord<game::PlayerData>(path);
    } catch (const std::exception&) {
    }
    return 0;
}
