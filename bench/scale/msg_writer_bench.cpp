// The message-file writer alone, without a store or a job.
//   msg_writer_bench parts N OUT.msg     writes a message of N attachments of a few bytes each,
//                                        made one at a time while they are written; prints
//                                        "parts <N> <wall seconds> <peak resident MB>"
//   msg_writer_bench convert OUT FILE... writes each MIME file FILE as OUT/<k>.msg (k from 0), with
//                                        fixed item properties, so that two builds can be
//                                        compared byte for byte; a file GMime cannot parse or
//                                        that cannot be written is skipped with a line on
//                                        standard error
#include "platform/outlook/GLibPtr.h"
#include "platform/outlook/msg/CompoundFileWriter.h"
#include "platform/outlook/msg/MsgFile.h"
#include "platform/outlook/msg/MsgStorageWriter.h"
#include "platform/runtime/Exception.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

msgfile::MsgMessage ManyParts(std::uint32_t count)
{
    msgfile::MsgMessage message;
    message.subject = "Many parts";
    message.senderAddress = "s@example.org";
    message.body = "Hello.\r\n";
    message.recipients.push_back({"Me", "me@example.org", msgfile::RecipientType::To});
    message.attachmentSource.count = count;
    message.attachmentSource.make = [](std::uint32_t k) {
        msgfile::MsgAttachment a;
        char name[32];
        std::snprintf(name, sizeof name, "a%06u.txt", k);
        a.fileName = a.displayName = name;
        a.mimeType = "text/plain";
        a.data = "file " + std::to_string(k) + "\n";
        return a;
    };
    return message;
}

/// The peak resident memory of this program (VmHWM): unlike getrusage's figure it does not
/// include the memory of the process this one was forked from.
double PeakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
}

int Parts(std::uint32_t count, const char* out)
{
    const int fd = ::open(out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(out);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    msgfile::CompoundFileWriter file(fd, out);
    msgfile::WriteMessageStorage(file, ManyParts(count));
    file.Finish();
    ::close(fd);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("parts %u %.3f %.1f\n", count, took, PeakMegabytes());
    return 0;
}

/// Writes the MIME file `file` as the message file `out`; false when GMime cannot parse it.
bool ConvertOne(const char* file, const std::string& out, const MsgItemProperties& props)
{
    auto stream = GObjectPtr<GMimeStream>::Adopt(g_mime_stream_file_open(file, "rb", nullptr));
    if (!stream) return false;
    auto parser = GObjectPtr<GMimeParser>::Adopt(g_mime_parser_new_with_stream(stream.get()));
    auto message = GObjectPtr<GMimeMessage>::Adopt(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message) return false;
    WriteMsgFile(message.get(), props, out);
    return true;
}

int Convert(const std::string& outDir, int count, char** files)
{
    g_mime_init();
    MsgItemProperties props;
    props.read = true;
    props.deliveryTime = props.creationTime = 45000.5;
    for (int k = 0; k < count; ++k) {
        try {
            if (!ConvertOne(files[k], outDir + "/" + std::to_string(k) + ".msg", props))
                std::fprintf(stderr, "skipped %s\n", files[k]);
        } catch (const Exception& e) {
            std::fprintf(stderr, "skipped %s: %s\n", files[k], e.Message().c_str());
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "parts" && argc == 4)
            return Parts(static_cast<std::uint32_t>(std::atol(argv[2])), argv[3]);
        if (mode == "convert" && argc >= 3) return Convert(argv[2], argc - 3, argv + 3);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
    std::fprintf(stderr, "usage: msg_writer_bench parts N OUT.msg | convert OUTDIR FILE...\n");
    return 2;
}
