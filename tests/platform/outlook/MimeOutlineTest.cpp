// The outline of a message, with each part parsed alone, reads what GMime's parse of the whole
// message reads: the attachments (count, order, kind, names, types, decoded bytes), the plain
// and HTML bodies and the meeting request; for every message of the corpora and for a table of
// messages made to be hard. An outline that is not sure must say so rather than differ.

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>

#include "platform/outlook/MessageFiles.h"
#include "platform/outlook/Mime.h"
#include "platform/outlook/OutlinedMessage.h"
#include "platform/outlook/OutlinedMsgFile.h"
#include "tests/support/TempDir.h"

using namespace outlook;
namespace fs = std::filesystem;

namespace {

/// What a reader of the message sees.
struct Reading {
    std::vector<std::string> attachments;
    std::string plain, html;
    bool meeting = false;
};

// Returns the part's MIME type as a string, or an empty string when GMime finds no content type
// object on the part.
std::string TypeOf(GMimeObject* part)
{
    GMimeContentType* type = g_mime_object_get_content_type(part);
    return type ? TakeString(g_mime_content_type_get_mime_type(type)) : std::string();
}

std::string Describe(GMimeObject* part, bool embedded)
{
    // Packs kind, filename, type and content into one string, so one EXPECT_EQ on the whole vector
    // reports any field that differs; for a.pdf of kTwoFiles it begins "file a.pdf application/pdf
    // [".
    return std::string(embedded ? "e-mail " : "file ") + PartFilename(part) + " " + TypeOf(part) + " [" +
           PartContent(part) + "]";
}

Reading WholeReading(const fs::path& path)
{
    // The reference reading: GMime parses the entire message from the file in one go.
    const auto message = ParseMessageFd(OpenMessageFile(path.string()));
    Reading reading;
    // AttachmentsOf decides which parts count as attachments here; the outline side uses
    // AttachmentEntities, and the two lists must agree in count, order and every described field.
    for (const AttachmentRef& ref : AttachmentsOf(message.get()))
        reading.attachments.push_back(Describe(ref.part.get(), ref.embedded));
    // One loop fills both bodies: each pair binds a subtype name to a pointer to the field it
    // fills, and a missing body leaves the field empty.
    for (auto [subtype, text] : {std::pair{"plain", &reading.plain}, std::pair{"html", &reading.html}}) {
        GMimeObject* part = FirstBodyPart(message.get(), subtype);
        *text = part ? TextOfPart(part) : std::string();
    }
    // A meeting request is asked of the parsed message as a whole, not of one part.
    reading.meeting = HasMeetingRequest(message.get());
    return reading;
}

/// The same through the outline, each part read into memory or from the file as `readAtOnce`
/// says; nothing when the outline is not sure.
std::optional<Reading> OutlineReading(const fs::path& path, std::uint64_t readAtOnce)
{
    // Open gives nothing back when the outline cannot vouch for the message; passing that on as
    // nullopt makes the caller count the message as not sure instead of comparing it.
    const auto outlined = OutlinedMessage::Open(OpenMessageFile(path.string()));
    if (!outlined) return std::nullopt;
    // Set before any part is read, so the choice between memory and file applies to every part
    // taken below; ReadsAsWhole calls this once with kReadAtOnce and once with 0 to cover both.
    outlined->ReadAtOnceUpTo(readAtOnce);
    Reading reading;
    const MimeOutline& outline = outlined->Outline();
    // Indexes refer into outline.entities; an entity of kind message is an attached e-mail,
    // described as "e-mail" exactly as the whole reading does for ref.embedded.
    for (const std::uint32_t index : AttachmentEntities(outline)) {
        const bool embedded = outline.entities[index].kind == OutlineEntity::Kind::message;
        // Part(index) yields the GMime object for that entity alone, so the same Describe as in
        // WholeReading produces the string.
        reading.attachments.push_back(Describe(outlined->Part(index).get(), embedded));
    }
    reading.plain = outlined->BodyText("plain");
    reading.html = outlined->BodyText("html");
    reading.meeting = outlined->HasMeetingRequest();
    return reading;
}

/// The message file (.msg) written from the whole parse, and the one written from the outline.
std::pair<std::string, std::string> MessageFiles(const fs::path& path)
{
    // Fixed properties, so the two written files can differ only by what was taken from the
    // message.
    MsgItemProperties props;
    props.read = true;
    // Both times get one fixed value, so nothing written depends on the clock.
    props.deliveryTime = props.creationTime = 45000.5;
    const test::TempDir dir;  // never beside the message: the corpora are read only
    const fs::path whole = dir / "whole.msg", outlined = dir / "outlined.msg";
    // One loop writes both files with the same properties and the same kind of descriptor; only
    // the source of the message differs.
    for (const fs::path& out : {whole, outlined}) {
        // O_TRUNC empties a file left from an earlier call, and 0600 is applied only when the file
        // is created.
        const UniqueFd fd(::open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (out == whole) {
            WriteMsgFileTo(ParseMessageFd(OpenMessageFile(path.string())).get(), props, fd.Get(),
                           out.string());
        } else {
            // The outlined message is opened afresh, independent of the readings compared before.
            WriteOutlinedMsgFileTo(OutlinedMessage::Open(OpenMessageFile(path.string())), props, fd.Get(),
                                   out.string());
        }
    }
    // Both files are read back whole so that any byte of any property or stream counts.
    return {test::ReadFile(whole), test::ReadFile(outlined)};
}

/// Compares both readings of the message file; whether the outline was sure.
bool ReadsAsWhole(const fs::path& path)
{
    // GMime's reading is made once and compared against both read modes.
    const Reading whole = WholeReading(path);
    // Two passes: parts up to kReadAtOnce read at once, then with 0; each must match the whole
    // reading.
    for (const std::uint64_t readAtOnce : {OutlinedMessage::kReadAtOnce, std::uint64_t{0}}) {
        const std::optional<Reading> outlined = OutlineReading(path, readAtOnce);
        // Not sure in either pass ends the check at once, and then no message files are written or
        // compared.
        if (!outlined) return false;
        // EXPECT rather than ASSERT, so every differing field is reported, each with the path.
        EXPECT_EQ(outlined->attachments, whole.attachments) << path;
        EXPECT_EQ(outlined->plain, whole.plain) << path;
        EXPECT_EQ(outlined->html, whole.html) << path;
        EXPECT_EQ(outlined->meeting, whole.meeting) << path;
    }
    // Reached only when the outline was sure in both passes; its .msg must be byte for byte the
    // one written from GMime's parse.
    const auto [wholeFile, outlinedFile] = MessageFiles(path);
    // Comparing with == inside EXPECT_TRUE keeps the binary contents of both files out of the
    // failure output.
    EXPECT_TRUE(wholeFile == outlinedFile) << path << ": the message files differ";
    // The result says only whether the outline was sure; differences are reported through the
    // EXPECTs above.
    return true;
}

// Puts a CR before every LF: "a\nb" becomes "a\r\nb"; text already holding CR LF would gain a
// second CR, so it is given LF-only text.
std::string CrLf(std::string text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Header lines shared by every hard case, with LF line ends that CrLf can convert.
const std::string kHead = "From: a@example.org\nSubject: Hard\nMIME-Version: 1.0\n";

std::string Mixed(const std::string& boundary, const std::string& body)
{
    // The boundary is quoted in the parameter, so boundaries with spaces or parentheses stay
    // valid.
    return kHead + "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n" + body;
}

// A preamble and an epilogue around three parts: a plain body, a PDF attachment named by its
// disposition, and a base64 PNG named only by the name parameter of its content type.
const std::string kTwoFiles =
    "preamble\n--B\nContent-Type: text/plain\n\nHello.\n--B\n"
    "Content-Type: application/pdf\nContent-Disposition: attachment; filename=\"a.pdf\"\n\n"
    "pdf bytes\n--B\nContent-Type: image/png; name=\"b.png\"\n"
    "Content-Transfer-Encoding: base64\n\naGVsbG8=\n--B--\nepilogue\n";

// One message made to be hard, with whether the outline must be sure of it.
struct HardCase {
    const char* name;
    std::string text;
    // False means ReadsAsWhole must return false: the outline has to refuse this message rather
    // than read it.
    bool sure;
};

/// Where parts begin and end.
std::vector<HardCase> BoundaryCases()
{
    // Each case is checked in both read modes; of these, only the boundary line longer than 1 <<
    // 20 bytes must be refused.
    return {
        {"two files", Mixed("B", kTwoFiles), true},
        {"two files CR LF", CrLf(Mixed("B", kTwoFiles)), true},
        {"blanks after boundaries",
         Mixed("B",
               "--B  \nContent-Disposition: attachment; filename=x\n\nx\n--B\t\n"
               "\nplain\n--B-- \t\n"),
         true},
        {"no close boundary",
         Mixed("B", "--B\n\nbody\n--B\nContent-Disposition: attachment; filename=y\n\ny\n"), true},
        {"boundary as last line without line end",
         Mixed("B", "--B\n\nbody\n--B\nContent-Disposition: attachment; filename=z\n\nz\n--B--"), true},
        {"content without last line end", Mixed("B", "--B\nContent-Disposition: attachment; filename=w\n\nw"),
         true},
        {"lines like boundaries",
         Mixed("B",
               "--Bx\n--B\nContent-Disposition: attachment; filename=l\n\n--Bx\n"
               "-- B\n--B--x\n--B\n\nt\n--B--\n--B\n"),
         true},
        {"outer boundary ends inner parts",
         Mixed("A",
               "--A\nContent-Type: multipart/mixed; boundary=I\n\n--I\n\ninner text\n--I\n"
               "Content-Disposition: attachment; filename=i\n\ni bytes\n--A\n"
               "Content-Disposition: attachment; filename=o\n\no bytes\n--A--\n"),
         true},
        {"outer close ends inner parts",
         Mixed("A",
               "--A\nContent-Type: multipart/mixed; boundary=I\n\n--I\n"
               "Content-Disposition: attachment; filename=i\n\ni bytes\n--A--\nafter\n"),
         true},
        {"inner boundary extends outer",
         Mixed("A",
               "--A\nContent-Type: multipart/mixed; boundary=AB\n\n--AB\n"
               "Content-Disposition: attachment; filename=ab\n\nab\n--AB--\n--A\n"
               "Content-Disposition: attachment; filename=a\n\na\n--A--\n"),
         true},
        {"outer boundary extends inner",
         Mixed("AB",
               "--AB\nContent-Type: multipart/mixed; boundary=A\n\n--A\n"
               "Content-Disposition: attachment; filename=a\n\na\n--AB\n"
               "Content-Disposition: attachment; filename=ab\n\nab\n--AB--\n"),
         true},
        {"mixed line ends at a boundary",
         Mixed("B",
               "--B\nContent-Disposition: attachment; filename=m\n\n\n--B\r\n"
               "Content-Disposition: attachment; filename=n\n\nabc\r\r\n--B--\n"),
         true},
        {"empty parts",
         Mixed("B", "--B\n\n--B\nContent-Disposition: attachment; filename=e\n\n--B\n\n--B--\n"), true},
        {"long blanks ending a boundary line",
         Mixed("B", "--B\n\nfirst\n--B" + std::string(5000, ' ') +
                        "\n"
                        "Content-Disposition: attachment; filename=s\n\ns\n--B--\n"),
         true},
        {"boundary line over a block",
         Mixed("B", "--B\n\nfirst\n--B" + std::string((1 << 20) + 100, ' ') +
                        "y\n"
                        "Content-Disposition: attachment; filename=s\n\ns\n--B--\n"),
         false},
    };
}

/// A boundary, a run of blanks and more text on one line: where GMime's read of the line ends
/// inside the run, it takes the line for a boundary; the outline must leave such lines alone.
std::vector<HardCase> BlankRunCases()
{
    // Every case here must be refused, whatever the run's length.
    std::vector<HardCase> cases;
    // From 3968 to 4224 in steps of 8 gives 33 lengths, each with two delimiter forms: 66 cases
    // sharing one name.
    for (std::size_t blanks = 3968; blanks <= 4224; blanks += 8) {
        // Both an opening and a closing delimiter are followed by the run and then "y", so neither
        // line is a true boundary line.
        for (const char* boundary : {"--B", "--B--"}) {
            cases.push_back({"blank run after a boundary",
                             Mixed("B", "--B\n\nfirst\n" + std::string(boundary) + std::string(blanks, ' ') +
                                            "y\nContent-Disposition: attachment; filename=s\n\ns\n--B--\n"),
                             false});
        }
    }
    return cases;
}

/// What kind of part each is, and what the outline leaves to the whole parse.
std::vector<HardCase> KindCases()
{
    // Cases expected not sure have repeated or malformed header fields, a header cut by the end of
    // the file, or no multipart at all.
    return {
        {"multipart without boundary",
         Mixed("B",
               "--B\nContent-Type: multipart/mixed\n\n--C\nContent-Disposition: attachment; filename=c\n\nc\n"
               "--B\nContent-Disposition: attachment; filename=d\n\nd\n--B--\n"),
         true},
        {"digest",
         kHead + "Content-Type: multipart/digest; boundary=D\n\n--D\n\nSubject: first\n\none\n--D\n"
                 "Content-Type: text/plain\n\nnot mail\n--D\n\nSubject: second\n\ntwo\n--D--\n",
         true},
        {"attached e-mails",
         Mixed("B",
               "--B\n\ntext\n--B\nContent-Type: message/rfc822\n\nSubject: inner\n"
               "Content-Type: multipart/mixed; boundary=C\n\n--C\n\ninner text\n--C\n"
               "Content-Disposition: attachment; filename=deep\n\ndeep\n--C--\n--B\n"
               "Content-Type: message/rfc822\n\n--B\nContent-Type: message/rfc822\n"
               "Content-Transfer-Encoding: base64\n\nU3ViamVjdDogeAoKeQo=\n--B--\n"),
         true},
        {"attached e-mail without close boundary",
         Mixed("B",
               "--B\nContent-Type: message/rfc822\n\nSubject: inner\n"
               "Content-Type: multipart/mixed; boundary=C\n\n--C\n\nx\n--B--\n"),
         true},
        {"names by parameter, inline with a name",
         Mixed(
             "B",
             "--B\nContent-Type: text/plain; name*=utf-8''%C3%A9t%C3%A9.txt\n\nsummer\n--B\n"
             "Content-Type: image/gif\nContent-Disposition: inline; filename=\"=?utf-8?q?p=C3=A9?=\"\n\ngif\n"
             "--B\nContent-Type: text/plain\nContent-Disposition: inline\n\nsecond text\n--B--\n"),
         true},
        {"alternative bodies and an invitation",
         Mixed("B",
               "--B\nContent-Type: multipart/alternative; boundary=\"alt (x)\"\n\n--alt (x)\n"
               "Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\n"
               "caf=E9\n--alt (x)\nContent-Type: text/html\n\n<p>caf&eacute;</p>\n--alt (x)--\n--B\n"
               "Content-Type: text/calendar; method=REQUEST\n\nBEGIN:VCALENDAR\nMETHOD:REQUEST\n--B--\n"),
         true},
        {"folded header fields",
         Mixed("B",
               "--B\nContent-Type: application/octet-stream;\n\tname=\"folded\n name.bin\"\n"
               "Content-Disposition:\n attachment\n\nbin\n--B--\n"),
         true},
        {"two content types",
         Mixed("B", "--B\nContent-Type: text/plain\nContent-Type: text/html\n\nx\n--B--\n"), false},
        {"a header line that is no field", Mixed("B", "--B\nnot a field\n\nx\n--B--\n"), false},
        {"a header block cut by the end", Mixed("B", "--B\nContent-Type: text/plain\n"), false},
        {"no multipart", kHead + "Content-Type: text/plain\n\njust text\n", false},
    };
}

// Nests levels multipart/mixed parts with boundaries b0 up to b(levels-1), none ever closed; the
// innermost part is one attachment named deep.
std::string DeepNesting(int levels)
{
    std::string text = kHead + "Content-Type: multipart/mixed; boundary=b0\n\n";
    // For levels 3: b0 is declared in the message head, then parts open b1 and b2, each inside the
    // last.
    for (int i = 1; i < levels; ++i)
        text += "--b" + std::to_string(i - 1) + "\nContent-Type: multipart/mixed; boundary=b" +
                std::to_string(i) + "\n\n";
    // The attachment is introduced by the deepest boundary declared, levels - 1.
    return text + "--b" + std::to_string(levels - 1) +
           "\nContent-Disposition: attachment; filename=deep\n\nx\n";
}

}  // namespace

TEST(MimeOutlineTest, HardMessagesReadAsTheWholeParseReadsThem)
{
    // All cases share one directory and one file name, each written over the last.
    test::TempDir dir;
    std::vector<HardCase> cases = BoundaryCases();
    // The three tables are joined into one list before any message is written.
    for (HardCase& hard : KindCases()) cases.push_back(std::move(hard));
    for (HardCase& hard : BlankRunCases()) cases.push_back(std::move(hard));
    for (const HardCase& hard : cases) {
        const fs::path path = dir / "message";
        test::WriteFile(path, hard.text);
        // The size in the note tells apart the blank-run cases, which all have the same name.
        EXPECT_EQ(ReadsAsWhole(path), hard.sure) << hard.name << " (" << hard.text.size() << " bytes)";
    }
}

TEST(MimeOutlineTest, NestingDeeperThanMailGoesIsLeftToTheWholeParse)
{
    test::TempDir dir;
    // Twenty levels must be read through the outline; two hundred must be refused and left to the
    // whole parse.
    test::WriteFile(dir / "shallow", DeepNesting(20));
    test::WriteFile(dir / "deep", DeepNesting(200));
    EXPECT_TRUE(ReadsAsWhole(dir / "shallow"));
    EXPECT_FALSE(ReadsAsWhole(dir / "deep"));
}

TEST(MimeOutlineTest, EveryMessageOfTheCorporaReadsAsTheWholeParseReadsIt)
{
    // Without corpora on this machine the test is skipped, not failed.
    const fs::path corpora = test::CorporaDir();
    if (!fs::exists(corpora)) GTEST_SKIP() << "no corpora at " << corpora;
    int messages = 0, sure = 0;
    // Every file below the corpora, at any depth, is a candidate message.
    for (const auto& entry : fs::recursive_directory_iterator(corpora)) {
        const std::string ext = entry.path().extension().string();
        // Skips notes (.md), message files (.msg) and hidden files; every other regular file is
        // taken for a message.
        if (!entry.is_regular_file() || ext == ".md" || ext == ".msg" ||
            entry.path().filename().string()[0] == '.')
            continue;
        ++messages;
        // A message the outline refuses still passes; only a reading that differs fails.
        if (ReadsAsWhole(entry.path())) ++sure;
    }
    // Reports the counts, so a drop in how many are read through the outline shows in the log.
    std::printf("%d messages, %d read through their outline\n", messages, sure);
    // More than 50 sure messages are required, so an outline that refused everything could not
    // pass.
    EXPECT_GT(sure, 50);
}
