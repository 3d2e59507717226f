// Reading a whole text file: FileText and readTextFile (vcl/textfile.h).
#include "vcl/textfile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/linebreaks.h"
#include "vcl/descriptor.h"
#include "vcl/fileio.h"

#ifdef QUORVEL_POSIX_FILES
#include <sys/mman.h>
#else
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#endif

namespace vcl {

using namespace fileio;

// One block of bytes: a file's text and what it becomes. Large blocks take
// 2 MiB pages where the system offers them, so a file of tens of megabytes
// costs a few dozen page faults instead of thousands.
class FileText::Block {
public:
    explicit Block(size_t capacity) : room(capacity)
    {
#ifdef QUORVEL_LINUX_FILES
        if (capacity >= hugePage) {
            void *p = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p != MAP_FAILED) {
                ::madvise(p, capacity, MADV_HUGEPAGE);
                bytes = static_cast<char *>(p);
                mapped = true;
                return;
            }
        }
#endif
        // new char[n] leaves the pages untouched until written, too.
        bytes = new char[capacity];
    }
    ~Block()
    {
#ifdef QUORVEL_LINUX_FILES
        if (mapped) {
            ::munmap(bytes, room);
            return;
        }
#endif
        delete[] bytes;
    }
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;

    char *data() const { return bytes; }

private:
    static constexpr size_t hugePage = size_t(2) << 20;
    char *bytes = nullptr;
    size_t room;
    bool mapped = false;
};

FileText::FileText() = default;
FileText::~FileText() = default;
FileText::FileText(FileText &&) noexcept = default;
FileText &FileText::operator=(FileText &&) noexcept = default;

const char *FileText::data() const { return block ? block->data() : ""; }

namespace {

// Room for a text of n bytes once each of its bytes may have become two: a
// lone CR or LF grows into CR LF where it stands.
size_t roomToGrow(size_t n) { return 2 * n + 2; }

// The whole file in one read, into a block with room for its line breaks to
// grow; a file whose size the system does not know is read until its end.
// readSome(p, n) reads at most n bytes to p: their count, 0 at the end, -1
// on an error.
template <typename ReadSome>
std::unique_ptr<FileText::Block> readAll(ReadSome readSome, size_t expected, size_t capacity, size_t &size)
{
    auto block = std::make_unique<FileText::Block>(roomToGrow(expected));
    size = 0;
    // One byte more than the file holds shows its end without a regrowth.
    size_t room = expected + 1;
    for (;;) {
        if (size == room) {
            if (size > capacity)
                throw tooLarge();
            room = std::max<size_t>(room * 2, 64 * 1024);
            auto grown = std::make_unique<FileText::Block>(roomToGrow(room));
            std::memcpy(grown->data(), block->data(), size);
            block = std::move(grown);
        }
        const int64_t n = readSome(block->data() + size, room - size);
        if (n < 0)
            throw Exception("Stream read error");
        if (n == 0)
            return block;
        size += size_t(n);
        if (size > capacity)
            throw tooLarge();
    }
}

} // namespace

#ifdef QUORVEL_POSIX_FILES

FileText readTextFile(const std::string &fileName, size_t capacity)
{
    const auto refuse = [&](const std::string &reason) { throw openError(fileName, reason); };
    if (const int error = unusableName(fileName))
        refuse(systemReason(error));
    // A pipe, a device or a socket is never opened: opening one may wait for
    // ever or do something to the device.
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0)
        refuse(systemReason(errno));
    if (!S_ISREG(info.st_mode))
        refuse(notAFile(info.st_mode));
    std::string why;
    const Descriptor fd(openRegular(AT_FDCWD, fileName.c_str(), O_RDONLY, info, why));
    if (fd < 0)
        refuse(why);
    // Refused before anything is read into memory.
    if (uint64_t(info.st_size) > capacity)
        throw tooLarge();

    FileText text;
    try {
        text.block = readAll(
            [&fd](char *p, size_t n) -> int64_t {
                for (;;) {
                    const ssize_t got = ::read(fd, p, n);
                    if (got >= 0 || errno != EINTR)
                        return got;
                }
            },
            size_t(info.st_size), capacity, text.length);
    } catch (const std::bad_alloc &) {
        refuse(systemReason(ENOMEM));
    }
    text.length = quorvel::normaliseLineBreaks(text.block->data(), text.length);
    if (text.length > capacity)
        throw tooLarge();
    remember(fileName, stampOf(info));
    return text;
}

#else // the portable road: Qt's files, names as Qt takes them

FileText readTextFile(const std::string &fileName, size_t capacity)
{
    if (const int error = unusableName(fileName))
        throw openError(fileName, systemReason(error));
    const QString path = fileNameToQt(fileName);
    if (QFileInfo(path).isDir())
        throw openError(fileName, systemReason(EISDIR));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw openError(fileName, withoutFullStop(fileNameFromQt(file.errorString())));
    const qint64 size = file.size();
    if (size < 0 || uint64_t(size) > capacity)
        throw tooLarge();
    const QFileInfo before(path);
    FileText text;
    try {
        text.block = readAll([&file](char *p, size_t n) -> int64_t { return file.read(p, qint64(n)); },
                             size_t(size), capacity, text.length);
    } catch (const std::bad_alloc &) {
        throw openError(fileName, systemReason(ENOMEM));
    }
    text.length = quorvel::normaliseLineBreaks(text.block->data(), text.length);
    if (text.length > capacity)
        throw tooLarge();
    remember(fileName, stampOf(before));
    return text;
}

#endif

} // namespace vcl
