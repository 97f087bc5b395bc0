// The write log the kill test relies on: a line per write, after the write, that reads back exactly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "engine/store/MemoryStore.h"
#include "engine/store/WriteLogStore.h"
#include "tests/reliability/StoreFiles.h"
#include "tests/reliability/WriteLog.h"

namespace gf::test {
namespace {

TEST(WriteLog, EveryWriteIsLoggedAfterItIsStoredAndReadsBackExactly) {
    TempDir dir("writelog");
    std::string file = dir / "log";
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(fd, 0);
    auto inner = std::make_unique<MemoryStore>();
    MemoryStore* memory = inner.get();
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
