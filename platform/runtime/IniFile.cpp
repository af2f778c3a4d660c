/*
 * TIniFile keeps the parsed profile::Document in memory and reloads it in Content when nothing is
 * loaded yet or, outside an update, when the FileStamp no longer matches the file. Every read goes
 * through Content. Every write changes the document and then calls Store, which writes the whole
 * text and invalidates the stamp so that the next access reads the file back. TIniFileUpdate loads
 * the document first and then sets updating_, so Content stops reloading and Store only marks
 * dirty_. EndUpdate then either stores once or invalidates the stamp to drop the held writes.
 */
#include "platform/runtime/IniFile.h"

#include "platform/runtime/Exception.h"
#include "platform/runtime/Profile.h"
#include "platform/runtime/Text.h"

#include <utility>

TIniFile::TIniFile(std::filesystem::path fileName) : fileName_(std::move(fileName)) {}

std::optional<std::string> TIniFile::LoadFile() const
{
    try {
        // The stamp's Load gives the bytes or nothing; Content turns nothing into an empty
        // document.
        return stamp_.Load(fileName_);
    } catch (const Exception& e) {
        // Only Exception is wrapped here, so other exception types pass through unchanged.
        throw EIniFileException("Unable to read " + fileName_.string() + " (" + ReasonOf(e) + ")");
    }
}

profile::Document& TIniFile::Content() const
{
    // During an update the document is not reloaded even if the file changed, because it holds
    // writes that are not yet stored and a reload would lose them.
    if (!loaded_ || (!updating_ && !stamp_.Current(fileName_))) {
        const auto bytes = LoadFile();
        document_ = bytes ? profile::Document(DecodeToUtf8(*bytes)) : profile::Document();
        loaded_ = true;
    }
    return document_;
}

void TIniFile::Store()
{
    if (updating_) {
        dirty_ = true;  // held in memory; it reaches the file at commit
        return;
    }
    try {
        WriteFileAtomically(fileName_, document_.Text());
    } catch (const EOSError& e) {
        stamp_.Invalidate();  // memory may hold the change that did not reach the file
        throw EIniFileException("Unable to write to " + fileName_.string() + " (" + ReasonOf(e) + ")");
    }
    stamp_.Invalidate();  // read back on next use, with whatever else changed the file meanwhile
}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident,
                                 std::string_view defaultValue) const
{
    auto value = Content().Read(section, ident);
    return value ? std::move(*value) : std::string(defaultValue);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view ident, int defaultValue) const
{
    const auto value = Content().Read(section, ident);
    // A key that is present but holds no number also gives the default, through StrToIntDef.
    return value ? StrToIntDef(*value, defaultValue) : defaultValue;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view ident, bool defaultValue) const
{
    // The default is passed as 1 or 0, so "abc" with default true reads 1 and gives true, while
    // "0" gives false.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value)
{
    Content().Write(Utf8OrWindows1252(section), Utf8OrWindows1252(ident), Utf8OrWindows1252(value));
    // Inside an update this only marks the file dirty.
    Store();
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, int value)
{
    WriteString(section, ident, IntToStr(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value)
{
    WriteString(section, ident, value ? "1" : "0");
}

bool TIniFile::SectionExists(std::string_view section) const
{
    return Content().SectionExists(section);
}

bool TIniFile::ValueExists(std::string_view section, std::string_view ident) const
{
    return Content().Read(section, ident).has_value();
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const
{
    return Content().Keys(section);
}

void TIniFile::EraseSection(std::string_view section)
{
    // Store runs only when something was removed, so erasing a missing section leaves the file and
    // its stamp untouched.
    if (Content().EraseSection(section)) Store();
}

void TIniFile::DeleteKey(std::string_view section, std::string_view ident)
{
    if (Content().DeleteKey(section, ident)) Store();
}

void TIniFile::EndUpdate(bool commit)
{
    // updating_ is cleared first so that the Store below really writes instead of only marking
    // dirty_ again.
    updating_ = false;
    // dirty_ is reset in every case; with no pending writes nothing is stored or reloaded.
    const bool pending = std::exchange(dirty_, false);
    if (!pending) return;
    if (commit) {
        Store();
    } else {
        stamp_.Invalidate();  // drop the writes held in memory: read the file again
    }
}

TIniFileUpdate::TIniFileUpdate(TIniFile& ini) : ini_(ini)
{
    // Loading has to happen before updating_ is set, because afterwards Content no longer replaces
    // a stale document.
    ini_.Content();  // the file as it is now is the base of the pending writes
    ini_.updating_ = true;
}

TIniFileUpdate::~TIniFileUpdate()
{
    if (open_) ini_.EndUpdate(false);
}

void TIniFileUpdate::Commit()
{
    // open_ is cleared before EndUpdate, so if the store throws, the destructor does not end the
    // update a second time.
    open_ = false;
    ini_.EndUpdate(true);
}
