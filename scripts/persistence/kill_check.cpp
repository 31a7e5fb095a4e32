// After a kill -9: checks the data folder as the next start would find it and prints its counters.
// usage: kill_check DATA_DIR MIN_MONEY MIN_X  ->  "money=N x=N tmp=N", exit 1 when anything was lost or
// damaged: the store fails its integrity check or was set aside as corrupt, the position file does not read
// back (checksum, truncation, format), or a counter is below what the last check read (it went backwards).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/storage/database.h"
#include "platform/storage/preferences.h"
#include "platform/storage/record_file.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kill_check DATA_DIR MIN_MONEY MIN_X\n");
        return 2;
    }
    fs::path dir = argv[1];
    long long minMoney = std::atoll(argv[2]), minX = std::atoll(argv[3]);
    if (!fs::is_directory(dir)) {  // killed before the game made its folder
        std::printf("money=0 x=0 tmp=0\n");
        return minMoney > 0 || minX > 0 ? 1 : 0;
    }
    bool lost = false;
    auto fail = [&](const std::string& what) {
        std::printf("LOST: %s\n", what.c_str());
        lost = true;
    };
    try {
        platform::Database db(dir / "prefs.db");
        platform::Statement check = db.prepare("PRAGMA integrity_check");
        if (!check.step() || check.columnText(0) != "ok") fail("the store fails its integrity check");
    } catch (const std::exception& e) {
        fail(std::string("the store does not open: ") + e.what());
    }
    long long money = 0;
    {
        platform::Preferences prefs(dir / "prefs.db");
        money = prefs.getInt("money");
    }
    if (fs::exists(dir / "prefs.db.corrupt")) fail("the store was set aside as corrupt");
    long long x = 0;
    if (fs::exists(dir / "playerInfo.dat")) {
        try {
            for (const auto& f : platform::readRecordFile(dir / "playerInfo.dat").fields)
                if (f.name == "x") x = std::llround(f.value.get<double>());
        } catch (const std::exception& e) {
            fail(std::string("the position file: ") + e.what());
        }
    }
    if (money < minMoney)
        fail("money went back from " + std::to_string(minMoney) + " to " + std::to_string(money));
    if (x < minX) fail("the position went back from " + std::to_string(minX) + " to " + std::to_string(x));
    int tmp = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".tmp") ++tmp;
    std::printf("money=%lld x=%lld tmp=%d\n", money, x, tmp);
    return lost ? 1 : 0;
}
