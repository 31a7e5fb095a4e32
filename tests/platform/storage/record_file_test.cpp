/*
 * These tests write small records to a temporary folder, read them back and compare, then do the
 * same with damaged bytes. The struct types stand for releases of a program: three share the
 * stored name "Save", so one release's file can be read as another's. Most checks go through
 * writeRecord and readRecord, while slurp, spit and recordAround work on raw bytes beneath them to
 * build broken files. The last test forks a writer and kills it, to show that a half-written file
 * never takes the place of a whole one.
 */
#include "platform/storage/record_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/engine_fixture.h"

using platform::StorageError;

namespace {

enum class Mood { Calm, Angry };

struct Garage {
    std::string name;
    int slots = 0;
    static void describe(platform::RecordBuilder<Garage>& b) {
        b.field("name", &Garage::name).field("slots", &Garage::slots);
    }
};

struct SaveV1 {
    // SaveV1, SaveV2 and SaveBadKind store this same name, so a reader gets past the type check
    // and on to the fields.
    static constexpr const char* kRecordName = "Save";
    int money = 0;
    std::string player;
    float dropped = 0;
    static void describe(platform::RecordBuilder<SaveV1>& b) {
        b.field("money", &SaveV1::money).field("player", &SaveV1::player).field("dropped", &SaveV1::dropped);
    }
};

// The same record a release later: one field gone, one added, the rest kept.
struct SaveV2 {
    static constexpr const char* kRecordName = "Save";
    int money = 0;
    std::string player;
    // A default other than zero, so a field that kept its default can be told from one that was
    // zeroed.
    int added = 5;
    static void describe(platform::RecordBuilder<SaveV2>& b) {
        b.field("money", &SaveV2::money).field("player", &SaveV2::player).field("added", &SaveV2::added);
    }
};

// "player" changed kind to something a string cannot become.
struct SaveBadKind {
    static constexpr const char* kRecordName = "Save";
    platform::Vec3 player{0};
    static void describe(platform::RecordBuilder<SaveBadKind>& b) { b.field("player", &SaveBadKind::player); }
};

struct Everything {
    bool flag = false;
    int64_t big = 0;
    float ratio = 0;
    double precise = 0;
    std::string text;
    platform::Vec3 where{0};
    platform::Color tint{0, 0, 0, 1};
    Mood mood = Mood::Calm;
    std::vector<int> cars;
    std::vector<Garage> garages;
    // The order of these calls is the order of the stored fields: "garages" comes tenth and is
    // looked up at index 9 below.
    static void describe(platform::RecordBuilder<Everything>& b) {
        b.field("flag", &Everything::flag)
            .field("big", &Everything::big)
            .field("ratio", &Everything::ratio)
            .field("precise", &Everything::precise)
            .field("text", &Everything::text)
            .field("where", &Everything::where)
            .field("tint", &Everything::tint)
            .field("mood", &Everything::mood)
            .field("cars", &Everything::cars)
            .field("garages", &Everything::garages);
    }
};

// Reads the bytes unchanged. A file that cannot be opened gives an empty string rather than an
// error.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content. The stream is a temporary that closes at the end of the statement,
// so the bytes are in the file on return. The folder must already exist.
void spit(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// A record file around any payload, with a correct size and checksum, as damage or malice could make.
std::string recordAround(const std::string& payload) {
    // Lowest byte first: 0x01020304 becomes the bytes 04 03 02 01.
    auto u32 = [](std::uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
        return s;
    };
    // Eight mark bytes, four of version and four of payload size put the payload at byte 16. The
    // checksum that follows covers the header as well.
    std::string bytes = "MVRECORD" + u32(platform::kRecordFormatVersion) +
                        u32(static_cast<std::uint32_t>(payload.size())) + payload;
    std::uint32_t c = 0xFFFFFFFFu;
    // The bytes must be unsigned: a plain char of 0x81 may be negative, and widening it would also
    // flip the upper 24 bits of the sum.
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return bytes + u32(c ^ 0xFFFFFFFFu);
}

}  // namespace

class RecordFileTest : public ::testing::Test {
  protected:
    testing_support::TempDir dir;
    // Built from dir, so it must be declared after it. The "saves" folder does not exist until a
    // test or the writer makes it.
    std::filesystem::path file = dir.path() / "saves" / "slot1.rec";
};

TEST_F(RecordFileTest, RoundTripsEveryKind) {
    platform::defineEnum<Mood>({{"Calm", 0}, {"Angry", 1}});
    Everything e;
    e.flag = true;
    // The low 32 bits of 2^50 are all zero, so a value cut to an int would come back as 0.
    e.big = int64_t{1} << 50;
    // Neither 0.1 nor 1/3 is exact in binary, and both are compared without tolerance, so storing
    // them with too few digits would show.
    e.ratio = 0.1f;
    e.precise = 1.0 / 3.0;
    e.text = "caf\xc3\xa9 \"quoted\"\n";
    e.where = {1.5f, -2, 1e-7f};
    e.tint = {0.25f, 0.5f, 0.75f, 1};
    e.mood = Mood::Angry;
    e.cars = {3, 1, 4};
    e.garages = {{"north", 2}, {"south", 5}};
    platform::writeRecord(file, e);  // creates the missing "saves" folder
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));

    Everything r = platform::readRecord<Everything>(file);
    EXPECT_EQ(r.flag, e.flag);
    EXPECT_EQ(r.big, e.big);
    EXPECT_EQ(r.ratio, e.ratio);
    EXPECT_EQ(r.precise, e.precise);
    EXPECT_EQ(r.text, e.text);
    EXPECT_EQ(r.where, e.where);
    EXPECT_EQ(r.tint, e.tint);
    EXPECT_EQ(r.mood, e.mood);
    EXPECT_EQ(r.cars, e.cars);
    ASSERT_EQ(r.garages.size(), 2u);
    EXPECT_EQ(r.garages[1].name, "south");
    EXPECT_EQ(r.garages[1].slots, 5);

    auto contents = platform::readRecordFile(file);
    // Everything sets no kRecordName, and its C++ name is stored instead, with the anonymous
    // namespace in it.
    EXPECT_EQ(contents.typeName, "(anonymous namespace)::Everything");
    EXPECT_EQ(contents.fields.at(9).name, "garages");
    EXPECT_EQ(contents.fields.at(9).kind, "list");
}

