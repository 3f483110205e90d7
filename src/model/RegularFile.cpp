#include "model/RegularFile.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
            auto n = ::pread (fd, out + done, (size_t) (maxBytes - done), (off_t) position);

            if (n < 0 && errno == EINTR)
                continue;

            if (n <= 0)
                break;

            done += (int) n;
            position += n;
        }

        return done;
    }

private:
    int fd;
    juce::int64 total;
    juce::int64 position = 0;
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

juce::String md5OfFile (const juce::File& file)
{
    auto in = openRegularFile (file);

    if (in == nullptr)
        return {};

    return juce::MD5 (*in).toHexString().toLowerCase();
}

} // namespace trova
