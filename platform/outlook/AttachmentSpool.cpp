#include "platform/outlook/AttachmentSpool.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/outlook/Errors.h"
#include "platform/runtime/FileIO.h"
#include "platform/runtime/TempFiles.h"

namespace outlook {

namespace {

/// Copies all of `in` from its start to `out` at `at`; the bytes copied, -1 (errno set) on failure.
gint64 CopyAll(int in, int out, gint64 at)
{
    char buffer[65536];
    gint64 done = 0;
    for (;;) {
        const ssize_t n = ::pread(in, buffer, sizeof buffer, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) return done;
        if (!PWriteAll(out, std::string_view(buffer, static_cast<std::size_t>(n)),
                       static_cast<std::uint64_t>(at + done)))
            return -1;
        done += n;
    }
}

}  // namespace

void AttachmentSpool::Open()
{
    UniqueFd fd = OpenScratchFile();
    if (!fd) Fail(std::string("Cannot make a temporary file for attachments: ") + std::strerror(errno));
    spool_ = GObjectPtr<GMimeStream>::Adopt(g_mime_stream_fs_new(fd.Release()));
}

GObjectPtr<GMimeStream> AttachmentSpool::Append(int fd, const std::string& path)
{
    if (!spool_) Open();
    const int out = GMIME_STREAM_FS(spool_.get())->fd;
    const gint64 copied = CopyAll(fd, out, end_);
    if (copied < 0) Fail("The file \"" + path + "\" cannot be attached: " + std::strerror(errno));
    // The part's stream holds the spool (its super stream) for as long as the part lives.
    auto part = GObjectPtr<GMimeStream>::Adopt(g_mime_stream_substream(spool_.get(), end_, end_ + copied));
    end_ += copied;
    return part;
}

}  // namespace outlook
