/*
 * Provides shared helpers for the message file tests: it parses MIME text or files with GMime,
 * summarises what the message-file importer keeps of a message, builds large nested multipart
 * messages, and runs msgconvert. Summarize passes a GMime message to msgfile::ImportMimeMessage,
 * and FromModel turns the result into plain strings, recursing into attached messages. Two
 * Summaries then compare with the defaulted ==. Both parse functions call g_mime_init first, so
 * either can be the first GMime call of a test.
 */
#include "tests/platform/outlook/msg/MsgTestSupport.h"

#include "platform/outlook/msg/MsgMimeImport.h"

#include <cstdlib>
#include <sstream>

namespace msgtest {

namespace {

// Keys an attachment by name, byte count and SHA-1 hex digest. It hashes the decoded bytes of its
// MIME part when it has one and its stored data otherwise, so a 7-byte f0.txt gives "f0.txt=7:"
// followed by 40 hex digits.
std::string FileKey(const msgfile::MsgAttachment& a)
{
    const std::string data = a.part ? msgfile::DecodedPartBytes(a.part.get()) : a.data;
    return a.fileName + "=" + std::to_string(data.size()) + ":" +
           TakeString(g_compute_checksum_for_data(G_CHECKSUM_SHA1,
                                                  reinterpret_cast<const guchar*>(data.data()), data.size()));
}

// Drops only a CR that is directly followed by LF, so "a\r\nb\r" becomes "a\nb\r"; a lone CR, even
// at the very end, is kept.
std::string LfOnly(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') out.push_back(text[i]);
    }
    return out;
}

Summary FromModel(const msgfile::MsgMessage& m)
{
    Summary s;
    s.subject = m.subject;
    s.body = LfOnly(m.body);
    s.html = LfOnly(m.htmlBody);
    // These are the prefixes indexed by the recipient type as an int: 1 gives "To:", 2 "Cc:", 3
    // "Bcc:", and 0 gives the bare address.
    static const char* const kTypes[] = {"", "To:", "Cc:", "Bcc:"};
    for (const auto& r : m.recipients) s.recipients.push_back(kTypes[static_cast<int>(r.type)] + r.address);
    for (const auto& a : m.attachments) {
        // An attached message is summarised recursively into attached instead of being hashed as a
        // file, so its own recipients and files are compared as well.
        if (a.embedded)
            s.attached.push_back(FromModel(*a.embedded));
        else
            s.files.push_back(FileKey(a));
    }
    return s;
}

}  // namespace

GObjectPtr<GMimeMessage> ParseMessage(const std::string& text)
{
    g_mime_init();
    auto stream = GObjectPtr<GMimeStream>::Adopt(g_mime_stream_mem_new_with_buffer(text.data(), text.size()));
    auto parser = GObjectPtr<GMimeParser>::Adopt(g_mime_parser_new_with_stream(stream.get()));
    return GObjectPtr<GMimeMessage>::Adopt(g_mime_parser_construct_message(parser.get(), nullptr));
}

GObjectPtr<GMimeMessage> ParseMessageFile(const std::filesystem::path& path)
{
    g_mime_init();
    auto stream = GObjectPtr<GMimeStream>::Adopt(g_mime_stream_file_open(path.c_str(), "rb", nullptr));
    // A file that cannot be opened yields an empty pointer and no parser is made.
    if (!stream) return {};
    auto parser = GObjectPtr<GMimeParser>::Adopt(g_mime_parser_new_with_stream(stream.get()));
    return GObjectPtr<GMimeMessage>::Adopt(g_mime_parser_construct_message(parser.get(), nullptr));
}

Summary Summarize(GMimeMessage* message)
{
    return FromModel(msgfile::ImportMimeMessage(message));
}

// Unlike LfOnly, this removes every CR, even a lone one, and then trims trailing ASCII white
// space, so "a\r\nb \r\n" becomes "a\nb".
std::string NormalizeText(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') continue;
        out.push_back(text[i]);
    }
    while (!out.empty() && g_ascii_isspace(out.back())) out.pop_back();
    return out;
}

std::ostream& operator<<(std::ostream& out, const Summary& s)
{
    // Bodies print as byte counts, not text; attached summaries print recursively through this
    // same operator.
    out << "{subject=" << s.subject << " body=" << s.body.size() << "B html=" << s.html.size() << "B rcpt=[";
    for (const auto& r : s.recipients) out << r << ",";
    out << "] files=[";
    for (const auto& f : s.files) out << f << ",";
    out << "] attached=[";
    for (const auto& a : s.attached) out << a << ",";
    return out << "]}";
}

/// Enough parts that the directory and the mini stream outgrow the writer's memory and go to
/// temporary files, with an attached message whose own parts are many too.
std::string ManyParts(int count, int depth)
{
    // The boundary carries the depth, so at depth 1 the outer message uses p1 and the inner one
    // p0, and the inner closing line cannot end an outer part.
    std::string text = "From: ann@example.com\nTo: bob@example.com\nSubject: many " + std::to_string(depth) +
                       "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"p" +
                       std::to_string(depth) + "\"\n\n";
    const std::string boundary = "--p" + std::to_string(depth) + "\n";
    for (int k = 0; k < count; ++k)
        text += boundary + "Content-Type: text/plain\nContent-Disposition: attachment; filename=f" +
                std::to_string(k) + ".txt\n\npart " + std::to_string(k) + "\n";
    // The nested message starts right after its header block and holds count files again, one
    // level less deep; recursion stops at depth 0, so ManyParts(2, 1) yields f0, f1 and one
    // attached message with its own f0, f1.
    if (depth > 0) text += boundary + "Content-Type: message/rfc822\n\n" + ManyParts(count, depth - 1);
    return text + "--p" + std::to_string(depth) + "--\n";
}

bool RunMsgConvert(const std::vector<std::filesystem::path>& files)
{
    // No files means nothing to run, which counts as success.
    if (files.empty()) return true;
    // msgconvert writes <name>.eml into the current folder.
    std::string command = "cd '" + files.front().parent_path().string() + "' && msgconvert";
    for (const auto& f : files) command += " '" + f.string() + "'";
    command += " >/dev/null 2>&1";
    // All output is discarded; only a zero exit status of the whole shell command counts as
    // success.
    return std::system(command.c_str()) == 0;
}

}  // namespace msgtest
