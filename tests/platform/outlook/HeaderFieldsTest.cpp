// Header fields split from a header block, and what the items read from them: they must read
// every message the way a MIME parser of the whole message reads it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/outlook/HeaderFields.h"
#include "platform/outlook/Mime.h"

using outlook::HeaderFields;

namespace {

std::vector<std::string> Texts(const std::vector<std::string_view>& views) { return {views.begin(), views.end()}; }

std::string Mailboxes(const HeaderFields& headers, GMimeAddressType type)
{
    std::string out;
    for (const auto& address : outlook::AddressesOf(headers, type)) out += "[" + address.name + "|" + address.address + "]";
    return out;
}

// Field names match without regard to case. A blank line ends the block, and either LF or CR LF
// ends a line.
TEST(HeaderFields, SplitsFieldsWithContinuationsAndEitherLineEnd)
{
    const HeaderFields headers(std::string("Subject: folded\r\n  subject\r\nto:a@b.c\nX-Empty:\nX-Later:\n\tvalue\n\nNot: a field\n"));
    // Folding is kept, not undone: the value holds the CR LF and the continuation's blanks, and
    // only the blank after the colon is dropped.
    EXPECT_EQ(headers.First("SUBJECT"), "folded\r\n  subject");
    EXPECT_EQ(headers.First("To"), "a@b.c");
    bool found = false;
    // The found flag is what tells an empty value from an absent field; both read as "", as the
    // lookup of "Missing" below shows.
    EXPECT_EQ(headers.First("X-Empty", &found), "");
    EXPECT_TRUE(found);
    // A value that starts on the next line begins with that line end, since the first line after
    // the colon is empty.
    EXPECT_EQ(headers.First("X-Later"), "\n\tvalue");
    // "Not: a field" follows the blank line, so it is body text and names no field.
    EXPECT_FALSE(headers.Has("Not"));
    EXPECT_EQ(headers.First("Missing", &found), "");
    EXPECT_FALSE(found);
}

// Lines that name no field must not swallow continuation lines that would otherwise fold into the
// field above them.
TEST(HeaderFields, DamagedLinesNameNoFieldAndKeepTheirContinuationsToThemselves)
{
    // The first line has colons only inside its time, after blanks. "Subject : spaced" has a blank
    // before its colon. The indented line follows the colonless line. The last To has no line end.
    const HeaderFields headers(std::string("From foo@bar Mon Jan  1 00:00:00 2024\nSubject : spaced\nno colon here\n  continued\nTo: q@r.s\nTo: t@u.v"));
    // The value stays "spaced" because the indented line continues the colonless line, not the
    // Subject field.
    EXPECT_EQ(headers.First("Subject"), "spaced");
    // All returns every field of the name in block order, and a last line without a line end still
    // counts.
    EXPECT_EQ(Texts(headers.All("to")), (std::vector<std::string>{"q@r.s", "t@u.v"}));
    EXPECT_FALSE(headers.Has("From"));
    // A block that starts with a blank holds no fields at all.
    EXPECT_FALSE(HeaderFields(std::string("  Subject: x\nTo: a@b.c\n\n")).Has("To"));
    // A default-constructed object holds no fields and answers lookups.
    EXPECT_FALSE(HeaderFields().Has("To"));
}

// First and All hand out views of the field texts, so after a move they must still read text that
// the moved object owns.
TEST(HeaderFields, FieldsSurviveAMoveOfTheirObject)
{
    HeaderFields first(std::string("Subject: kept\n\n"));
    HeaderFields moved = std::move(first);
    EXPECT_EQ(moved.First("Subject"), "kept");
}

// Where a field occurs more than once, each reader picks either the first or the last occurrence,
// as the trailing comments say.
TEST(MessageHeaders, TextsAndDatesAsAMimeParserReadsThem)
{
    const HeaderFields headers(std::string(
        "Subject: one\nSubject: =?UTF-8?B?R3LDvMOfZQ==?=\n =?ISO-8859-1?Q?_Gr=FC=DFe?=\n"
        "Date: Mon, 1 Jan 2024 10:00:00 +0000\nDate: Tue, 2 Jan 2024 10:00:00 +0000\n"
        "Received: from a by b; Wed, 3 Jan 2024 10:00:00 +0000\nReceived: from c by d; Sun, 31 Dec 2023 10:00:00 +0000\n"
        "X-Unsent: \xfc\n\n"));
    EXPECT_EQ(outlook::SubjectOf(headers), "Gr\xC3\xBC\xC3\x9F" "e Gr\xC3\xBC\xC3\x9F" "e");  // the last one counts
    // DateOf gives seconds since the Unix epoch; the second Date field's time is what it returns.
    EXPECT_EQ(outlook::DateOf(headers), 1704189600);                              // the last one counts
    // The time is taken from after the ';' of the first Received field, whatever the later
    // Received fields say.
    EXPECT_EQ(outlook::FirstReceivedDate(headers), 1704276000);                   // the first (latest) one
    EXPECT_EQ(outlook::HeaderText(headers, "X-Unsent"), "\xC3\xBC");              // raw Latin-1 made valid UTF-8
    // An absent field reads as empty text, with no error.
    EXPECT_EQ(outlook::HeaderText(headers, "X-None"), "");
    // A Date field that does not parse gives a false result rather than a time.
    EXPECT_FALSE(outlook::DateOf(HeaderFields(std::string("Date: never\n\n"))));
}

// The prefix of "a"s, the two-byte character and the "b"s place the bad input at offset 2*at+2.
// For example, at=3 puts it at offset 8, and at ranging from 0 to 17 moves it across several
// eight-byte boundaries.
TEST(MessageHeaders, TextIsMadeValidUtf8AsGLibJudgesItWhereverTheBadByteStands)
{
    // Before, inside and after the eight-byte steps over ASCII text.
    for (const std::string& bad :
         std::vector<std::string>{"\xFF", std::string(1, '\0'), "\xC3", "\xED\xA0\x80", "\xE2\x82"}) {
        for (std::size_t at = 0; at <= 17; ++at) {
            const std::string text = std::string(at, 'a') + "\xC3\xBC" + std::string(at, 'b') + bad + "cd";
            // The length is passed explicitly, so the embedded NUL case is judged as part of the
            // input and does not end it. GLib returns a new string, which is freed after the
            // comparison.
            char* glib = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
            EXPECT_EQ(outlook::MakeValidUtf8(text), glib) << at;
            g_free(glib);
            // A valid three-byte sequence at the same offsets must come back unchanged.
            const std::string good = std::string(at, 'a') + "\xE2\x82\xAC" + std::string(at, 'b');
            EXPECT_EQ(outlook::MakeValidUtf8(good), good) << at;
        }
    }
}

// Addresses are gathered from every field of a type, in order. Group names are dropped and only
// their members are kept.
TEST(MessageHeaders, AddressesOfEveryFieldAndGroupMembers)
{
    const HeaderFields headers(std::string(
        "From: =?UTF-8?Q?J=C3=BCrg?= <j@x.ch>\nTo: a@b.c\nCc: team: d@e.f, \"Eve\" <e@f.g>;\nTo: undisclosed-recipients:;\n"
        "TO: h@i.j\nSender: s@x.y\n\n"));
    // The empty undisclosed-recipients group adds nothing, and "TO" counts like "To".
    EXPECT_EQ(Mailboxes(headers, GMIME_ADDRESS_TYPE_TO), "[|a@b.c][|h@i.j]");
    // The Cc group "team" contributes its two members without its own name.
    EXPECT_EQ(Mailboxes(headers, GMIME_ADDRESS_TYPE_CC), "[|d@e.f][Eve|e@f.g]");
    // Both From and Sender are present here, and the encoded From name is what comes back, so From
    // wins.
    const auto sender = outlook::SenderOf(headers);
    ASSERT_TRUE(sender);
    EXPECT_EQ(sender->name, "J\xC3\xBCrg");
    // With no From field, the Sender field supplies the sender.
    const auto fallback = outlook::SenderOf(HeaderFields(std::string("Sender: s@x.y\n\n")));
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->address, "s@x.y");
    // With neither From nor Sender there is no sender at all.
    EXPECT_FALSE(outlook::SenderOf(HeaderFields(std::string("Subject: x\n\n"))));
    // A backslash in a local part makes GMime refuse the whole list: each item is read on its own.
    const auto evil = outlook::SenderOf(HeaderFields(std::string("From: Evil <..\\..\\x@evil.com>\n\n")));
    ASSERT_TRUE(evil);
    EXPECT_EQ(evil->name + "|" + evil->address, "Evil|..\\..\\x@evil.com");
    // Each mailbox is read on its own. A quoted comma in "Q, R" does not split the list, and
    // backslashes in local parts do not drop the neighbouring items.
    EXPECT_EQ(Mailboxes(HeaderFields(
                            std::string("To: a@b.c, \"Q, R\" <q\\r@s.t>, =?utf-8?q?J=C3=B6?= <x\\y@z>\n\n")),
                        GMIME_ADDRESS_TYPE_TO),
              "[|a@b.c][Q, R|q\\r@s.t][Jö|x\\y@z]");
}

