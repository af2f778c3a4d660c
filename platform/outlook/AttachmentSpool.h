#pragma once
// The bytes of the files attached to one message, copied into one unnamed temporary file as
// they are attached: however many files an e-mail gets, one descriptor stays open until the
// message is written, and each attached file may go right after it was attached.

#include <gmime/gmime.h>

#include <string>

#include "platform/outlook/GLibPtr.h"

namespace outlook {

class AttachmentSpool {
public:
    /// A stream over the bytes of the open file `fd` (read from its start), copied to the end
    /// of the spool; `path` names the file in errors. Raises ComError when it cannot be copied.
    GObjectPtr<GMimeStream> Append(int fd, const std::string& path);

private:
    void Open();

    GObjectPtr<GMimeStream> spool_;  // owns the spool's descriptor; each part's stream holds it
    gint64 end_ = 0;
};

}  // namespace outlook
