#pragma once
// A stored message read through its outline (MimeOutline.h): the file held open, so that what
// is read is the file the outline was scanned from whatever renames follow, and one entity at a
// time parsed on its own by GMime from the bytes of that entity alone. Memory stays that of one
// part, however many parts the message has.

#include <gmime/gmime.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/outlook/GLibPtr.h"
#include "platform/outlook/MimeOutline.h"
#include "platform/runtime/FileIO.h"

namespace outlook {

class OutlinedMessage {
public:
    /// Scans the message file `fd`; null when its outline is not sure (the caller then parses
    /// the whole message, which checks the length of its header block). Raises ComError when the file cannot
    /// be read. The version of the file is noted: a file changed since raises ComError at the next read,
    /// never other bytes.
    static std::shared_ptr<OutlinedMessage> Open(UniqueFd fd);
    /// Entities up to this size are read into memory to be parsed (one read), larger ones are
    /// parsed from the file.
    static constexpr std::uint64_t kReadAtOnce = 256 * 1024;

    const MimeOutline& Outline() const { return outline_; }
    /// The entity at `index` parsed alone: a part as the parse of the whole message gives it,
    /// an attached e-mail whole. The last one asked for is kept, since a reader asks for one
    /// attachment several times in a row. Raises ComError when it cannot be read.
    GObjectPtr<GMimeObject> Part(std::uint32_t index);

    /// The text of the body part of this subtype ("plain", "html"), as TextOfPart reads the part
    /// FirstBodyPart finds; "" when there is none.
    std::string BodyText(const char* subtype);
    /// HasMeetingRequest of the whole message.
    bool HasMeetingRequest();
    /// The message's header block, with the blank line that ends it.
    std::string HeaderBlock() const;
    /// The file the outline was scanned from, on a descriptor of its own at its start: the
    /// whole parse of it reads the same file as the outline. Raises ComError when it changed.
    UniqueFd File() const;

    /// Closes the file (a part handed out and read from it keeps it open while it lives); the
    /// outline stays. Reopen gives it the file again.
    void Close();
    bool IsOpen() const { return file_.get() != nullptr; }
    /// Takes `fd` as the file again; raises ComError when it is not the version outlined.
    void Reopen(UniqueFd fd);

    OutlinedMessage(MimeOutline outline, const struct stat& version);
    /// Parses entities up to `size` bytes from memory (0: every one from the file).
    void ReadAtOnceUpTo(std::uint64_t size) { readAtOnce_ = size; }

private:
    GObjectPtr<GMimeStream> EntityStream(const OutlineEntity& entity) const;
    GObjectPtr<GMimeStream> EntityInMemory(const OutlineEntity& entity, const std::string& head,
                                           const std::string& tail) const;
    void ReadAt(char* buffer, std::size_t size, std::uint64_t offset) const;
    int Descriptor() const;
    /// Raises ComError when the file is no longer the version the outline was scanned from.
    void CheckUnchanged() const;
    void CheckVersion(int fd) const;

    MimeOutline outline_;
    GObjectPtr<GMimeStream> file_;
    struct stat version_;
    std::string boundary_;  // of the multipart that holds an entity parsed alone
    std::uint64_t readAtOnce_ = kReadAtOnce;
    std::uint32_t lastIndex_ = 0;
    GObjectPtr<GMimeObject> last_;
};

}  // namespace outlook