TEST(MessageHeaders, AdjacentEncodedWordsAreJoinedAsPythonsEmailJoinsThem)
{
    // Expected values as Python's email package (policy "default") reads these subjects.
    const std::pair<const char*, const char*> subjects[] = {
        {"=?utf-8?b?w6TDtg==?= =?utf-8?b?w6TDtg==?=", "äöäö"},
        {"=?utf-8?b?SsO2cmc=?= =?utf-8?b?IE3DvGxsZXI=?=", "Jörg Müller"},
        {"=?utf-8?b?8J+Y?= =?utf-8?b?gA==?=", "😀"},
        {"=?iso-8859-1?b?R3L8?=\r\n =?utf-8?b?w59l?=", "Grüße"},
        {"=?utf-8?q?a?= b =?utf-8?q?c?=", "a b c"},
        {"=?utf-8?b?YQ==?=\t=?utf-8?q?b?=", "ab"},
        {"x =?utf-8?b?YQ==?= y", "x a y"},
        {"=?UTF-8?B?w6Q=?= =?UTF-8?Q?=C3=B6?=", "äö"},
        {"=?utf-8?b?w6TDtg?= =?utf-8?b?w6TDtg?=", "äöäö"},
        {"=?utf-8*de?b?w6Q=?= =?utf-8?b?w7Y=?=", "äö"},
        {"Re: =?utf-8?b?w6Q=?=  =?utf-8?b?w7Y=?= end", "Re: äö end"},
        {"=?utf-8?b?w6Q=?= =?bogus?= =?utf-8?b?w7Y=?=", "ä =?bogus?= ö"},
    };
    for (const auto& [raw, shown] : subjects) {
        // Each raw subject is put into its own one-field block. The raw text is printed with a
        // failure to name the case.
        EXPECT_EQ(outlook::SubjectOf(HeaderFields("Subject: " + std::string(raw) + "\n\n")), shown) << raw;
    }
    std::string emoji;
    std::string words;
    // 64 adjacent encoded words, each holding one complete character, are separated only by
    // blanks. They must join into 64 characters with no blanks between them.
    for (int i = 0; i < 64; ++i) emoji += "😀", words += " =?UTF-8?B?8J+YgA==?=";
    EXPECT_EQ(outlook::SubjectOf(HeaderFields("Subject:" + words + "\n\n")), emoji);
    // Names, read quickly and by the full parser (a comment sends a list there).
    const std::string name = "=?utf-8?b?SsO2cmc=?= =?utf-8?b?IE3DvGxsZXI=?=";
    // Without a comment in the list, the name goes through the quick path.
    EXPECT_EQ(Mailboxes(HeaderFields("To: " + name + " <j@x.de>\n\n"), GMIME_ADDRESS_TYPE_TO),
              "[Jörg Müller|j@x.de]");
    // The "(work)" comment sends this list to the full parser. It must produce the same name and
    // keep the second mailbox.
    EXPECT_EQ(Mailboxes(HeaderFields("To: " + name + " <j@x.de> (work), a@b.c\n\n"), GMIME_ADDRESS_TYPE_TO),
              "[Jörg Müller|j@x.de][|a@b.c]");
}

