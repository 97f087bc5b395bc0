// The write log the kill test relies on: a line per write, after the write, that reads back exactly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/store/MemoryStore.h"
#include "engine/store/WriteLogStore.h"
#include "tests/reliability/StoreFiles.h"
#include "tests/reliability/WriteLog.h"

namespace gf::test {
namespace {

// The store underneath notes how many lines the log holds as each of its writes begins and once
// it has stored the write and said so: a write's line is never out before the write is stored,
// and it is out as soon as the store tells it stored.
class LogWatchingStore : public MemoryStore {
public:
    explicit LogWatchingStore(std::string log) : log_(std::move(log)) {}
    void setInt(const std::string& key, int value) override {
        linesBefore.push_back(lines());
        MemoryStore::setInt(key, value);
        linesAfter.push_back(lines());
    }
    void setBytes(const std::string& key, const std::string& bytes) override {
        linesBefore.push_back(lines());
        MemoryStore::setBytes(key, bytes);
        linesAfter.push_back(lines());
    }
    std::vector<long> linesBefore, linesAfter;

private:
    long lines() const {
        const std::string text = readFile(log_);
        return std::count(text.begin(), text.end(), '\n');
    }
    std::string log_;
};

TEST(WriteLog, EveryWriteIsLoggedAfterItIsStoredAndReadsBackExactly) {
    TempDir dir("writelog");
    std::string file = dir / "log";
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(fd, 0);
    auto inner = std::make_unique<LogWatchingStore>(file);
    LogWatchingStore* memory = inner.get();
    WriteLogStore store(std::move(inner), fd);

    std::string allBytes;
    for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
    const std::string oddKey = std::string("a key\n%\0", 8);
    store.setInt("soundeffect", 0);
    store.setInt("rate", -2147483647 - 1);
    store.setBytes("data", allBytes);
    store.setBytes("mtdata", "");
    store.setBytes(oddKey, "x");
    ::close(fd);
    EXPECT_EQ(memory->writeCount, 5) << "every write reaches the store underneath";
    EXPECT_EQ(memory->linesBefore, (std::vector<long>{0, 1, 2, 3, 4})) << "no line before its write, of either kind";
    EXPECT_EQ(memory->linesAfter, (std::vector<long>{1, 2, 3, 4, 5})) << "each line once its write is stored";
    EXPECT_EQ(store.getBytes("data"), allBytes);

    WriteLogReader reader(file);
    std::string error;
    auto writes = reader.poll(error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(writes.size(), 5u);
    EXPECT_EQ(writes[0].key, "soundeffect");
    EXPECT_EQ(std::get<int>(writes[0].value), 0);
    EXPECT_EQ(std::get<int>(writes[1].value), -2147483647 - 1);
    EXPECT_EQ(std::get<std::string>(writes[2].value), allBytes);
    EXPECT_EQ(std::get<std::string>(writes[3].value), "");
    EXPECT_EQ(writes[4].key, oddKey);
    EXPECT_EQ(reader.last().size(), 5u);

    // A line cut short by a kill is not taken until it is whole.
    writeFile(file, readFile(file) + "int rate 1\nint soundmusic");
    WriteLogReader again(file);
    EXPECT_EQ(again.poll(error).size(), 6u);
    for (const char* bad : {"int rate x", "bytes data 0", "bytes data zz", "float rate 1", "int rate 1 2", "int %4 1"})
        EXPECT_FALSE(parseWriteLogLine(bad)) << bad;
}

}  // namespace
}  // namespace gf::test