TEST_F(RecordFileTest, AddedFieldsKeepDefaultsAndDroppedOnesAreSkipped) {
    platform::writeRecord(file, SaveV1{1500, "Ada", 3.5f});
    SaveV2 r = platform::readRecord<SaveV2>(file);
    EXPECT_EQ(r.money, 1500);
    EXPECT_EQ(r.player, "Ada");
    // SaveV1 stored no "added", so the 5 comes from SaveV2's own initialiser.
    EXPECT_EQ(r.added, 5);
}

TEST_F(RecordFileTest, BadFilesFailWithTypedErrorsNamingTheFile) {
    platform::writeRecord(file, SaveV1{1500, "Ada", 3.5f});
    const std::string good = slurp(file);
    std::string flipped = good;
    // One bit changes and the length does not, so the size still agrees and the checksum has to
    // notice.
    flipped[good.size() / 2] ^= 0x40;
    std::string newer = good;
    // Byte 8 is the low byte of the version, just after the mark. The checksum is left stale, yet
    // a Format error is expected, so the version must be judged before the checksum.
    newer[8] = 9;  // format version
    struct Case {
        const char* what;
        std::string bytes;
        StorageError::Kind kind;
        const char* says;
    };
    // The cuts fall in different parts: 10 bytes end inside the version, 9 fewer lose the checksum
    // and five payload bytes, and 1 fewer leaves three bytes of checksum. The nested case has a
    // correct checksum, so it gets as far as the payload parser.
    const Case cases[] = {
        {"foreign", "{\"money\": 1500}", StorageError::Kind::Format, "not a record file"},
        {"empty", "", StorageError::Kind::Truncated, "empty"},
        {"cut in header", good.substr(0, 10), StorageError::Kind::Truncated, "header"},
        {"cut in payload", good.substr(0, good.size() - 9), StorageError::Kind::Truncated, "truncated"},
        {"cut before checksum", good.substr(0, good.size() - 1), StorageError::Kind::Truncated, "truncated"},
        {"flipped bit", flipped, StorageError::Kind::Checksum, "checksum"},
        {"trailing bytes", good + "xx", StorageError::Kind::Checksum, "after its end"},
        {"newer format", newer, StorageError::Kind::Format, "newer"},
        // 100,000 arrays of one element each, then an empty one.
        {"nested too deep", recordAround(std::string(100000, '\x81') + '\x80'), StorageError::Kind::Format,
         "nested deeper than 128 levels"},
    };
    for (const Case& c : cases) {
        spit(file, c.bytes);
        try {
            platform::readRecord<SaveV2>(file);
            // Without this a read that succeeds would skip the checks in the catch block and pass
            // unnoticed.
            ADD_FAILURE() << c.what << ": read without error";
        } catch (const StorageError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("slot1.rec"), std::string::npos)
                << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
        }
    }

    // The loop left its last broken case in the file, so the good bytes go back first.
    spit(file, good);
    try {
        platform::readRecord<Everything>(file);
        ADD_FAILURE() << "read another type";
    } catch (const StorageError& e) {
        EXPECT_EQ(e.kind(), StorageError::Kind::Type);
        EXPECT_NE(std::string(e.what()).find("\"Save\""), std::string::npos) << e.what();
    }
    try {
        platform::readRecord<SaveBadKind>(file);
        ADD_FAILURE() << "read a field of the wrong kind";
    } catch (const StorageError& e) {
        EXPECT_EQ(e.kind(), StorageError::Kind::Format);
        EXPECT_NE(std::string(e.what()).find("\"player\" was stored as string"), std::string::npos)
            << e.what();
    }
    EXPECT_THROW(platform::readRecord<SaveV2>(dir.path() / "missing.rec"), StorageError);

    // A position that is not a number would poison whatever is placed there.
    Everything lost;
    lost.where.y = NAN;
    // Writing the NaN is expected to succeed; the refusal comes when it is read.
    platform::writeRecord(file, lost);
    try {
        platform::readRecord<Everything>(file);
        ADD_FAILURE() << "read a NaN position";
    } catch (const StorageError& e) {
        EXPECT_EQ(e.kind(), StorageError::Kind::Format);
        EXPECT_NE(std::string(e.what()).find("\"where\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("finite"), std::string::npos) << e.what();
    }
}

// A link planted where the temporary goes is replaced, never written through; leftovers of killed writes
// are cleaned away at start.
TEST_F(RecordFileTest, TemporariesAreMadeAfreshAndCleanedAtStart) {
    const auto victim = dir.path() / "victim.txt";
    spit(victim, "keep me");
    std::filesystem::create_directories(file.parent_path());
    auto temp = file;
    // Appends to the file name, giving "slot1.rec.tmp" in the same folder.
    temp += ".tmp";
    std::filesystem::create_symlink(victim, temp);
    platform::writeRecord(file, SaveV1{7, "Ada", 0});
    EXPECT_EQ(slurp(victim), "keep me");
    // Had the planted link been renamed into place, the save itself would now be a link to the
    // victim.
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    EXPECT_EQ(platform::readRecord<SaveV1>(file).money, 7);

    spit(temp, "half a record");
    spit(dir.path() / "playerInfo.dat.tmp", "");
    // One leftover lies in "saves" and one, which is empty, in the folder above, so the search
    // must go down into subfolders and ignore size.
    EXPECT_EQ(platform::removeStaleTemporaries(dir.path()), 2);
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(std::filesystem::exists(victim));
}

TEST_F(RecordFileTest, KillAtAnyInstantLeavesTheOldOrTheNewFile) {
    platform::writeRecord(file, SaveV1{0, "start", 0});
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    if (child == 0) {
        // With the parent as sole reader, the child's next write to the pipe fails once the parent
        // is gone, which ends the endless loop.
        close(pipeFds[0]);
        for (int n = 1;; ++n) {
            try {
                // The name's length follows from the number, so a file mixing two writes would not
                // match itself. It also varies the size: 299 gives 299 letters, 300 gives none.
                platform::writeRecord(file, SaveV1{n, std::string(static_cast<size_t>(n % 300), 'x'), 0});
            } catch (...) {
                // _exit leaves at once; unwinding would send a second copy of the test runner on
                // through the remaining tests.
                _exit(2);
            }
            // Sent after writeRecord returned, so a number the parent has read stands for a
            // finished write.
            if (write(pipeFds[1], &n, sizeof n) != sizeof n) _exit(3);
        }
    }
    // Only the child may hold the writing end now, so if it dies early the read returns 0 and
    // fails the assertion instead of waiting forever.
    close(pipeFds[1]);
    int last = 0;
    while (last < 40) ASSERT_EQ(read(pipeFds[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
    kill(child, SIGKILL);
    // Once the child is reaped nothing else writes to the file, so what is read next is what the
    // kill left.
    waitpid(child, nullptr, 0);
    close(pipeFds[0]);

    SaveV1 r = platform::readRecord<SaveV1>(file);
    // The child may have finished more writes than the parent read: with last at 40, the file may
    // hold 43 and 43 letters.
    EXPECT_GE(r.money, last);
    EXPECT_EQ(r.player, std::string(static_cast<size_t>(r.money % 300), 'x'));
}