TEST(MessageHeaders, ClassFromTheContentTypeAndTheNewsgroups)
{
    // Both helpers build a fresh HeaderFields from the literal block, so each case reads only its
    // own fields.
    const auto classOf = [](const char* block) { return outlook::ClassFromHeaders(HeaderFields(std::string(block))); };
    const auto mayBeMeeting = [](const char* block) { return outlook::MayBeMeeting(HeaderFields(std::string(block))); };
    // The type and subtype match without regard to case, and the report-type parameter does not
    // change the result.
    EXPECT_EQ(classOf("Content-Type: Multipart/Report; report-type=delivery-status\n\n"), 46);
    EXPECT_EQ(classOf("Content-Type: multipart/report\nContent-Type: text/plain\n\n"), 43);  // the last one counts
    // Newsgroups alone gives 45. The next case shows that a Cc beside it brings the result back to
    // 43, the same as a block with no Content-Type.
    EXPECT_EQ(classOf("Newsgroups: comp.lang\n\n"), 45);
    EXPECT_EQ(classOf("Newsgroups: comp.lang\nCc: a@b.c\n\n"), 43);
    EXPECT_EQ(classOf("Subject: x\n\n"), 43);
    // A calendar type or any multipart type may hold a meeting, whatever the case of the letters
    // or the line ends.
    EXPECT_TRUE(mayBeMeeting("Content-Type: TEXT/CALENDAR; method=REQUEST\r\n\r\n"));
    EXPECT_TRUE(mayBeMeeting("Content-Type: multipart/alternative;\n boundary=\"b\"\n\n"));
    // No Content-Type field at all, or one that does not parse as type/subtype, rules a meeting
    // out.
    EXPECT_FALSE(mayBeMeeting("Subject: no content type is text/plain\n\n"));
    EXPECT_FALSE(mayBeMeeting("Content-Type: garbage\n\n"));
    // Comments, blanks and folding between the tokens; a quoted or broken type is no type.
    EXPECT_EQ(classOf("Content-Type: (a (nested\\) one)) multipart /\n report(x); b=c\n\n"), 46);
    // Reading stops where the subtype token ends, so the text after the comma is ignored.
    EXPECT_EQ(classOf("Content-Type: multipart/report,text/plain\n\n"), 46);
    // A quoted type, or a type split by a blank, is no type and falls back to 43.
    EXPECT_EQ(classOf("Content-Type: \"multipart/report\"\n\n"), 43);
    EXPECT_EQ(classOf("Content-Type: multi part/report\n\n"), 43);
    // A type with no subtype, and a comment that never closes, both leave no type to judge.
    EXPECT_FALSE(mayBeMeeting("Content-Type: multipart/\n\n"));
    EXPECT_FALSE(mayBeMeeting("Content-Type: (unclosed multipart/mixed\n\n"));
    // Text right after the subtype is ignored, so this still reads as text/calendar.
    EXPECT_TRUE(mayBeMeeting("Content-Type: text/calendar\"q\"\n\n"));
}

}  // namespace
