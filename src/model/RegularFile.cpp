#include "model/RegularFile.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace trova
{
namespace
{

RegularFileInfo infoFrom (const struct stat& st)
{
    RegularFileInfo info;
    info.exists = true;
    info.regular = S_ISREG (st.st_mode);
    info.size = (juce::int64) st.st_size;
    // JUCE's own file time drops the sub-second part on Linux; a file rewritten
    // within one second must still count as changed.
    info.modifiedMs = (juce::int64) st.st_mtim.tv_sec * 1000 + (juce::int64) (st.st_mtim.tv_nsec / 1000000);
    info.device = (juce::uint64) st.st_dev;
    info.inode = (juce::uint64) st.st_ino;
    return info;
}

// Reads go through a buffer of its own: the decoders and the digest read in small pieces, and a
// system call for each would cost more than the work on the bytes.
class FdInputStream final : public juce::InputStream
{
public:
    FdInputStream (int fdToOwn, juce::int64 length) : fd (fdToOwn), total (length) {}
    ~FdInputStream() override { ::close (fd); }

    juce::int64 getTotalLength() override { return total; }
    bool isExhausted() override { return position >= total; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit ((juce::int64) 0, total, newPosition);
        return true;
    }

    int read (void* dest, int maxBytes) override
    {
        if (maxBytes <= 0)
            return 0;

        auto* out = static_cast<char*> (dest);
        int done = 0;

        while (done < maxBytes)
        {
            // From the buffer while the position lies in it.
            if (position >= bufferStart && position < bufferStart + bufferLength)
            {
                const auto offset = (size_t) (position - bufferStart);
                const int n = (int) std::min ((juce::int64) (maxBytes - done), bufferLength - (juce::int64) offset);
                std::memcpy (out + done, buffer.data() + offset, (size_t) n);
                done += n;
                position += n;
                continue;
            }

            // A large read goes straight into the caller's memory.
            const int wanted = maxBytes - done;
            if ((size_t) wanted >= buffer.size())
            {
                const auto n = readAt (out + done, (size_t) wanted, position);
                if (n <= 0)
                    break;
                done += (int) n;
                position += n;
                continue;
            }

            const auto n = readAt (buffer.data(), buffer.size(), position);
            bufferStart = position;
            bufferLength = n > 0 ? n : 0;
            if (n <= 0)
                break;
        }

        return done;
    }

private:
    // Up to size bytes at offset; fewer only at the end of the file or on an error.
    juce::int64 readAt (char* to, size_t size, juce::int64 offset)
    {
        size_t got = 0;

        while (got < size)
        {
            const auto n = ::pread (fd, to + got, size - got, (off_t) (offset + (juce::int64) got));

            if (n < 0 && errno == EINTR)
                continue;

            if (n <= 0)
                break;

            got += (size_t) n;
        }

        return got > 0 ? (juce::int64) got : -1;
    }

    int fd;
    juce::int64 total;
    juce::int64 position = 0;
    // Not cleared: only what a read put there is ever handed out.
    struct Buffer
    {
        std::unique_ptr<char[]> bytes { new char[1 << 16] };
        char* data() const noexcept { return bytes.get(); }
        static constexpr size_t size() noexcept { return 1 << 16; }
    } buffer;
    juce::int64 bufferStart = 0, bufferLength = 0;
};

} // namespace

RegularFileInfo regularFileInfo (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return {};

    struct stat st {};

    if (::stat (path.toRawUTF8(), &st) != 0)
        return {};

    return infoFrom (st);
}

std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file, RegularFileInfo* info)
{
    // Look before opening: a device must not even be opened.
    if (! regularFileInfo (file).regular)
        return nullptr;

    // Non-blocking so that a file swapped for a FIFO in the meantime cannot hang us.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (fd < 0)
        return nullptr;

    struct stat st {};

    if (::fstat (fd, &st) != 0 || ! S_ISREG (st.st_mode))
    {
        ::close (fd);
        return nullptr;
    }

    if (info != nullptr)
        *info = infoFrom (st);

    return std::make_unique<FdInputStream> (fd, (juce::int64) st.st_size);
}

juce::String md5OfFile (const juce::File& file, RegularFileInfo* state)
{
    auto in = openRegularFile (file, state);

    if (in == nullptr)
        return {};

    return juce::MD5 (*in).toHexString().toLowerCase();
}

bool digestHolds (const FileDigest& digest, const RegularFileInfo& now)
{
    const auto& then = digest.state;
    return digest.md5.isNotEmpty() && then.regular && now.regular && then.size == now.size
        && then.modifiedMs == now.modifiedMs && then.device == now.device && then.inode == now.inode;
}

} // namespace trova
